// qw import, header, bytes, pulses and attributes checked with independent readers: tzxlist and
// listbasic read the headers we compose and change as we meant them, the checksums and pulses
// we write, a CODE block imported and extracted again is byte for byte the file, and cpmls
// reads the attributes of +3DOS files.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/bytes.h"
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

TEST_F(ImportCommand, BytesAndPulsesAreShownAndChanged) {
    if (!test::HaveTool("tzxlist")) GTEST_SKIP() << "tzxlist (fuse-emulator-utils) not installed";
    const std::string tzx = Path("t.tzx");
    ASSERT_EQ(RunQw("import " + ShellQuote(tzx) + " " + ShellQuote(Write("c.bin", "ABCDEFGHIJKLMNOPQRST")) +
                    " --code 30000")
                  .status,
              0);
    // 4 the header, 5 the code.
    test::TRunResult shown = RunQw("bytes " + ShellQuote(tzx) + " --block 5");
    ASSERT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("000000  41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP"),
              std::string::npos)
        << shown.out;
    ASSERT_EQ(RunQw("bytes " + ShellQuote(tzx) + " --block 5 --offset 0x10 --set 'C9 00'").status, 0);
    ASSERT_EQ(RunQw("bytes " + ShellQuote(tzx) + " --block 5 --offset 2 --delete 1 --insert 'FF FE'").status, 0);
    shown = RunQw("bytes " + ShellQuote(tzx) + " --block 5");
    ASSERT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("000000  41 42 FF FE 44 45"), std::string::npos) << shown.out;
    // The checksum shown is the one tzxlist finds; the header took the new length.
    const std::size_t at = shown.out.find("checksum ");
    ASSERT_NE(at, std::string::npos) << shown.out;
    const std::string checksum = shown.out.substr(at + 9, 2);
    std::string listing = TzxList("t.tzx");
    EXPECT_NE(listing.find("Checksum: 0x" + std::string(1, static_cast<char>(std::tolower(checksum[0]))) +
                           static_cast<char>(std::tolower(checksum[1])) + " (PASS)"),
              std::string::npos)
        << listing << checksum;
    EXPECT_NE(listing.find("CODE  30000, 21"), std::string::npos) << listing;

    // Pulses: none on this tape, then a replaced run read back as written.
    EXPECT_EQ(RunQw("pulses " + ShellQuote(tzx) + " --block 5").status, 1);
    std::string file = test::readFileBytes(tzx);
    file += bytesOf({0x12, 0x78, 0x08, 0xB8, 0x0B});  // a pure tone: 3000 pulses of 2168
    {
        std::ofstream(tzx, std::ios::binary) << file;
    }
    shown = RunQw("pulses " + ShellQuote(tzx) + " --block 6");
    EXPECT_EQ(shown.out, "2168\t3000\n1 entries, 3000 pulses, 6504000 T-states, 1.8583 s\n");
    ASSERT_EQ(RunQw("pulses " + ShellQuote(tzx) + " --block 6 --set '2168 *300, 667, 735'").status, 0);
    listing = TzxList("t.tzx");
    EXPECT_NE(listing.find("300 pulses of 2168 tstates"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Pulse   1: length 735 tstates"), std::string::npos) << listing;
    const test::TRunResult refused = RunQw("pulses " + ShellQuote(tzx) + " --block 6 --set '70000' 2>&1");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("Pulse entry 1: the pulse length must lie in 0..65535"), std::string::npos)
        << refused.out;
}

TEST_F(ImportCommand, DiskFilesGetTheirAttributes) {
    const std::string dsk = Path("a.dsk");
    ASSERT_EQ(RunQw("new " + ShellQuote(dsk)).status, 0);
    ASSERT_EQ(RunQw("import " + ShellQuote(dsk) + " " + ShellQuote(Write("c.bin", Pattern(100))) +
                    " --code 30000 --name GAME.BIN")
                  .status,
              0);
    const std::string blocks = RunQw("blocks " + ShellQuote(dsk)).out;
    const std::size_t line = blocks.find("dskbyteheader");
    ASSERT_NE(line, std::string::npos) << blocks;
    const std::string number = blocks.substr(blocks.rfind('\n', line) + 1, 4);
    EXPECT_EQ(RunQw("attributes " + ShellQuote(dsk) + " --block " + number).out,
              "read-only no, system no, archive no, user 0\n");
    ASSERT_EQ(RunQw("attributes " + ShellQuote(dsk) + " --block " + number + " --read-only on --user 5").status, 0);
    EXPECT_EQ(RunQw("attributes " + ShellQuote(dsk) + " --block " + number).out,
              "read-only yes, system no, archive no, user 5\n");
    const test::TRunResult wrong = RunQw("attributes " + ShellQuote(dsk) + " --block " + number + " --hidden on 2>&1");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.out.find("+3DOS files have no hidden flag"), std::string::npos) << wrong.out;
    // Bad input leaves the disk as it was.
    const std::string before = test::readFileBytes(dsk);
    const test::TRunResult longName = RunQw("header " + ShellQuote(dsk) + " --block " + number + " --name GAMEPLAY1.BIN 2>&1");
    EXPECT_EQ(longName.status, 1);
    EXPECT_NE(longName.out.find("does not fit a +3DOS file name"), std::string::npos) << longName.out;
    EXPECT_EQ(test::readFileBytes(dsk), before);
    const test::TRunResult user16 = RunQw("attributes " + ShellQuote(dsk) + " --block " + number + " --user 16 2>&1");
    EXPECT_EQ(user16.status, 1);
    EXPECT_NE(user16.out.find("A user number lies in 0..15"), std::string::npos) << user16.out;
    EXPECT_EQ(test::readFileBytes(dsk), before);
    const std::string tap = Path("t.tap");
    ASSERT_EQ(RunQw("import " + ShellQuote(tap) + " " + ShellQuote(Write("d.bin", "xyz")) + " --code 30000").status, 0);
    // A tape made from a file is never written over that file.
    const std::string source = Write("s.tap", "not a tape");
    const test::TRunResult self = RunQw("import " + ShellQuote(source) + " " + ShellQuote(source) + " --code 30000 2>&1");
    EXPECT_EQ(self.status, 1);
    EXPECT_EQ(test::readFileBytes(source), "not a tape");
    const test::TRunResult tape = RunQw("attributes " + ShellQuote(tap) + " --block 3 --read-only on 2>&1");  // the header
    EXPECT_EQ(tape.status, 1);
    EXPECT_NE(tape.out.find("Tape blocks have no file attributes"), std::string::npos) << tape.out;

    if (!test::HaveTool("cpmls")) return;
    std::string listing;
    ASSERT_TRUE(RunCommand("cpmls -T edsk -f pcw -l " + ShellQuote(dsk), listing)) << listing;
    EXPECT_NE(listing.find("5:\n-r--r--r--     228 "), std::string::npos) << listing;
    EXPECT_NE(listing.find("game.bin"), std::string::npos) << listing;
}

}  // namespace
}  // namespace qw
