// Subcommands of the command-line tool. Each setup function adds its subcommand to the
// application and returns how to run it; main() runs the one the user chose after the whole
// command line is parsed. A run returns the exit status: 0 success, 1 failure (after a message).
#pragma once

#include <functional>
#include <vector>

#include <CLI/CLI.hpp>

#include "terminal_ui.h"

namespace qw::cli {

struct TCommand {
    CLI::App* app;
    std::function<int(TTerminalUserInterface& ui)> run;
};

using TCommandSetup = TCommand (*)(CLI::App& app);

// Every subcommand, in the order the help lists them.
const std::vector<TCommandSetup>& allCommands();

}  // namespace qw::cli
