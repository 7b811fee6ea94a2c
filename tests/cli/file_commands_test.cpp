// qw blocks, convert and extract on real and hand-made tape files.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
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

TEST_F(FileCommands, ExtractTakesTheBlockNumberThatBlocksShows) {
    write("demo.tap", programWithVariables());
    const auto extracted = [&](const std::string& number) {
        const auto r = RunQw("extract " + ShellQuote(path("demo.tap")) + " --block " + number + " -o " +
                             ShellQuote(path("out.bin")));
        return r.status == 0 ? qw::test::readFileBytes(path("out.bin")) : std::string("failed");
    };
    // Block 0003 is the header; 0004 the program and its variables, which go out together
    // as the tape holds them.
    EXPECT_EQ(extracted("3").size(), 17u);
    EXPECT_EQ(extracted("4"), qw::bytesOf({0, 10, 9, 0, 0xF5, '1', 14, 0, 0, 1, 0, 0, 13, 0x61, 0, 0, 1, 0, 0}));
    // As `qw blocks` writes it, leading zeros and all.
    EXPECT_EQ(extracted("0004"), extracted("4"));
    EXPECT_EQ(RunQw("extract " + ShellQuote(path("demo.tap")) + " --block 4x -o " + ShellQuote(path("x"))).status, 2);
    auto r = RunQw("extract " + ShellQuote(path("demo.tap")) + " --block 5 -o " + ShellQuote(path("x")) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("No block 0005: the blocks are numbered 0001 to 0004"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(path("x")));
}

// The records of a TAP file without flag and checksum, read here on their own.
std::vector<std::string> tapRecordData(const std::string& tap) {
    std::vector<std::string> records;
    std::size_t at = 0;
    while (at + 2 <= tap.size()) {
        const std::size_t length = qw::getWordLE(tap, at);
        if (length < 2 || at + 2 + length > tap.size()) break;
        records.push_back(tap.substr(at + 3, length - 2));
        at += 2 + length;
    }
    return records;
}

TEST_F(FileCommands, EveryNumberThatBlocksShowsExtractsItsTapeRecord) {
    QW_REQUIRE_CORPUS();
    int checked = 0;
    for (const char* name : {"beep.tap", "crazy-game.tap", "crazy.tap"}) {
        const fs::path tape = qw::test::corpusDir() / "tapes" / name;
        if (!fs::exists(tape)) continue;
        SCOPED_TRACE(name);
        const std::vector<std::string> records = tapRecordData(qw::test::readFileBytes(tape));
        // The rows after the two file information blocks, one number per tape record.
        std::vector<std::string> numbers;
        for (const auto& row : rows(RunQw("blocks " + ShellQuote(tape.string())).out))
            if (row[1].rfind("common", 0) != 0 && (numbers.empty() || numbers.back() != row[0]))
                numbers.push_back(row[0]);
        ASSERT_EQ(numbers.size(), records.size());
        for (std::size_t k = 0; k < records.size(); ++k) {
            ASSERT_EQ(RunQw("extract " + ShellQuote(tape.string()) + " --block " + numbers[k] + " -o " +
                            ShellQuote(path("record.bin")))
                          .status,
                      0);
            EXPECT_EQ(qw::test::readFileBytes(path("record.bin")), records[k]) << "block " << numbers[k];
            ++checked;
        }
    }
    if (checked == 0) GTEST_SKIP() << "no corpus tapes";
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
    EXPECT_EQ(r.out, "0004\tprogramblock\tunchanged\n0004\tvarsblock\tunchanged\n");

    // A program line whose length runs past the block: the editor keeps the rest of the block
    // as it is.
    std::string broken = programWithVariables();
    broken[26] = 0x40;  // length of line 10
    broken.back() = static_cast<char>(broken.back() ^ 0x09 ^ 0x40);
    write("broken.tap", broken);
    r = RunQw("verify " + ShellQuote(path("broken.tap")));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("0004\tprogramblock\tunchanged; Size of program line 10 exceeds file size!\n"), std::string::npos)
        << r.out;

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
    // Lines end with "\n" on standard output.
    EXPECT_NE(listed.out.find("  10 PRINT 1\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Var a: Num = 1\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find('\r'), std::string::npos) << listed.out;
    // --block takes the number `qw blocks` shows: the program's, or its header's.
    EXPECT_EQ(RunQw("list " + ShellQuote(path("demo.tap")) + " --block 4").out, listed.out);
    EXPECT_EQ(RunQw("list " + ShellQuote(path("demo.tap")) + " --block 3").out, listed.out);
    auto wrong = RunQw("list " + ShellQuote(path("demo.tap")) + " --block 2 2>&1");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.out.find("Block 0002 holds no BASIC program"), std::string::npos) << wrong.out;

    // A .bas file keeps the CR LF line ends of the format; the lines are the same.
    ASSERT_EQ(RunQw("convert " + ShellQuote(path("demo.tap")) + " " + ShellQuote(path("demo.bas"))).status, 0);
    std::string saved = qw::test::readFileBytes(path("demo.bas"));
    EXPECT_NE(saved.find("\r\n"), std::string::npos);
    for (std::size_t at; (at = saved.find("\r\n")) != std::string::npos;) saved.erase(at, 1);
    EXPECT_EQ(saved, listed.out);
    ASSERT_EQ(RunQw("convert " + ShellQuote(path("demo.bas")) + " " + ShellQuote(path("back.tap"))).status, 0);
    auto table = rows(RunQw("blocks " + ShellQuote(path("back.tap"))).out);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[3][8], rows(RunQw("blocks " + ShellQuote(path("demo.tap"))).out)[3][8]);  // same CRC
    EXPECT_EQ(table[4][8], rows(RunQw("blocks " + ShellQuote(path("demo.tap"))).out)[4][8]);

    write("code.tap", tapRecord(255, "data"));
    EXPECT_EQ(RunQw("list " + ShellQuote(path("code.tap"))).status, 1);
}

}  // namespace

