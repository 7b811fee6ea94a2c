// Shell completion and the manual pages against the commands and options that the programs'
// own --help lists: bash completes every qw command and option, the zsh script and the
// manual page name them all, and quillwork's page names every option of quillwork.
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/run_qw.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace {

using qw::test::RunQw;
using qw::test::TTempFolder;
using Names = std::set<std::string>;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The option names of a help text's indented lines ("  -b,--block N  ..." or, for Qt's help,
// "  -v, --version  ...").
Names optionsOfHelp(const std::string& help) {
    Names names;
    for (const std::string& line : lines(help)) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream words(line);
        for (std::string word; words >> word && word[0] == '-';) {
            std::istringstream parts(word);
            for (std::string part; std::getline(parts, part, ',');)
                if (!part.empty()) names.insert(part);
            if (word.back() != ',') break;
        }
    }
    return names;
}

// qw's commands as `qw --help` lists them, each with the options of `qw COMMAND --help`.
std::map<std::string, Names> qwCommands() {
    std::map<std::string, Names> commands;
    bool inList = false;
    for (const std::string& line : lines(RunQw("--help").out)) {
        if (line == "Subcommands:") {
            inList = true;
        } else if (inList && line.rfind("  ", 0) == 0) {
            const std::string name = line.substr(2, line.find(' ', 2) - 2);
            commands[name] = optionsOfHelp(RunQw(name + " --help").out);
        } else {
            inList = false;
        }
    }
    return commands;
}

// What bash's completion offers for the words typed so far (the last is being completed), run
// in the folder of the script.
Names bashCompletes(const std::string& script, const std::vector<std::string>& words) {
    std::string driver = "source " + qw::test::ShellQuote(script) + "\nCOMP_WORDS=(";
    for (const std::string& word : words) driver += qw::test::ShellQuote(word) + " ";
    driver += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\n_qw\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    std::string output;
    const std::string folder = std::filesystem::path(script).parent_path().string();
    EXPECT_TRUE(qw::test::RunCommand("cd " + qw::test::ShellQuote(folder) + " && bash -c " + qw::test::ShellQuote(driver),
                                     output))
        << output;
    Names offered;
    for (const std::string& line : lines(output))
        if (!line.empty()) offered.insert(line);
    return offered;
}

TEST(Completion, BashCompletesEveryCommandAndOption) {
    const auto commands = qwCommands();
    ASSERT_GT(commands.size(), 10u);
    TTempFolder folder;
    const std::string script = folder.Write("qw", RunQw("completion bash").out);

    Names names;
    for (const auto& [name, options] : commands) names.insert(name);
    EXPECT_EQ(bashCompletes(script, {"qw", ""}), names);
    EXPECT_EQ(bashCompletes(script, {"qw", "-"}), optionsOfHelp(RunQw("--help").out));
    for (const auto& [name, options] : commands) {
        EXPECT_EQ(bashCompletes(script, {"qw", "-q", name, "-"}), options) << name;
    }
    // A value or a file: file names.
    folder.Write("game.tap", "");
    folder.Write("my game.tzx", "");
    EXPECT_EQ(bashCompletes(script, {"qw", "blocks", "ga"}), Names{"game.tap"});
    EXPECT_EQ(bashCompletes(script, {"qw", "extract", "-o", "ga"}), Names{"game.tap"});
    EXPECT_EQ(bashCompletes(script, {"qw", "list", "my"}), Names{"my game.tzx"});
    EXPECT_EQ(bashCompletes(script, {"qw", "li"}), Names{"list"});
}

TEST(Completion, ZshScriptNamesEveryCommandAndOption) {
    const std::string script = RunQw("completion zsh").out;
    ASSERT_EQ(script.rfind("#compdef qw\n", 0), 0u);
    for (const auto& [name, options] : qwCommands()) {
        const std::size_t section = script.find("\n                " + name + ") _arguments");
        ASSERT_NE(section, std::string::npos) << name;
        const std::string text = script.substr(section, script.find(";;", section) - section);
        for (const std::string& option : options) EXPECT_NE(text.find(option), std::string::npos) << name << " " << option;
    }
    if (!qw::test::HaveTool("zsh")) GTEST_SKIP() << "zsh is not installed";
    TTempFolder folder;
    std::string output;
    EXPECT_TRUE(qw::test::RunCommand("zsh -n " + folder.Write("_qw", script), output)) << output;
}

TEST(ManualPage, NamesEveryCommandAndOption) {
    const std::string manual = RunQw("manual").out;
    for (const std::string& option : optionsOfHelp(RunQw("--help").out))
        EXPECT_NE(manual.substr(0, manual.find("# COMMANDS")).find("*" + option + "*"), std::string::npos) << option;
    for (const auto& [name, options] : qwCommands()) {
        const std::size_t section = manual.find("## qw " + name + " ");
        ASSERT_NE(section, std::string::npos) << name;
        const std::string text = manual.substr(section, manual.find("\n## ", section + 1) - section);
        for (const std::string& option : options)
            EXPECT_NE(text.find("*" + option + "*"), std::string::npos) << name << " " << option;
    }
    // The page's source takes the generated sections at its marker.
    const std::string source = qw::test::readFileBytes(qw::test::sourceDir() / "dist" / "qw.1.scd");
    EXPECT_NE(source.find("\n@QW_COMMAND_SECTIONS@\n"), std::string::npos);
}

TEST(ManualPage, QuillworkPageNamesEveryOption) {
    if (qw::test::quillworkPath().empty()) GTEST_SKIP() << "built without the editor";
    std::string help;
    ASSERT_TRUE(qw::test::RunCommand("QT_QPA_PLATFORM=offscreen " + qw::test::ShellQuote(qw::test::quillworkPath()) +
                                         " --help",
                                     help));
    const Names options = optionsOfHelp(help);
    EXPECT_TRUE(options.count("--render-to")) << help;
    const std::string page = qw::test::readFileBytes(qw::test::sourceDir() / "dist" / "quillwork.1.scd");
    for (const std::string& option : options) EXPECT_NE(page.find("*" + option + "*"), std::string::npos) << option;
}

}  // namespace
