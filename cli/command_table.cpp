#include "command_table.h"

namespace qw::cli {
namespace {

TOptionEntry readOption(const CLI::Option& option) {
    TOptionEntry entry;
    if (option.nonpositional()) {
        for (const std::string& name : option.get_snames()) entry.names.push_back("-" + name);
        for (const std::string& name : option.get_lnames()) entry.names.push_back("--" + name);
    } else {
        entry.names.push_back(option.get_name(true));
    }
    if (option.get_type_size_max() != 0) {
        // "N:NUMBER" names the value N and the check that it passes.
        const std::string type = option.get_type_name();
        entry.valueName = type.substr(0, type.find(':'));
    }
    entry.defaultValue = option.get_default_str();
    entry.description = option.get_description();
    entry.required = option.get_required();
    return entry;
}

// Named options and positionals of one (sub)command.
void readOptions(const CLI::App& app, std::vector<TOptionEntry>& named, std::vector<TOptionEntry>* positionals) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_group().empty()) continue;  // hidden
        if (option->nonpositional())
            named.push_back(readOption(*option));
        else if (positionals)
            positionals->push_back(readOption(*option));
    }
}

}  // namespace

TCommandTable ReadCommandTable(const CLI::App& app) {
    TCommandTable table;
    readOptions(app, table.globalOptions, nullptr);
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); })) {
        TCommandEntry command;
        command.name = sub->get_name();
        command.description = sub->get_description();
        readOptions(*sub, command.options, &command.positionals);
        table.commands.push_back(std::move(command));
    }
    return table;
}

}  // namespace qw::cli
