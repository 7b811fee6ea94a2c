// The commands and options of qw as data, read from the CLI11 application itself, for the
// texts made from them (shell completion scripts, the manual page's command reference).
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace qw::cli {

struct TOptionEntry {
    std::vector<std::string> names;  // "-b", "--block"; for a positional its name ("FILE")
    std::string valueName;           // "N", "TEXT"; empty for a flag
    std::string defaultValue;        // as the help shows it; empty when there is none
    std::string description;
    bool required = false;
};

struct TCommandEntry {
    std::string name;
    std::string description;
    std::vector<TOptionEntry> options;      // named options, --help first
    std::vector<TOptionEntry> positionals;  // in the order they are given
};

struct TCommandTable {
    std::vector<TOptionEntry> globalOptions;
    std::vector<TCommandEntry> commands;  // the subcommands the help lists; hidden ones left out
};

TCommandTable ReadCommandTable(const CLI::App& app);

}  // namespace qw::cli
