#include "commands.h"

namespace qw::cli {

TCommand attributesCommand(CLI::App& app);
TCommand blocksCommand(CLI::App& app);
TCommand bytesCommand(CLI::App& app);
TCommand checkCommand(CLI::App& app);
TCommand completionCommand(CLI::App& app);
TCommand convertCommand(CLI::App& app);
TCommand extractCommand(CLI::App& app);
TCommand headerCommand(CLI::App& app);
TCommand importCommand(CLI::App& app);
TCommand keyboardCommand(CLI::App& app);
TCommand listCommand(CLI::App& app);
TCommand manualCommand(CLI::App& app);
TCommand newCommand(CLI::App& app);
TCommand numberCommand(CLI::App& app);
TCommand pulsesCommand(CLI::App& app);
TCommand pictureCommand(CLI::App& app);
TCommand renumberCommand(CLI::App& app);
TCommand replaceCommand(CLI::App& app);
TCommand scanCommand(CLI::App& app);
TCommand searchCommand(CLI::App& app);
TCommand verifyCommand(CLI::App& app);
TCommand addCommand(CLI::App& app);
TCommand deleteCommand(CLI::App& app);
TCommand moveCommand(CLI::App& app);
TCommand renameCommand(CLI::App& app);

const std::vector<TCommandSetup>& allCommands() {
    static const std::vector<TCommandSetup> commands = {
        blocksCommand,  convertCommand, extractCommand, listCommand,     verifyCommand,     renumberCommand,
        numberCommand,  searchCommand,  replaceCommand, keyboardCommand, newCommand,        pictureCommand,
        checkCommand,   scanCommand,    addCommand,     deleteCommand,   moveCommand,       renameCommand,
        completionCommand, manualCommand, importCommand, headerCommand,
        bytesCommand, pulsesCommand, attributesCommand};
    return commands;
}

}  // namespace qw::cli
