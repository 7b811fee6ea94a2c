// The command-line tool as a user runs it: exit codes and output.
#include <string>

#include <gtest/gtest.h>

#include "support/run_qw.h"

namespace {

using qw::test::RunQw;

TEST(Cli, HelpAndVersion) {
    auto help = RunQw("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("number"), std::string::npos);
    auto version = RunQw("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find(QW_VERSION), std::string::npos);
}

TEST(Cli, UsageErrorsExitWithTwo) {
    EXPECT_EQ(RunQw("--no-such-option").status, 2);
    EXPECT_EQ(RunQw("no-such-command").status, 2);
    EXPECT_EQ(RunQw("number").status, 2);  // VALUE is required
}

TEST(Cli, NumberShowsFiveByteForms) {
    auto r = RunQw("number 0.1 65536 -1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0.1\t7D 4C CC CC CD\n65536\t91 00 00 00 00\n-1\t00 FF FF FF 00\n");
}

TEST(Cli, NumberFailuresExitWithOne) {
    EXPECT_EQ(RunQw("number 1e39").status, 1);
    EXPECT_EQ(RunQw("number 1.2.3").status, 1);
    EXPECT_EQ(RunQw("number --decode 0102").status, 1);
}

TEST(Cli, NumberDecodes) {
    auto r = RunQw("number --decode \"7D 4C CC CC CD\" 0001050000");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "7D 4C CC CC CD\tflp\t0.1\n00 01 05 00 00\tint\t0\n");
}

}  // namespace
