// qw blocks, convert and extract on real and hand-made tape files.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/bytes.h"
#include "support/corpus.h"
#include "support/run_qw.h"

namespace fs = std::filesystem;
using qw::test::RunQw;
using qw::test::ShellQuote;

namespace {

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qw_cli_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

// One tape record: 16-bit length, flag, data, checksum.
std::string tapRecord(int flag, const std::string& data) {
    std::string record;
    qw::appendWordLE(record, static_cast<unsigned>(data.size() + 2));
    int sum = flag;
    for (unsigned char c : data) sum ^= c;
    qw::appendByte(record, flag);
    record += data;
    qw::appendByte(record, sum);
    return record;
}

// 10 PRINT 1 followed by the variable a = 1, saved as program "demo".
std::string programWithVariables() {
    const std::string program = qw::bytesOf({0, 10, 9, 0, 0xF5, '1', 14, 0, 0, 1, 0, 0, 13});
    const std::string vars = qw::bytesOf({0x61, 0, 0, 1, 0, 0});
    std::string header = qw::bytesOf({0});
    header += "demo      ";
    qw::appendWordLE(header, static_cast<unsigned>(program.size() + vars.size()));
    qw::appendWordLE(header, 10);
    qw::appendWordLE(header, static_cast<unsigned>(program.size()));
    return tapRecord(0, header) + tapRecord(255, program + vars);
}

std::vector<std::vector<std::string>> rows(const std::string& out) {
    std::vector<std::vector<std::string>> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0, tab;
        while ((tab = line.find('\t', start)) != std::string::npos) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        result.push_back(fields);
    }
    return result;
}

TEST_F(FileCommands, BlocksShowsTheSplitProgramAndVariablesAsOneGroup) {
    write("demo.tap", programWithVariables());
    auto r = RunQw("blocks " + ShellQuote(path("demo.tap")));
    ASSERT_EQ(r.status, 0);
    auto table = rows(r.out);
    ASSERT_EQ(table.size(), 5u);
    for (const auto& row : table) ASSERT_EQ(row.size(), 10u);
    EXPECT_EQ(table[2][1], "tapeprogramlineheader");
    EXPECT_EQ(table[2][2], "PROGR \"demo\" LINE 10");
    EXPECT_EQ(table[2][3], "Prog:13;  Vars:6");
    EXPECT_EQ(table[3][1], "programblock");
    EXPECT_EQ(table[3][4], "13");
    EXPECT_EQ(table[4][1], "varsblock");
    EXPECT_EQ(table[4][4], "6");
    EXPECT_EQ(table[3][0], table[4][0]);  // one block number for both parts
    EXPECT_EQ(table[3][0], "0004");
}

TEST_F(FileCommands, ConvertTapToTapAndThroughMetaFileIsByteIdentical) {
    write("demo.tap", programWithVariables());
    ASSERT_EQ(RunQw("convert " + ShellQuote(path("demo.tap")) + " " + ShellQuote(path("copy.tap"))).status, 0);
    EXPECT_EQ(qw::test::readFileBytes(path("copy.tap")), programWithVariables());
    ASSERT_EQ(RunQw("convert " + ShellQuote(path("demo.tap")) + " " + ShellQuote(path("demo.thm"))).status, 0);
    ASSERT_EQ(RunQw("convert " + ShellQuote(path("demo.thm")) + " " + ShellQuote(path("back.tap"))).status, 0);
    EXPECT_EQ(qw::test::readFileBytes(path("back.tap")), programWithVariables());
}

TEST_F(FileCommands, RealTapesSurviveTapAndMetaFileRoundTrips) {
    QW_REQUIRE_CORPUS();
    int files = 0;
    for (const char* folder : {"tapes", "basic-text"}) {
        for (const auto& entry : fs::directory_iterator(qw::test::corpusDir() / folder)) {
            std::string ext = entry.path().extension().string();
            if (ext != ".tap" && ext != ".TAP") continue;
            const std::string in = ShellQuote(entry.path().string());
            const std::string original = qw::test::readFileBytes(entry.path());
            ASSERT_EQ(RunQw("convert " + in + " " + ShellQuote(path("a.tap"))).status, 0) << entry.path();
            EXPECT_EQ(qw::test::readFileBytes(path("a.tap")), original) << entry.path();
            ASSERT_EQ(RunQw("convert " + in + " " + ShellQuote(path("b.thm"))).status, 0) << entry.path();
            ASSERT_EQ(RunQw("convert " + ShellQuote(path("b.thm")) + " " + ShellQuote(path("b.tap"))).status, 0);
            EXPECT_EQ(qw::test::readFileBytes(path("b.tap")), original) << entry.path();
            ++files;
        }
    }
    EXPECT_GT(files, 0);
}