namespace {

// One program line: number, length, text and ENTER.
std::string programLine(int number, const std::string& text) {
    std::string line = qw::bytesOf({static_cast<unsigned>(number) >> 8, static_cast<unsigned>(number) & 255});
    qw::appendWordLE(line, static_cast<unsigned>(text.size() + 1));
    return line + text + "\r";
}

// A program saved to tape: header and data.
std::string tapeProgram(const std::string& program) {
    std::string header = qw::bytesOf({0});
    header += "prog      ";
    qw::appendWordLE(header, static_cast<unsigned>(program.size()));
    qw::appendWordLE(header, 32768);
    qw::appendWordLE(header, static_cast<unsigned>(program.size()));
    return tapRecord(0, header) + tapRecord(255, program);
}

TEST_F(FileCommands, VerifyNamesLinesASpectrumCouldNotHold) {
    write("odd.tap", tapeProgram(programLine(10, "\xFB") + programLine(5, "\xEA" "a") + programLine(5, "\xEA" "b") +
                                 programLine(30, "")));
    const auto r = RunQw("verify " + ShellQuote(path("odd.tap")));
    EXPECT_EQ(r.status, 0) << "the program is kept as it is";
    EXPECT_EQ(r.out, "0004\tprogramblock\tunchanged; line order: line 5 after line 10, line 5 repeated, "
                     "line 30 holds only its number\n");
}

TEST_F(FileCommands, RenumberSavesTheProgramWithItsNewNumbers) {
    const std::string one = "1\x0E" + qw::bytesOf({0, 0, 1, 0, 0});
    const std::string ten = "10\x0E" + qw::bytesOf({0, 0, 10, 0, 0});
    write("prog.tap", tapeProgram(programLine(1, "\xF5" + one) + programLine(10, "\xEC" + one)));
    auto r = RunQw("renumber " + ShellQuote(path("prog.tap")) + " --start 10 --step 10 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "qw: 2 lines renumbered, 1 line numbers in statements changed\n");
    const std::string renumbered = programLine(10, "\xF5" + one) + programLine(20, "\xEC" + ten);
    EXPECT_EQ(qw::test::readFileBytes(path("prog.tap")), tapeProgram(renumbered)) << "header in step";

    // What cannot be done leaves the file as it is.
    r = RunQw("renumber " + ShellQuote(path("prog.tap")) + " --start 9995 --step 10 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "qw: error: Renumbering would give line numbers above 9999!\n");
    r = RunQw("renumber " + ShellQuote(path("prog.tap")) + " --start 5 --step 1 --from 20 --to 20 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(qw::test::readFileBytes(path("prog.tap")), tapeProgram(renumbered));
    EXPECT_EQ(RunQw("renumber " + ShellQuote(path("prog.tap")) + " --start 5").status, 2) << "--step is needed";
}

// A tape cut short is read as far as it goes; it is never written over.
TEST_F(FileCommands, DamagedTapeIsReadAsFarAsItGoes) {
    const std::string cut = programWithVariables() + tapRecord(255, std::string(100, 'x')).substr(0, 30);
    write("cut.tap", cut);
    auto r = RunQw("blocks " + ShellQuote(path("cut.tap")) + " 2>&1");
    EXPECT_EQ(r.status, 0);
    // The reader's message, with the file and the last block read before the damage.
    EXPECT_NE(r.out.find("qw: warning: Invalid block length! (" + path("cut.tap") + ", after block 0004)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("programblock"), std::string::npos) << r.out;
    EXPECT_EQ(RunQw("convert " + ShellQuote(path("cut.tap")) + " " + ShellQuote(path("cut.tap"))).status, 1);
    EXPECT_EQ(RunQw("renumber " + ShellQuote(path("cut.tap")) + " --start 1 --step 1").status, 1);
    EXPECT_EQ(RunQw("replace " + ShellQuote(path("cut.tap")) + " 1 2").status, 1);
    EXPECT_EQ(qw::test::readFileBytes(path("cut.tap")), cut);
    ASSERT_EQ(RunQw("replace " + ShellQuote(path("cut.tap")) + " 1 2 -o " + ShellQuote(path("replaced.tap"))).status, 0);
    ASSERT_EQ(RunQw("convert " + ShellQuote(path("cut.tap")) + " " + ShellQuote(path("saved.tap"))).status, 0);
    EXPECT_EQ(qw::test::readFileBytes(path("saved.tap")), programWithVariables());
}

// Every program block of the real tapes through `qw list` and `qw convert` back into a tape:
// the same bytes, but for the one change the BAS reader makes.
TEST_F(FileCommands, RealProgramsComeBackFromTheirBasTextByteForByte) {
    QW_REQUIRE_CORPUS();
    const std::set<std::string> cannot = {
        "xor01.tap",  // DEF FN without placeholders: they are added
    };
    int programs = 0, same = 0;
    for (const char* folder : {"tapes", "basic-text"}) {
        for (const auto& entry : fs::directory_iterator(qw::test::corpusDir() / folder)) {
            std::string extension = entry.path().extension().string();
            for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (extension != ".tap" && extension != ".tzx") continue;
            const std::string name = entry.path().filename().string();
            const auto table = rows(RunQw("blocks " + ShellQuote(entry.path().string())).out);
            for (std::size_t i = 0; i < table.size(); ++i) {
                if (table[i].size() < 2 || table[i][1] != "programblock") continue;
                ++programs;
                // The number `qw blocks` shows is the one every --block takes; extracting it gives the
                // whole record, the program with its variables.
                const std::string block = table[i][0];
                RunQw("extract " + ShellQuote(entry.path().string()) + " --block " + block + " -o " +
                      ShellQuote(path("part.bin")));
                const std::string original = qw::test::readFileBytes(path("part.bin"));
                write("x.bas", RunQw("list " + ShellQuote(entry.path().string()) + " --block " + block).out);
                fs::remove(path("y.tap"));
                RunQw("convert " + ShellQuote(path("x.bas")) + " " + ShellQuote(path("y.tap")));
                // The data record of the new tape, without its flag and checksum.
                const std::string tape = qw::test::readFileBytes(path("y.tap"));
                std::string back;
                if (tape.size() > 21 + 4) back = tape.substr(21 + 3, tape.size() - 21 - 4);
                const bool equal = back == original;
                same += equal ? 1 : 0;
                EXPECT_EQ(equal, !cannot.contains(name)) << folder << "/" << name << " block " << block;
            }
        }
    }
    std::printf("%d of %d program blocks come back byte for byte\n", same, programs);
    EXPECT_GT(programs, 100);
}

// ---- qw new ----

TEST_F(FileCommands, NewMakesTapesWithAutoLoaders) {
    for (const char* loader : {"none", "standard", "screen", "turbo", "turbo-screen"}) {
        const std::string out = path(std::string("n_") + loader + ".tzx");
        ASSERT_EQ(RunQw("new " + ShellQuote(out) + " --loader " + loader).status, 0) << loader;
        const auto blocks = RunQw("blocks " + ShellQuote(out));
        ASSERT_EQ(blocks.status, 0);
        EXPECT_NE(blocks.out.find("programblock"), std::string::npos) << loader;
    }
    const auto named = RunQw("new " + ShellQuote(path("n.tap")) + " --loader standard --name averylongname");
    ASSERT_EQ(named.status, 0);
    EXPECT_NE(RunQw("blocks " + ShellQuote(path("n.tap"))).out.find("PROGR \"averylongn\" LINE 1"), std::string::npos);
}

TEST_F(FileCommands, NewRefusesLoadersItCannotBuildAndWritesNothing) {
    struct TCase {
        const char* file;
        const char* loader;
        const char* message;
    };
    for (const TCase& c : {TCase{"t.tap", "turbo", "needs a TZX or PZX file"},
                           TCase{"b.tap", "betabasic40", "betabasic40-line0.bin"},
                           TCase{"x.tap", "fast", "Unknown loader fast"},
                           TCase{"d.bas", "standard", "is made on tapes"},
                           TCase{"m.mgt", "turbo", "is made on tapes"},
                           TCase{"p.mgt", "betabasic40plusd", "betabasic40-line0.bin"},
                           TCase{"e.xyz", "none", "is none of them"}}) {
        const auto result = RunQw("new " + ShellQuote(path(c.file)) + " --loader " + c.loader + " 2>&1");
        EXPECT_EQ(result.status, 1) << c.loader;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
        EXPECT_FALSE(fs::exists(path(c.file)));
    }
}

}  // namespace

// ---- What the commands write ----

namespace {

// A command whose output is the input file, by its own name or through a link, writes nothing.
TEST_F(FileCommands, AnOutputThatIsTheInputIsRefused) {
    write("a.tap", programWithVariables());
    write("c.bas", "10 PRINT 1\n");
    fs::create_symlink(path("a.tap"), path("link.tap"));
    fs::create_hard_link(path("a.tap"), path("hard.tap"));
    const std::string a = ShellQuote(path("a.tap"));
    for (const std::string& command :
         {"extract " + a + " --block 4 -o " + a, "extract " + ShellQuote(path("hard.tap")) + " --block 4 -o " + a,
          "convert " + a + " " + ShellQuote(path("link.tap")), "convert " + ShellQuote(path("c.bas")) + " " +
          ShellQuote(path("c.bas")), "picture " + a + " -o " + ShellQuote(path("link.tap"))}) {
        const auto r = RunQw(command + " 2>&1");
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_NE(r.out.find(": the output is the input file"), std::string::npos) << r.out;
    }
    EXPECT_EQ(qw::test::readFileBytes(path("a.tap")), programWithVariables());
    EXPECT_EQ(qw::test::readFileBytes(path("c.bas")), "10 PRINT 1\n");
    EXPECT_TRUE(fs::is_symlink(path("link.tap")));
}

// Links are written through, other files are refused, and a read-only file is replaced only
// with --force; every failure names the file and the reason.
TEST_F(FileCommands, OutputsFollowLinksAndProtectReadOnlyFiles) {
    write("demo.tap", programWithVariables());
    write("target.tap", "old");
    fs::create_symlink(path("target.tap"), path("link.tap"));
    const std::string demo = ShellQuote(path("demo.tap"));
    ASSERT_EQ(RunQw("convert " + demo + " " + ShellQuote(path("link.tap"))).status, 0);
    EXPECT_TRUE(fs::is_symlink(path("link.tap")));
    EXPECT_EQ(qw::test::readFileBytes(path("target.tap")), programWithVariables());

    fs::permissions(path("target.tap"), fs::perms::owner_read | fs::perms::group_read);
    auto r = RunQw("extract " + demo + " --block 3 -o " + ShellQuote(path("link.tap")) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("the file " + path("link.tap") + " is read-only; --force replaces it"), std::string::npos)
        << r.out;
    EXPECT_EQ(qw::test::readFileBytes(path("target.tap")), programWithVariables());
    ASSERT_EQ(RunQw("--force extract " + demo + " --block 3 -o " + ShellQuote(path("link.tap"))).status, 0);
    EXPECT_EQ(qw::test::readFileBytes(path("target.tap")).size(), 17u);
    EXPECT_EQ(fs::status(path("target.tap")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read);
    // --force may also follow the command.
    ASSERT_EQ(RunQw("convert " + demo + " " + ShellQuote(path("link.tap")) + " --force").status, 0);
    EXPECT_EQ(qw::test::readFileBytes(path("target.tap")), programWithVariables());

    ASSERT_EQ(::mkfifo(path("pipe.tap").c_str(), 0644), 0);
    r = RunQw("convert " + demo + " " + ShellQuote(path("pipe.tap")) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Could not write file to disk! (" + path("pipe.tap") + ": not a regular file)"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::is_fifo(path("pipe.tap")));
    r = RunQw("convert " + demo + " " + ShellQuote(path("none/x.tap")) + " 2>&1");
    EXPECT_NE(r.out.find("Could not write file to disk! (" + path("none/x.tap") + ": No such file or directory)"),
              std::string::npos)
        << r.out;
}

// Numbers that name no data: an information block, a negative number.
TEST_F(FileCommands, BlocksWithoutDataAreNotExtracted) {
    write("demo.tap", programWithVariables());
    auto r = RunQw("extract " + ShellQuote(path("demo.tap")) + " --block 1 -o " + ShellQuote(path("x")) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Block 0001 holds no data"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(path("x")));
    for (const char* command : {"list", "check", "scan"})
        EXPECT_EQ(RunQw(std::string(command) + " " + ShellQuote(path("demo.tap")) + " --block -5").status, 2)
            << command;
}

// Files that are no files of their kind fail instead of loading as an empty tape or program;
// the reader's message names the file.
TEST_F(FileCommands, WrongInputIsRefused) {
    struct TCase {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const std::string random = qw::bytesOf({0x5E, 0x00, 0x9A, 0x11, 0x2F, 0xC3, 0x01, 0x80});
    for (const TCase& c : {TCase{"one.pzx", "P", "No PZXT header: not a PZX file! ("},
                           TCase{"other.pzx", "ABCD" + std::string("\x02\0\0\0\x01\0", 6), "not a PZX file!"},
                           TCase{"random.bas", random, "Control character 0 in line 1: not a BAS text file!"},
                           TCase{"plus3.bas", "PLUS3DOS\x1A\x01\x00", "Control character 26 in line 1"}}) {
        write(c.name, c.bytes);
        const auto r = RunQw("blocks " + ShellQuote(path(c.name)) + " 2>&1");
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

// 10000 short lines make a program no 48K Spectrum holds.
TEST_F(FileCommands, ProgramsTooBigForASpectrumAreRefused) {
    std::string text;
    for (int line = 1; line <= 9999; ++line) text += std::to_string(line) + " REM\n";
    write("big.bas", text);
    const auto r = RunQw("convert " + ShellQuote(path("big.bas")) + " " + ShellQuote(path("big.tap")) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("BASIC/variables Data too big (59994 bytes, max. 41473)!"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(path("big.tap")));
}

// Every PZX file of the samples comes back from `qw convert` byte for byte.
TEST_F(FileCommands, RealPzxFilesComeBackIdentical) {
    QW_REQUIRE_CORPUS();
    // Its information block ends in a zero byte, which the writer leaves out.
    const std::set<std::string> differ = {"pzx-archive-info-tags.pzx"};
    int files = 0;
    for (const char* folder : {"tapes/derived", "libspectrum"}) {
        for (const auto& entry : fs::directory_iterator(qw::test::corpusDir() / folder)) {
            if (entry.path().extension() != ".pzx") continue;
            const std::string name = entry.path().filename().string();
            fs::remove(path("copy.pzx"));
            ASSERT_EQ(RunQw("convert " + ShellQuote(entry.path().string()) + " " + ShellQuote(path("copy.pzx"))).status,
                      0)
                << name;
            const bool same = qw::test::readFileBytes(path("copy.pzx")) == qw::test::readFileBytes(entry.path());
            EXPECT_EQ(same, !differ.contains(name)) << name;
            ++files;
        }
    }
    EXPECT_GE(files, 7);
}

}  // namespace
