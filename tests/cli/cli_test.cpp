// The command-line tool as a user runs it: exit codes and output.
#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

struct RunResult {
    int status;
    std::string out;
};

// Runs qw with the given arguments (shell-quoted by the caller); captures standard output.
RunResult runQw(const std::string& args) {
    std::string command = std::string("\"") + QW_CLI_PATH + "\" " + args + " 2>/dev/null";
    RunResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
    int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

TEST(Cli, HelpAndVersion) {
    auto help = runQw("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("number"), std::string::npos);
    auto version = runQw("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find(QW_VERSION), std::string::npos);
}

TEST(Cli, UsageErrorsExitWithTwo) {
    EXPECT_EQ(runQw("--no-such-option").status, 2);
    EXPECT_EQ(runQw("no-such-command").status, 2);
    EXPECT_EQ(runQw("number").status, 2);  // VALUE is required
}

TEST(Cli, NumberShowsFiveByteForms) {
    auto r = runQw("number 0.1 65536 -1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0.1\t7D 4C CC CC CD\n65536\t91 00 00 00 00\n-1\t00 FF FF FF 00\n");
}

TEST(Cli, NumberFailuresExitWithOne) {
    EXPECT_EQ(runQw("number 1e39").status, 1);
    EXPECT_EQ(runQw("number 1.2.3").status, 1);
    EXPECT_EQ(runQw("number --decode 0102").status, 1);
}

TEST(Cli, NumberDecodes) {
    auto r = runQw("number --decode \"7D 4C CC CC CD\" 0001050000");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "7D 4C CC CC CD\tflp\t0.1\n00 01 05 00 00\tint\t0\n");
}

}  // namespace
