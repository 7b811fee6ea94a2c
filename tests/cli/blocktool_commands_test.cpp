// qw import and qw header checked with fuse-utils: tzxlist and listbasic read the headers we
// compose and change as we meant them, and a CODE block imported and extracted again is byte
// for byte the file.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/corpus.h"
#include "support/run_qw.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace qw {
namespace {

using test::RunCommand;
using test::RunQw;
using test::ShellQuote;

class ImportCommand : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder.Path() / name, std::ios::binary) << bytes;
        return Path(name);
    }
    // tzxlist's report of a file; empty when the tool is missing (the test is skipped then).
    std::string TzxList(const std::string& name) const {
        std::string out;
        EXPECT_TRUE(RunCommand("tzxlist " + ShellQuote(Path(name)), out)) << out;
        return out;
    }

    test::TTempFolder folder{"qw_import_"};
};

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + i / 256) & 0xFF);
    return bytes;
}

TEST_F(ImportCommand, CodeComesBackByteForByteAndReadsAsMeant) {
    if (!test::HaveTool("tzxlist")) GTEST_SKIP() << "tzxlist (fuse-emulator-utils) not installed";
    const std::string code = Pattern(5000);
    const std::string bin = Write("code.bin", code);
    for (const std::string tape : {"t.tap", "t.tzx"}) {
        SCOPED_TRACE(tape);
        ASSERT_EQ(RunQw("import " + ShellQuote(Path(tape)) + " " + ShellQuote(bin) +
                        " --code 40000 --name 'machine code'")
                      .status,
                  0);
        const std::string listing = TzxList(tape);
        EXPECT_NE(listing.find("Bytes: \"machine co\" CODE  40000, 5000"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("FAIL"), std::string::npos) << listing;
        // The data block is the fourth (after the file information and the header) on a TAP
        // and the fifth on a TZX, which has a version block.
        const std::string number = tape == "t.tap" ? "4" : "5";
        ASSERT_EQ(RunQw("extract " + ShellQuote(Path(tape)) + " --block " + number + " -o " +
                        ShellQuote(Path("out.bin")))
                      .status,
                  0);
        EXPECT_EQ(test::readFileBytes(Path("out.bin")), code);
    }
}

TEST_F(ImportCommand, ScreensProgramsAndArraysReadAsMeant) {
    if (!test::HaveTool("tzxlist") || !test::HaveTool("listbasic")) GTEST_SKIP() << "fuse-emulator-utils missing";
    const std::string tap = Path("t.tap");
    const std::string scr = Write("title.scr", Pattern(6912));
    const std::string bas = Write("game.bas", "10 PRINT \"hello\"\r\n20 GO TO 10\r\nVar a: NumArray(3) = 1, 2, 3\r\n"
                                               "Var b$: StrArray(2, 2) = \"abcd\"\r\n");
    ASSERT_EQ(RunQw("import " + ShellQuote(tap) + " " + ShellQuote(scr) + " --screen").status, 0);
    // Before the screen: the program comes first on the tape.
    ASSERT_EQ(RunQw("import " + ShellQuote(tap) + " " + ShellQuote(bas) + " --basic --name game --at 3").status, 0);
    ASSERT_EQ(RunQw("import " + ShellQuote(tap) + " " + ShellQuote(bas) + " --array a").status, 0);
    ASSERT_EQ(RunQw("import " + ShellQuote(tap) + " " + ShellQuote(bas) + " --array b$ -n letters").status, 0);

    const std::string listing = TzxList("t.tap");
    const std::size_t program = listing.find("Program: \"game      \"");
    const std::size_t screen = listing.find("Bytes: \"title     \" SCREEN$  16384, 6912");
    const std::size_t numbers = listing.find("Number Array: \"game      \" DATA A()");
    const std::size_t characters = listing.find("Character Array: \"letters   \" DATA B$()");
    ASSERT_NE(program, std::string::npos) << listing;
    ASSERT_NE(screen, std::string::npos) << listing;
    ASSERT_NE(numbers, std::string::npos) << listing;
    ASSERT_NE(characters, std::string::npos) << listing;
    EXPECT_LT(program, screen);
    EXPECT_LT(screen, numbers);
    EXPECT_LT(numbers, characters);
    EXPECT_EQ(listing.find("FAIL"), std::string::npos) << listing;

    std::string basic;
    ASSERT_TRUE(RunCommand("listbasic " + ShellQuote(tap), basic)) << basic;
    EXPECT_EQ(basic, "   10 PRINT \"hello\"\n   20 GO TO 10\n");
}

TEST_F(ImportCommand, WhatATapeCannotHoldIsRefusedAndTheFileKept) {
    const std::string tap = Path("t.tap");
    const std::string small = Write("small.bin", Pattern(10));
    ASSERT_EQ(RunQw("import " + ShellQuote(tap) + " " + ShellQuote(small) + " --code 30000").status, 0);
    const std::string before = test::readFileBytes(tap);
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::string big = Write("big.bin", Pattern(65534));
    const Case cases[] = {
        {ShellQuote(big) + " --code 0", "The data is 65534 bytes long; a tape block holds at most 65533 bytes"},
        {ShellQuote(small) + " --code 65536", "The address 65536 lies outside 0..65535"},
        {ShellQuote(small) + " --code 65530", "10 bytes from address 65530 run past the end of the memory (65535)"},
        {ShellQuote(small) + " --screen", "A SCREEN$ is 6912 bytes long, this data 10 bytes"},
        {ShellQuote(small) + " --array 1", "--array takes a letter"},
        {ShellQuote(Path("missing.bin")) + " --code 0", "Could not read file"},
        {ShellQuote(small) + " --code 0 --at 9", "No block 0009"},
    };
    for (const Case& c : cases) {
        const test::TRunResult result = RunQw("import " + ShellQuote(tap) + " " + c.arguments + " 2>&1");
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
        EXPECT_EQ(test::readFileBytes(tap), before) << c.arguments;
    }
    EXPECT_EQ(RunQw("import " + ShellQuote(tap) + " " + ShellQuote(small)).status, 2);  // no kind given
}

TEST_F(ImportCommand, ChangedHeadersReadAsMeant) {
    if (!test::HaveTool("tzxlist") || !test::HaveTool("listbasic")) GTEST_SKIP() << "fuse-emulator-utils missing";
    const std::string tap = Path("t.tap");
    const std::string bas = Write("game.bas", "10 PRINT \"hello\"\r\n20 GO TO 10\r\n");
    const std::string bin = Write("code.bin", Pattern(300));
    ASSERT_EQ(RunQw("import " + ShellQuote(tap) + " " + ShellQuote(bas) + " --basic").status, 0);
    ASSERT_EQ(RunQw("import " + ShellQuote(tap) + " " + ShellQuote(bin) + " --code 30000").status, 0);
    // 3 program header, 4 program, 5 bytes header, 6 code.
    ASSERT_EQ(RunQw("header " + ShellQuote(tap) + " --block 3 --name 'a much longer name' --line 20").status, 0);
    ASSERT_EQ(RunQw("header " + ShellQuote(tap) + " --block 6 --address 50000 -n newcode").status, 0);
    std::string listing = TzxList("t.tap");
    EXPECT_NE(listing.find("Program: \"a much lon\" LINE 20"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Bytes: \"newcode   \" CODE  50000, 300"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("FAIL"), std::string::npos) << listing;
    std::string basic;
    ASSERT_TRUE(RunCommand("listbasic " + ShellQuote(tap), basic)) << basic;
    EXPECT_EQ(basic, "   10 PRINT \"hello\"\n   20 GO TO 10\n");

    ASSERT_EQ(RunQw("header " + ShellQuote(tap) + " --block 3 --no-line").status, 0);
    ASSERT_EQ(RunQw("header " + ShellQuote(tap) + " --block 5 --type numbers --variable q").status, 0);
    listing = TzxList("t.tap");
    EXPECT_NE(listing.find("Program: \"a much lon\"\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Number Array: \"newcode   \" DATA Q()"), std::string::npos) << listing;

    const std::string before = test::readFileBytes(tap);
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"--block 3 --line 10000", "The autostart line 10000 lies outside 0..9999"},
        {"--block 5 --type bytes --address 65536", "The address 65536 lies outside 0..65535"},
        {"--block 5 --type bytes --address 65500", "300 bytes from address 65500 run past the end of the memory"},
        {"--block 1 --name x", "Block 0001 is no program, array, bytes or SCREEN$ header"},
        {"--block 3 --type code", "--type is one of program, numbers, characters, bytes, screen"},
        {"--block 12 --name x", "No block 0012"},
    };
    for (const Case& c : cases) {
        const test::TRunResult result = RunQw("header " + ShellQuote(tap) + " " + c.arguments + " 2>&1");
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
        EXPECT_EQ(test::readFileBytes(tap), before) << c.arguments;
    }
}

}  // namespace
}  // namespace qw
