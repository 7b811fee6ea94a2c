#include "commands.h"

namespace qw::cli {

TCommand numberCommand(CLI::App& app);

const std::vector<TCommandSetup>& allCommands() {
    static const std::vector<TCommandSetup> commands = {numberCommand};
    return commands;
}

}  // namespace qw::cli