TEST_F(FileCommands, ExtractWritesTheBytesOfOneBlock) {
    write("demo.tap", programWithVariables());
    ASSERT_EQ(RunQw("extract " + ShellQuote(path("demo.tap")) + " --block 4 -o " + ShellQuote(path("vars.bin"))).status,
              0);
    EXPECT_EQ(qw::test::readFileBytes(path("vars.bin")), qw::bytesOf({0x61, 0, 0, 1, 0, 0}));
    EXPECT_EQ(RunQw("extract " + ShellQuote(path("demo.tap")) + " --block 5 -o " + ShellQuote(path("x"))).status, 1);
    EXPECT_FALSE(fs::exists(path("x")));
}

TEST_F(FileCommands, FailuresExitWithOneAndLeaveTheTargetAlone) {
    write("demo.tap", programWithVariables());
    write("keep.z80", "old");
    auto r = RunQw("convert " + ShellQuote(path("demo.tap")) + " " + ShellQuote(path("keep.z80")) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Could not save unsupported file format!"), std::string::npos);
    EXPECT_EQ(qw::test::readFileBytes(path("keep.z80")), "old");

    write("notes.xyz", "text");
    r = RunQw("blocks " + ShellQuote(path("notes.xyz")) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("File extension .xyz not supported. File not loaded!"), std::string::npos);

    write("short.tap", std::string("\x10\x00\x00", 3));  // a record that runs past the end
    r = RunQw("blocks " + ShellQuote(path("short.tap")) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("qw: error: "), std::string::npos);
}

}  // namespace

namespace {

TEST_F(FileCommands, VerifyReportsEveryBasicBlock) {
    write("demo.tap", programWithVariables());
    auto r = RunQw("verify " + ShellQuote(path("demo.tap")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "3\tprogramblock\tunchanged\n4\tvarsblock\tunchanged\n");

    // A program line whose length runs past the block cannot be opened in the editor.
    std::string broken = programWithVariables();
    broken[26] = 0x40;  // length of line 10
    broken.back() = static_cast<char>(broken.back() ^ 0x09 ^ 0x40);
    write("broken.tap", broken);
    r = RunQw("verify " + ShellQuote(path("broken.tap")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("3\tprogramblock\tcannot be listed: "), std::string::npos) << r.out;

    write("code.tap", tapRecord(255, "data"));
    EXPECT_EQ(RunQw("verify " + ShellQuote(path("code.tap"))).status, 1);
}

TEST_F(FileCommands, ProgramsMadeByZmakebasVerifyUnchanged) {
    QW_REQUIRE_CORPUS();
    for (const auto& entry : fs::directory_iterator(qw::test::corpusDir() / "basic-text")) {
        if (entry.path().extension() != ".tap") continue;
        auto r = RunQw("verify " + ShellQuote(entry.path().string()));
        EXPECT_EQ(r.status, 0) << entry.path() << "\n" << r.out;
    }
}

}  // namespace

namespace {

TEST_F(FileCommands, ListPrintsWhatABasFileHolds) {
    write("demo.tap", programWithVariables());
    auto listed = RunQw("list " + ShellQuote(path("demo.tap")));
    ASSERT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("  10 PRINT 1\r\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Var a: Num = 1\r\n"), std::string::npos) << listed.out;
    EXPECT_EQ(RunQw("list " + ShellQuote(path("demo.tap")) + " --block 4").out, listed.out);

    ASSERT_EQ(RunQw("convert " + ShellQuote(path("demo.tap")) + " " + ShellQuote(path("demo.bas"))).status, 0);
    EXPECT_EQ(qw::test::readFileBytes(path("demo.bas")), listed.out);
    ASSERT_EQ(RunQw("convert " + ShellQuote(path("demo.bas")) + " " + ShellQuote(path("back.tap"))).status, 0);
    auto table = rows(RunQw("blocks " + ShellQuote(path("back.tap"))).out);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[3][8], rows(RunQw("blocks " + ShellQuote(path("demo.tap"))).out)[3][8]);  // same CRC
    EXPECT_EQ(table[4][8], rows(RunQw("blocks " + ShellQuote(path("demo.tap"))).out)[4][8]);

    write("code.tap", tapRecord(255, "data"));
    EXPECT_EQ(RunQw("list " + ShellQuote(path("code.tap"))).status, 1);
}

}  // namespace
