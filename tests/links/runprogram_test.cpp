// Running a file through the applications table: the started program gets exactly the
// arguments of its template, whatever the file is called, in the template's start directory.
#include "links/runprogram.h"

#include <sys/stat.h>

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/temp_folder.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

// A script standing in for an emulator: writes its working folder and each argument on a line.
std::string writeRecorder(const test::TTempFolder& folder, const fs::path& output) {
    const std::string script = folder.Write("recorder.sh", "#!/bin/sh\npwd > '" + output.string() +
                                                               ".part'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; "
                                                               "done >> '" + output.string() + ".part'\nmv '" +
                                                               output.string() + ".part' '" + output.string() + "'\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

TEST(RunProgram, TheProgramGetsExactlyTheArgumentsOfItsTemplate) {
    test::TTempFolder folder("qw_run_");
    const fs::path output = folder.Path() / "arguments.txt";
    const std::string recorder = writeRecorder(folder, output);
    fs::create_directories(folder.Path() / "games");
    // A name that a shell would take apart: blanks, quotes, a command substitution, a ";".
    const std::string game =
        folder.Write("games/my \"best\" game; touch pwned $(touch pwned2) 'x'.tap", "tape");

    TApplicationsTable table;
    table.rows.push_back({"2", "TAP", recorder, "--machine 48 \"[DestLongFilePath]\" [destlongfile] -[DestLongDir]",
                          "[DestLongDir]"});
    TStartCommand command;
    ASSERT_TRUE(ResolveCommand(table, game, true, command));
    EXPECT_EQ(command.program, recorder);
    const std::string gameFolder = (folder.Path() / "games").string();
    EXPECT_EQ(command.arguments,
              (std::vector<std::string>{"--machine", "48", game, fs::path(game).filename().string(), "-" + gameFolder}));

    std::string why;
    ASSERT_TRUE(StartProgram(command, why)) << why;
    for (int i = 0; i < 500 && !fs::exists(output); ++i) QTest::qWait(10);
    ASSERT_TRUE(fs::exists(output));
    const std::vector<std::string> got = lines(test::readFileBytes(output));
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0], gameFolder);  // the start directory
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), command.arguments);
    EXPECT_FALSE(fs::exists(folder.Path() / "games" / "pwned"));
    EXPECT_FALSE(fs::exists(folder.Path() / "pwned2"));
}

TEST(RunProgram, AMissingProgramIsReported) {
    std::string why;
    EXPECT_FALSE(StartProgram({"/nonexistent/fuse-gtk", {"game.tap"}, "/"}, why));
    EXPECT_EQ(why, "The program /nonexistent/fuse-gtk was not found.");
    EXPECT_FALSE(StartProgram({"", {"game.tap"}, ""}, why));
    EXPECT_EQ(why, "The program (none) was not found.");
}

}  // namespace
}  // namespace qw
