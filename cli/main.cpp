// qw: the command-line tool of Quillwork. Reads, lists and converts Spectrum files with the
// same library as the editor.
#include <cstdio>

#include "commands.h"

int main(int argc, char** argv) {
    using namespace qw::cli;

    CLI::App app{"qw - ZX Spectrum files: blocks, conversion, BASIC listings and numbers", "qw"};
    app.set_version_flag("-V,--version", std::string("qw (Quillwork) ") + QW_VERSION);
    app.require_subcommand(0, 1);
    // The options of the whole tool may also follow the command: qw convert A B --force.
    app.fallthrough();

    bool yes = false, no = false, quiet = false, force = false;
    auto* yesOpt = app.add_flag("-y,--yes", yes, "Answer Yes to every question");
    app.add_flag("-n,--no", no, "Answer No to every question (Cancel where No is not offered)")->excludes(yesOpt);
    app.add_flag("-q,--quiet", quiet, "Print only warnings and errors");
    app.add_flag("--force", force, "Write over read-only files and files with other names (hard links)");

    std::vector<TCommand> commands;
    for (TCommandSetup setup : allCommands()) commands.push_back(setup(app));

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    TTerminalUserInterface ui;
    ui.defaultAnswer = yes ? qw::TAnswer::an_yes : no ? qw::TAnswer::an_no : qw::TAnswer::an_cancel;
    ui.quiet = quiet;
    ui.force = force;
    for (const TCommand& command : commands)
        if (command.app->parsed()) return command.run(ui);

    std::fputs(app.help().c_str(), stdout);
    return 0;
}
