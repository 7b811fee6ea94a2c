// qw manual: the options and commands sections of qw's manual page in scdoc's source form,
// made from qw's own command table. The build puts them into the page (dist/qw.1.scd), so the
// page names every command and option qw has. Hidden: it serves the build, not the user.
#include <cstdio>
#include <string>

#include "command_table.h"
#include "commands.h"

namespace qw::cli {
namespace {

// Text shown as it is: scdoc's markup characters escaped.
std::string plain(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '*' || c == '_') out += '\\';
        out += c;
    }
    return out;
}

std::string optionTerm(const TOptionEntry& option) {
    std::string term;
    for (const std::string& name : option.names) term += (term.empty() ? "*" : ", *") + plain(name) + "*";
    if (!option.valueName.empty()) term += " _" + plain(option.valueName) + "_";
    return term;
}

std::string optionDescription(const TOptionEntry& option) {
    std::string text = plain(option.description);
    if (!option.defaultValue.empty()) text += " (default: " + plain(option.defaultValue) + ")";
    return text;
}

std::string optionList(const std::vector<TOptionEntry>& options) {
    std::string s;
    for (const TOptionEntry& option : options) s += optionTerm(option) + "\n\t" + optionDescription(option) + "\n\n";
    return s;
}

std::string manualSections(const TCommandTable& table) {
    std::string s = "# OPTIONS\n\nThese come before the command.\n\n" + optionList(table.globalOptions);
    s += "# COMMANDS\n\n";
    for (const TCommandEntry& command : table.commands) {
        // Headings are shown as they stand, without markup.
        s += "## qw " + command.name;
        if (!command.options.empty()) s += " [OPTIONS]";
        for (const TOptionEntry& positional : command.positionals) {
            const std::string& name = positional.names.front();
            s += " " + (positional.required ? name : "[" + name + "]");
        }
        s += "\n\n" + plain(command.description) + ".\n\n";
        for (const TOptionEntry& positional : command.positionals)
            s += "_" + plain(positional.names.front()) + "_\n\t" + optionDescription(positional) + "\n\n";
        s += optionList(command.options);
    }
    return s;
}

}  // namespace

TCommand manualCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("manual", "The options and commands sections of the manual page (scdoc)");
    sub->group("");
    const CLI::App* root = &app;
    return {sub, [root](TTerminalUserInterface&) {
                std::fputs(manualSections(ReadCommandTable(*root)).c_str(), stdout);
                return 0;
            }};
}

}  // namespace qw::cli
