// qw completion: the completion script for bash or zsh, made from qw's own command table so
// that it names every command and option qw has.
#include <cstdio>
#include <memory>
#include <string>

#include "command_table.h"
#include "commands.h"

namespace qw::cli {
namespace {

std::string joined(const std::vector<std::string>& words, const std::string& separator = " ") {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

// Every name of the options, and the names of those that take a value.
void optionNames(const std::vector<TOptionEntry>& options, std::vector<std::string>& all,
                 std::vector<std::string>& valued) {
    for (const TOptionEntry& option : options)
        for (const std::string& name : option.names) {
            all.push_back(name);
            if (!option.valueName.empty()) valued.push_back(name);
        }
}

// After an option that takes a value, and for every positional, file names are offered (one a
// line, so that names with blanks stay whole).
std::string bashScript(const TCommandTable& table) {
    std::vector<std::string> commands;
    for (const TCommandEntry& command : table.commands) commands.push_back(command.name);
    std::vector<std::string> globalAll, globalValued;
    optionNames(table.globalOptions, globalAll, globalValued);

    std::string s =
        "# bash completion for qw, made by `qw completion bash`\n"
        "_qw() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    local command=\"\" i\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        case ${COMP_WORDS[i]} in\n"
        "            " + joined(commands, "|") + ") command=${COMP_WORDS[i]}; break ;;\n"
        "        esac\n"
        "    done\n"
        "    local options valued\n"
        "    case $command in\n"
        "        \"\") options=\"" + joined(globalAll) + "\"; valued=\"" + joined(globalValued) + "\" ;;\n";
    for (const TCommandEntry& command : table.commands) {
        std::vector<std::string> all, valued;
        optionNames(command.options, all, valued);
        s += "        " + command.name + ") options=\"" + joined(all) + "\"; valued=\"" + joined(valued) + "\" ;;\n";
    }
    s += "    esac\n"
         "    COMPREPLY=()\n"
         "    if [[ -n $prev && \" $valued \" == *\" $prev \"* ]]; then\n"
         "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "    elif [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "    elif [[ -z $command ]]; then\n"
         "        COMPREPLY=($(compgen -W \"" + joined(commands) + "\" -- \"$cur\"))\n"
         "    else\n"
         "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "    fi\n"
         "}\n"
         "complete -o filenames -F _qw qw\n";
    return s;
}

// A description inside a zsh _arguments spec or a _describe entry.
std::string zshText(const std::string& text, bool colons) {
    std::string out;
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '[' || c == ']' || (colons && c == ':'))
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

// One _arguments spec per option: its names exclude each other, and a value completes files.
std::string zshSpecs(const std::vector<TOptionEntry>& options, const std::string& indent) {
    std::string s;
    for (const TOptionEntry& option : options) {
        const std::string names =
            option.names.size() == 1 ? option.names[0] : "{" + joined(option.names, ",") + "}";
        s += indent + "'(" + joined(option.names) + ")'" + names + "'[" + zshText(option.description, false) + "]";
        if (!option.valueName.empty()) s += ":" + zshText(option.valueName, true) + ":_files";
        s += "' \\\n";
    }
    return s;
}

std::string zshScript(const TCommandTable& table) {
    std::string s =
        "#compdef qw\n"
        "# zsh completion for qw, made by `qw completion zsh`\n"
        "_qw() {\n"
        "    local curcontext=$curcontext state line\n"
        "    local -a commands\n"
        "    commands=(\n";
    for (const TCommandEntry& command : table.commands)
        s += "        '" + command.name + ":" + zshText(command.description, true) + "'\n";
    s += "    )\n"
         "    _arguments -C \\\n" +
         zshSpecs(table.globalOptions, "        ") +
         "        '1: :->command' \\\n"
         "        '*:: :->arguments'\n"
         "    case $state in\n"
         "        command) _describe -t commands 'qw command' commands ;;\n"
         "        arguments)\n"
         "            case $words[1] in\n";
    for (const TCommandEntry& command : table.commands) {
        s += "                " + command.name + ") _arguments \\\n" + zshSpecs(command.options, "                    ") +
             "                    '*:file:_files' ;;\n";
    }
    s += "            esac ;;\n"
         "    esac\n"
         "}\n"
         "_qw \"$@\"\n";
    return s;
}

}  // namespace

TCommand completionCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("completion",
                                   "Print the completion script of qw's commands and options for bash or zsh "
                                   "(for example: source <(qw completion bash))");
    auto shell = std::make_shared<std::string>();
    sub->add_option("SHELL", *shell, "bash or zsh")->required()->check(CLI::IsMember({"bash", "zsh"}));
    const CLI::App* root = &app;
    return {sub, [root, shell](TTerminalUserInterface&) {
                const TCommandTable table = ReadCommandTable(*root);
                const std::string script = *shell == "bash" ? bashScript(table) : zshScript(table);
                std::fputs(script.c_str(), stdout);
                return 0;
            }};
}

}  // namespace qw::cli
