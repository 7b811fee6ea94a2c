// BAS text files: reading labels, escapes, colour groups and Var lines into a program header
// and data block, writing them back, and the messages of both directions.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "basic/tokenize.h"
#include "library/bastextfile.h"
#include "library/spectrumfile.h"
#include "library/tap.h"
#include "support/corpus.h"
#include "support/recording_ui.h"

namespace qw {
namespace {

constexpr char kPrint = '\xF5';
constexpr char kGoTo = '\xEC';
constexpr char kRem = '\xEA';

// One program line: line number, length, text and ENTER.
bytestring Line(int number, std::string_view text) {
    bytestring out;
    appendByte(out, static_cast<unsigned>(number) >> 8);
    appendByte(out, static_cast<unsigned>(number));
    appendWordLE(out, static_cast<unsigned>(text.size() + 1));
    out += text;
    out += '\r';
    return out;
}

// The hidden 5-byte form of a small integer, with its marker.
bytestring Hidden(unsigned value) { return bytesOf({14, 0, 0, value & 0xFF, value >> 8, 0}); }

struct TRead {
    bool ok = false;
    std::string error;
    bytestring program;
    bytestring variables;
    int autostart = -1;
    std::string name;
    int blocks = 0;
    std::vector<std::string> messages;
};

// Reads a BAS text and takes the program apart again.
TRead Read(std::string_view text, std::string_view name = "test") {
    TRead result;
    TSpectrumFile document;
    test::TRecordingUserInterface ui;
    result.ok = ReadBasText(name, document, text, result.error, false, &ui);
    result.messages = ui.texts();
    result.blocks = document.GetBlockCount();
    for (int i = 0; i + 1 < document.GetBlockCount(); ++i) {
        const blocktypes type = document.GetBlockType(i);
        if (type != tapeprogramheader && type != tapeprogramlineheader) continue;
        const std::string_view header = document.GetBlockData(i);
        const std::size_t prog = getWordLE(header, 15);
        const bytestring data = document.GetBlockDataString(i + 1);
        result.program = data.substr(0, prog);
        result.variables = data.substr(prog);
        result.name = std::string(header.substr(1, 10));
        const int line = getWordLE(header, 13);
        result.autostart = line < 32768 ? line : -1;
    }
    return result;
}

bytestring ProgramOf(std::string_view text) {
    const TRead read = Read(text);
    EXPECT_TRUE(read.ok) << read.error;
    return read.program;
}

// A document holding a tape program header and its data, as a TAP file gives it.
void AddProgram(TSpectrumFile& document, std::string_view name, const bytestring& program, const bytestring& variables,
                int autostart = -1) {
    bytestring header;
    appendByte(header, 0);
    std::string padded(name);
    padded.resize(10, ' ');
    header += padded;
    appendWordLE(header, static_cast<unsigned>(program.size() + variables.size()));
    appendWordLE(header, static_cast<unsigned>(autostart >= 0 ? autostart : 32768));
    appendWordLE(header, static_cast<unsigned>(program.size()));
    AddTapeRecord(document, true, header, 0, 0, -1);
    AddTapeRecord(document, true, program + variables, 255, 0, -1);
}

std::string Write(const bytestring& program, const bytestring& variables = {}, int autostart = -1) {
    TSpectrumFile document;
    AddProgram(document, "prog", program, variables, autostart);
    bytestring text;
    bool notAllSaved = false;
    EXPECT_EQ(WriteBasText(document, text, notAllSaved, nullptr, false), bs_ok);
    EXPECT_FALSE(notAllSaved);
    return text;
}

// The text of the program lines only (the last lines of the text).
std::vector<std::string> ProgramLinesOf(const bytestring& program) { return BasProgramLines(program); }

// ---------------------------------------------------------------------------------------------
// Reading

TEST(ReadBasText, LineEndingInABackslashContinuesOnTheNextLine) {
    EXPECT_EQ(ProgramOf("10 PRINT \"a\"\\\n   :PRINT 2\n"),
              Line(10, bytestring(1, kPrint) + "\"a\":" + kPrint + "2" + Hidden(2)));
    // An even number of backslashes is an escaped backslash at the line end.
    EXPECT_EQ(ProgramOf("10 PRINT \"\\\\\"\n20 PRINT\n"),
              Line(10, bytestring(1, kPrint) + "\"\\\"") + Line(20, bytestring(1, kPrint)));
}

TEST(ReadBasText, LabelsNumberTheLinesInTens) {
    EXPECT_EQ(ProgramOf("@start: PRINT 1\nGO TO @start\n"),
              Line(10, bytestring(1, kPrint) + "1" + Hidden(1)) + Line(20, bytestring(1, kGoTo) + "10" + Hidden(10)));
    // A label on a line of its own stands for the next program line; references may come
    // before the definition; an unknown reference stays as written.
    EXPECT_EQ(ProgramOf("@go: GO TO @end\n# comment\n@end\nPRINT \"@x\"\n"),
              Line(10, bytestring(1, kGoTo) + "20" + Hidden(20)) + Line(20, bytestring(1, kPrint) + "\"@x\""));
    // Until the first label definition "@" is an ordinary character.
    EXPECT_EQ(ProgramOf("GO TO @a\n@a: STOP\n"), Line(0, bytestring(1, kGoTo) + "@a") + Line(10, "\xE2"));
    // After numbered lines label mode goes on from the last number.
    EXPECT_EQ(ProgramOf("100 REM a\n@l\nGO TO @l\n"), Line(100, bytestring(1, kRem) + "a") +
                                                           Line(110, bytestring(1, kGoTo) + "110" + Hidden(110)));
}

TEST(ReadBasText, InLineNumberModeTheAtSignIsACharacter) {
    EXPECT_EQ(ProgramOf("10 PRINT \"@a\"\n"), Line(10, bytestring(1, kPrint) + "\"@a\""));
}

TEST(ReadBasText, UnnumberedLinesAreFurtherStatements) {
    EXPECT_EQ(ProgramOf("REM a\n10 PRINT\nPRINT\n"),
              Line(0, bytestring(1, kRem) + "a") + Line(10, bytestring(1, kPrint) + ":" + kPrint));
}

TEST(ReadBasText, HeaderAndDataAsATapeHoldsThem) {
    TSpectrumFile document;
    std::string error;
    ASSERT_TRUE(ReadBasText("averylongname.bas", document, "auto 20\n10 CLS\n20 STOP\n", error, false));
    ASSERT_EQ(document.GetBlockCount(), 4);
    EXPECT_EQ(document.GetBlockType(0), commonfiletypeinfo);
    EXPECT_EQ(document.GetBlockType(1), commonfileinfo);
    EXPECT_EQ(document.GetBlockType(2), tapeprogramlineheader);
    EXPECT_EQ(document.GetBlockType(3), standardblock);
    const bytestring program = Line(10, "\xFB") + Line(20, "\xE2");
    EXPECT_EQ(document.GetBlockDataString(2), bytesOf({0}) + "averylongn" + bytesOf({12, 0, 20, 0, 12, 0}));
    EXPECT_EQ(document.GetBlockDataString(3), program);

    const TRead plain = Read("10 CLS\n", "ab");
    EXPECT_EQ(plain.name, "ab        ");
    EXPECT_EQ(plain.autostart, -1);
    EXPECT_EQ(Read("auto\n10 CLS\n").autostart, 0);
    EXPECT_EQ(Read("@a\nCLS\n@b: STOP\nAUTO @b\n").autostart, 20);
}

TEST(ReadBasText, EmptyTextAddsOnlyTheFileInformation) {
    const TRead read = Read("# nothing\n\ncheck 1234\n");
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.blocks, 2);
}

TEST(LoadBasText, NamesTheProgramAfterTheFileWithoutItsFolder) {
    TSpectrumFile document;
    TLoadOptions options;
    options.fileName = "/some/folder/game.bas";
    ASSERT_EQ(LoadBasText(document, "10 CLS\n", options), bs_ok);
    EXPECT_EQ(document.GetBlockData(2).substr(1, 10), "game.bas  ");
    options.fileName = "C:\\folder\\x.bas";
    TSpectrumFile other;
    ASSERT_EQ(LoadBasText(other, "10 CLS\n", options), bs_ok);
    EXPECT_EQ(other.GetBlockData(2).substr(1, 10), "x.bas     ");
    TSpectrumFile failed;
    EXPECT_EQ(LoadBasText(failed, "65536 CLS\n", options), bs_readfailed);
    EXPECT_EQ(failed.GetBlockCount(), 0);
}

struct TEscapeCase {
    const char* text;   // inside the quotes of a PRINT
    bytestring bytes;   // what the string holds
};

class EscapeTest : public testing::TestWithParam<TEscapeCase> {};

TEST_P(EscapeTest, GivesTheByte) {
    const bytestring program = ProgramOf(std::string("10 PRINT \"") + GetParam().text + "\"\n");
    EXPECT_EQ(program, Line(10, bytestring(1, kPrint) + "\"" + GetParam().bytes + "\"")) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    ReadBasText, EscapeTest,
    testing::Values(TEscapeCase{"\\  \\::\\ '\\.:", bytesOf({128, 143, 129, 141})},
                    TEscapeCase{"\\a\\U\\s", bytesOf({144, 164, 162})}, TEscapeCase{"\\*\\`", bytesOf({127, 96})},
                    TEscapeCase{"\\@\\\\\\x", "@\\x"}, TEscapeCase{"\\#065\\#0x41\\#0x4", "AA\x04"},
                    TEscapeCase{"\\#2551\\#300", bytesOf({255, '1', 30, '0'})}, TEscapeCase{"\\#x", "#x"},
                    TEscapeCase{"\\.x", ".x"},
                    // Escaped control bytes are kept as they are; tabs are dropped.
                    TEscapeCase{"\\#013\\#014\\#001\tz", bytesOf({13, 14, 1, 'z'})},
                    TEscapeCase{"\\{i2}", bytesOf({16, 2})},
                    TEscapeCase{"\\{I1 p 7f1b0vivnv5o1}", bytesOf({16, 1, 17, 7, 18, 1, 19, 0, 20, 1, 20, 0, 20, 5, 21, 1})},
                    TEscapeCase{"\\{a 3, 40}\\{t99}", bytesOf({22, 3, 40, 23, 99})},
                    // Incomplete items and other characters inside a group are left out.
                    TEscapeCase{"\\{a3}\\{a3,}\\{ix?i4}\\{t300}", bytesOf({16, 4})}));

TEST(ReadBasText, ControlBytesStayOutOfTheTokenizer) {
    // An AT argument that looks like a digit or a quote is copied, not read as text.
    EXPECT_EQ(ProgramOf("10 PRINT \\{a48,34}1\n"),
              Line(10, bytestring(1, kPrint) + bytesOf({22, 48, 34}) + "1" + Hidden(1)));
}

// ---------------------------------------------------------------------------------------------
// Var lines

TEST(ReadBasText, VarLinesGiveTheRecordsInFileOrder) {
    const TRead read = Read(
        "@l\n"
        "Var a: Num = -1.5\n"
        "var LONGname1: num = @l\n"
        "Var b$: Str = \"x\"\"\\#001\\a\\#034\"\n"
        "Var c: NumFOR = 1, 10, 2, @l, 3\n"
        "Var d: NumArray(2,2) = 1,2,3,4\n"
        "Var e$: StrArray(2,2) = \"ab\",\"cd\"\n"
        "CLS\n");
    ASSERT_TRUE(read.ok) << read.error;
    bytestring expected;
    std::string error;
    ASSERT_TRUE(ParseVariablesLines({"LET a = -1.5", "LET longname1 = 10", "LET b$ = \"x\"\"\x01\x90\"\"\"",
                                     "FOR c = 1 TO 10 STEP 2 IN LINE 10:3", "DIM d(2,2) = 1,2,3,4",
                                     "DIM e$(2,2) = \"ab\", \"cd\""},
                                    expected, error))
        << error;
    EXPECT_EQ(read.variables, expected);
    EXPECT_EQ(read.program, Line(10, "\xFB"));
}

TEST(BasText, VariablesRoundTrip) {
    bytestring variables;
    std::string error;
    ASSERT_TRUE(ParseVariablesLines({"LET x = 3.25", "LET total2 = -0.1", "LET s$ = \"q\"\"@\\`\x7F\x80\x90\xA3\xFF\x05\"",
                                     "FOR i = 1 TO 8 STEP 0.5 IN LINE 9999:2", "DIM n(3) = 1E20,-65535,65536",
                                     "DIM t$(2,3) = \"abc\", \"\x10\x02\"\"\""},
                                    variables, error))
        << error;
    const bytestring program = Line(0, "\xFB");
    const std::string text = Write(program, variables);
    const TRead read = Read(text);
    ASSERT_TRUE(read.ok) << read.error << "\n" << text;
    EXPECT_EQ(read.variables, variables) << text;
    EXPECT_EQ(read.program, program);
}

TEST(BasText, NumbersOfVariablesGoThroughTheirTenDigitText) {
    bytestring variables;
    std::string error;
    ASSERT_TRUE(ParseVariablesLines({"LET p = 3.14159265358979"}, variables, error));
    const std::string text = Write({}, variables);
    EXPECT_NE(text.find("Var p: Num = 3.141592653\r\n"), std::string::npos) << text;
    const TRead read = Read(text);
    bytestring expected;
    ASSERT_TRUE(ParseVariablesLines({"LET p = 3.141592653"}, expected, error));
    EXPECT_EQ(read.variables, expected);
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(WriteBasText, WritesTheCommentsAutoStartVariablesAndLines) {
    bytestring variables;
    std::string error;
    ASSERT_TRUE(ParseVariablesLines({"LET a = 1"}, variables, error));
    const std::string text = Write(Line(10, bytestring(1, kPrint) + "1" + Hidden(1)), variables, 10);
    EXPECT_EQ(text,
              "\r\n# BAS file \"prog\" created by Tarnhollow\r\n\r\nauto 10\r\n\r\n# Run-time Variables\r\n\r\n"
              "Var a: Num = 1\r\n\r\n# End Run-time Variables\r\n\r\n  10 PRINT 1\r\n");
    EXPECT_EQ(Write(Line(0, "\xFB")), "\r\n# BAS file \"prog\" created by Tarnhollow\r\n\r\n   0 CLS \r\n");
}

struct TWriteCase {
    bytestring text;     // one line's bytes
    std::string listed;  // its BAS text without the line number
};

class WriteLineTest : public testing::TestWithParam<TWriteCase> {};

TEST_P(WriteLineTest, WritesTheLine) {
    const std::vector<std::string> lines = ProgramLinesOf(Line(10, GetParam().text));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "  10" + GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    WriteBasText, WriteLineTest,
    testing::Values(
        TWriteCase{bytestring(1, kPrint) + "\"" + bytesOf({16, 2}) + "\"", " PRINT \"\\{i2}\""},
        TWriteCase{bytestring(1, kPrint) + bytesOf({20, 5, 20, 1, 20, 0, 22, 1, 2, 23, 7, 0, 17, 3}),
                   " PRINT \\{v5vivna1,2t7}\\#000\\{p3}"},
        // A code without a fitting argument is a byte escape and its argument the next byte.
        TWriteCase{bytestring(1, kPrint) + bytesOf({16, 12, 16}), " PRINT \\#016\\#012\\#016"},
        TWriteCase{bytestring(1, kRem) + bytesOf({16, 2}) + "\"" + bytesOf({17, 1}), " REM \\#016\\#002\"\\#017\\#001"},
        // A hidden number after a name and digits without one are as stored.
        TWriteCase{"a" + Hidden(5) + "=1" + bytesOf({13, 9}),
                   "a\\#014\\#000\\#000\\#005\\#000\\#000=\\#049\\#013\\#009"},
        TWriteCase{bytesOf({128, 143, 144, 162, 127, '@', '\\', 96}), "\\  \\::\\a\\s\\*\\@\\\\\\`"},
        // Tokens with and without their leading blank; THEN brings its own blank.
        TWriteCase{bytesOf({250, 'a', 199, '1', 14, 0, 0, 1, 0, 0, 203, 245, '2', 14, 0, 0, 2, 0, 0, ':', 236, '1', 14,
                            0, 0, 1, 0, 0, 163, 164}),
                   " IF a<=1 THEN PRINT 2: GO TO 1 SPECTRUM PLAY "},
        // A keyword in a string is its byte; T and U graphics in text stay graphics.
        TWriteCase{bytestring(1, kPrint) + "\"" + kPrint + bytesOf({163, 164}) + "\"", " PRINT \"\\#245\\t\\u\""}));

TEST(WriteBasText, ProgramReadsBackAsItWasWritten) {
    const bytestring program = Line(0, bytestring(1, kRem) + "\\@`") +
                               Line(5, bytestring(1, kPrint) + "\"" + bytesOf({16, 2, 20, 5, 144, 127, 13}) + "\"") +
                               Line(9999, bytestring(1, kGoTo) + "0" + Hidden(0));
    EXPECT_EQ(Read(Write(program)).program, program);
}

// A keyword inside a string or after REM is a token the reader would not make from its text:
// it is written as its byte.
TEST(WriteBasText, KeywordInAStringComesBackAsItsToken) {
    const bytestring program =
        Line(10, bytestring(1, kPrint) + "\"" + kPrint + "\"") + Line(20, bytestring(1, kRem) + kPrint + "x");
    EXPECT_EQ(ProgramLinesOf(program), (std::vector<std::string>{"  10 PRINT \"\\#245\"", "  20 REM \\#245x"}));
    EXPECT_EQ(Read(Write(program)).program, program);
}

// Every byte of a line comes back from its BAS text, readable where the reader gives it back.
TEST(WriteBasText, EveryLineComesBackByteForByte) {
    const bytestring floatOne = bytesOf({14, 0x81, 0, 0, 0, 0});  // 1 in the floating form
    const struct {
        const char* what;
        bytestring text;
        std::string listed;  // empty: only the bytes matter
    } cases[] = {
        {"blank at the start", " " + bytestring(1, kPrint) + "1" + Hidden(1), "  10\\#032 PRINT 1"},
        {"blank before a keyword", bytesOf({0xF5, '1'}) + Hidden(1) + "; " + bytesOf({0xD9}) + "2" + Hidden(2),
         "  10 PRINT 1;\\#032 INK 2"},
        {"blank between a number and its hidden number", bytesOf({0xEC, '1'}) + " " + Hidden(1) + ":",
         "  10 GO TO 1 \\#014\\#000\\#000\\#001\\#000\\#000:"},
        {"hidden number after a name", "\xF1is48" + Hidden(8) + "=1" + Hidden(1), ""},
        {"hidden number unlike its text", bytesOf({0xF5, '1'}) + Hidden(2), ""},
        {"the same value in the floating form", bytesOf({0xF5, '1'}) + floatOne, ""},
        {"digits without a hidden number", bytesOf({0xEA}) + "x:" + bytesOf({0xF5, '2', 0xFF}), ""},
        {"machine code after REM", bytesOf({0xEA, 0x3E, 14, 1, 2, 3, 4, 5, 0xC9, 0xF5, 13, 0x20}), ""},
        {"DEF FN placeholder holding a value", "\xCEh(x" + bytesOf({14, 0, 0, 0x6B, 2, 0}) + ")=x", ""},
        {"DEF FN placeholders as usual", "\xCE" "f(x" + bytesOf({14, 0, 0, 0, 0, 0}) + ")=x",
         "  10 DEF FN f(x)=x"},
        {"binary number", "\xF1" "b=\xC4" "101" + Hidden(5), "  10 LET b=BIN 101"},
        {"BIN without digits before a decimal point", "\xF1" "b=\xC4.5" + bytesOf({14, 0x80, 0, 0, 0, 0}), ""},
        {"keyword letters in a name", "\xF1to=1" + Hidden(1), ""},
    };
    for (const auto& c : cases) {
        const bytestring program = Line(10, c.text);
        const std::vector<std::string> lines = ProgramLinesOf(program);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        if (!c.listed.empty()) {
            EXPECT_EQ(lines[0], c.listed) << c.what;
        }
        EXPECT_EQ(Read(Write(program)).program, program) << c.what << "\n" << lines[0];
    }
    // A DEF FN without placeholders (made by some PC tools) comes back with them, since a
    // Spectrum needs them to call the function.
    EXPECT_EQ(Read(Write(Line(10, "\xCE" "f(x)=x"))).program, Line(10, "\xCE" "f(x" + bytesOf({14, 0, 0, 0, 0, 0}) + ")=x"));
}

// What no program line or Var line holds is written as lines of bytes, which the reader gives
// back as they were and other readers take for comments.
TEST(WriteBasText, WhatNoLineHoldsComesBackFromLinesOfItsOwn) {
    const bytestring cls = Line(10, "\xFB");
    const bytestring noEnter = bytesOf({0, 0, 3, 0, 0xEA, 0xC9, 0x3E});  // line 0: REM and code, no ENTER
    const bytestring pastTheBlock = bytesOf({0, 20, 0xFF, 0xFF, 0xEA, 0xF3, 13, 0x54});
    const bytestring unreadable = bytesOf({0xCD, 0x52, 0, 0x3B});  // a character array cut short
    // A value whose number text reads as no number a Spectrum holds: a = 1.469367939E-39.
    const bytestring tiny = bytesOf({0x61, 0, 0, 0, 0, 1});
    const struct {
        const char* what;
        bytestring program;
        bytestring variables;
        std::vector<std::string> lines;  // the program's lines, from the first one on
    } cases[] = {
        {"a last line that runs past the block", cls + pastTheBlock, {},
         {"  10 CLS ", "#qw program-bytes 00 14 FF FF EA F3 0D 54"}},
        {"one to three bytes after the last line", cls + bytesOf({0, 10, 0}), {},
         {"  10 CLS ", "#qw program-bytes 00 0A 00"}},
        {"a line without its ENTER", noEnter + cls, {}, {"   0 REM \\#201>", "#qw no-enter", "  10 CLS "}},
        {"the last line without its ENTER", cls + bytesOf({0, 20, 1, 0, 0xE2}), {},
         {"  10 CLS ", "  20 STOP ", "#qw no-enter"}},
        {"a line of length 0", cls + bytesOf({0, 20, 0, 0}), {}, {"  10 CLS ", "  20", "#qw no-enter"}},
        {"a line number above 9999", cls + Line(54791, "\x7F BH"), {}, {"  10 CLS ", "54791\\* BH"}},
        {"line 0 running into unreadable variables", bytesOf({0, 0, 0xFF, 0xFF, 0xE7, '1', 13}), unreadable,
         {"#qw program-bytes 00 00 FF FF E7 31 0D"}},
        {"the end marker and what follows it", cls, bytesOf({0x61, 0, 0, 1, 0, 0, 0x80, 0xAA}), {"  10 CLS "}},
        {"a value whose number text reads as no number", cls, tiny + bytesOf({0x62, 0, 0, 2, 0, 0}), {"  10 CLS "}},
    };
    for (const auto& c : cases) {
        const std::string text = Write(c.program, c.variables);
        const std::string tail = text.substr(text.find("\r\n\r\n", text.rfind("# ")) + 4);
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < tail.size(); at = tail.find("\r\n", at) + 2) lines.push_back(tail.substr(at, tail.find("\r\n", at) - at));
        EXPECT_EQ(lines, c.lines) << c.what << "\n" << text;
        const TRead read = Read(text);
        ASSERT_TRUE(read.ok) << c.what << ": " << read.error;
        EXPECT_EQ(read.program, c.program) << c.what;
        EXPECT_EQ(read.variables, c.variables) << c.what;
    }
    EXPECT_NE(Write(bytesOf({0, 0, 0xFF, 0xFF}), unreadable).find("# Run-time Variables\r\n\r\n"
                                                                    "#qw variables-bytes CD 52 00 3B\r\n"),
              std::string::npos);
    EXPECT_NE(Write(cls, bytesOf({0x61, 0, 0, 1, 0, 0, 0x80, 0xAA})).find("Var a: Num = 1\r\n"
                                                                           "#qw variables-bytes 80 AA\r\n"),
              std::string::npos);
    const std::string tinyText = Write(cls, bytesOf({0x62, 0, 0, 2, 0, 0}) + tiny);
    EXPECT_NE(tinyText.find("Var b: Num = 2\r\n#qw variables-bytes 61 00 00 00 00 01\r\n"), std::string::npos)
        << tinyText;
}

// The reader's side of those lines: bytes where they stand, "no-enter" for the line above
// it, "#qw" with any other word a comment.
TEST(ReadBasText, LinesOfBytesStandWhereTheyAre) {
    const struct {
        const char* text;
        bytestring program;
        bytestring variables;
    } cases[] = {
        {"#qw program-bytes 00 05 00 00\n10 CLS\n#QW Program-Bytes 01:02,03\n", bytesOf({0, 5, 0, 0}) + Line(10, "\xFB") + bytesOf({1, 2, 3})},
        {"10 CLS\n#qw program-bytes 00 14\nSTOP\n", Line(10, "\xFB:\xE2") + bytesOf({0, 20})},
        {"10 CLS\n#qw no-enter\n20 STOP\n", bytesOf({0, 10, 1, 0, 0xFB}) + Line(20, "\xE2")},
        {"10 CLS\n#qw no-enter\nSTOP\n", bytesOf({0, 10, 3, 0, 0xFB, ':', 0xE2})},
        {"#qw no-enter\n#qw program-bytes 00\n#qw no-enter\n", bytesOf({0})},
        {"#qw variables-bytes 80\nVar a: Num = 1\n#qw variables-bytes 80\n", {}, bytesOf({0x80, 0x61, 0, 0, 1, 0, 0, 0x80})},
        {"10 CLS\n#qw bytes 00 11\n# qw program-bytes 22\n#qwprogram-bytes 33\n", Line(10, "\xFB")},
    };
    for (const auto& c : cases) {
        const TRead read = Read(c.text);
        ASSERT_TRUE(read.ok) << c.text << ": " << read.error;
        EXPECT_EQ(read.program, c.program) << c.text;
        EXPECT_EQ(read.variables, c.variables) << c.text;
        EXPECT_TRUE(read.messages.empty()) << c.text;
    }
}

struct TWriteFailureCase {
    const char* name;
    std::uint8_t code;
    const char* message;
};

class WriteFailureTest : public testing::TestWithParam<TWriteFailureCase> {};

TEST_P(WriteFailureTest, GivesTheCodeAndMessage) {
    const std::string name = GetParam().name;
    TSpectrumFile document;
    const bytestring program = Line(10, "\xFB");
    if (name == "second program") {
        AddProgram(document, "a", program, {});
        AddProgram(document, "b", program, {});
    } else if (name == "body without header") {
        document.AddBlock(standardblock, "x", 1, -1);
    } else if (name == "missing body") {
        AddProgram(document, "a", program, {});
        document.DeleteBlock(1);
    } else if (name == "length mismatch") {
        AddProgram(document, "a", program, {});
        document.SetBlockData(1, program + "x");
    } else if (name == "wrong header size") {
        AddProgram(document, "a", program, {});
        document.SetBlockDataPointer(0, document.GetBlockDataString(0) + "x");
    }
    bytestring text = "unchanged";
    bool notAllSaved = false;
    test::TRecordingUserInterface ui;
    EXPECT_EQ(WriteBasText(document, text, notAllSaved, &ui, true), GetParam().code);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(BasErrorMessage(GetParam().code), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    WriteBasText, WriteFailureTest,
    testing::Values(TWriteFailureCase{"second program", bs_toomanyprograms, "Too many Basic programs (max. 1 allowed)!"},
                    TWriteFailureCase{"body without header", bs_bodieswithoutheaders, "There are bodies without headers!"},
                    TWriteFailureCase{"missing body", bs_missingbody, "Missing Basic body!"},
                    TWriteFailureCase{"length mismatch", bs_headermismatch, "Basic header mismatch!"},
                    TWriteFailureCase{"wrong header size", bs_wrongheadersize, "Wrong header size!"}));

TEST(BasErrorMessage, SharesTheTableWithTheBasinReaders) {
    EXPECT_EQ(BasErrorMessage(br_unexpectedend), "Unexpected end of file!");
    EXPECT_EQ(BasErrorMessage(br_missingarray), "Missing array indicator in header!");
    EXPECT_EQ(BasErrorMessage(bs_internalerror), "Internal error!");
    EXPECT_EQ(BasErrorMessage(bs_programtoobig), "Basic program too big!");
    EXPECT_EQ(BasErrorMessage(0), "");
    EXPECT_EQ(BasErrorMessage(11), "");
}

TEST(WriteBasText, OtherBlocksAreSkippedAndReported) {
    TSpectrumFile document;
    document.AddFileKindBlocks(luntertapefile, "", true, 0);
    document.AddRamPage(0, bytestring(16384, '\0'));
    AddProgram(document, "a", Line(10, "\xFB"), {});
    bytestring text;
    bool notAllSaved = false;
    EXPECT_EQ(WriteBasText(document, text, notAllSaved, nullptr, true), bs_ok);
    EXPECT_TRUE(notAllSaved);
    EXPECT_TRUE(text.ends_with("  10 CLS \r\n"));
}

TEST(ProgramToBasText, GivesWhatSavingThatProgramWrites) {
    TSpectrumFile document;
    bytestring variables;
    std::string error;
    ASSERT_TRUE(ParseVariablesLines({"LET a = 1"}, variables, error));
    AddProgram(document, "one", Line(10, "\xFB"), variables, 10);
    AddProgram(document, "two", Line(20, "\xE2"), {});
    document.SplitDataBlocks(false);

    TSpectrumFile alone;
    AddProgram(alone, "one", Line(10, "\xFB"), variables, 10);
    bytestring expected;
    bool notAllSaved = false;
    ASSERT_EQ(WriteBasText(alone, expected, notAllSaved, nullptr, false), bs_ok);

    test::TRecordingUserInterface ui;
    for (int index : {0, 1, 2}) {
        bytestring text;
        ASSERT_TRUE(ProgramToBasText(document, index, text, ui)) << index;
        EXPECT_EQ(text, expected) << index;
    }
    bytestring text;
    ASSERT_TRUE(ProgramToBasText(document, 3, text, ui));
    EXPECT_TRUE(text.ends_with("  20 STOP \r\n"));
    EXPECT_TRUE(ui.messages.empty());
}

// ---------------------------------------------------------------------------------------------
// Reader messages

struct TMessageCase {
    const char* text;
    std::string message;
};

class ReadMessageTest : public testing::TestWithParam<TMessageCase> {};

TEST_P(ReadMessageTest, StopsWithTheMessage) {
    TSpectrumFile document;
    std::string error;
    test::TRecordingUserInterface ui;
    EXPECT_FALSE(ReadBasText("x", document, GetParam().text, error, true, &ui));
    EXPECT_EQ(error, GetParam().message);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, GetParam().message);
    EXPECT_EQ(document.GetBlockCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ReadBasText, ReadMessageTest,
    testing::Values(
        TMessageCase{"@a\nCLS\n10 CLS\n", "Labels and line numbers cannot be used together!"},
        TMessageCase{"@a\nauto @b\n", "No reference for label found (@b)!"},
        TMessageCase{"auto @\nCLS\n", "No reference for label found (@)!"},
        TMessageCase{"@a\nVar x: Num = @nope\n", "No reference for label found (@nope)!"},
        TMessageCase{"@a\nCLS\n@a\nCLS\n", "Duplicate label (a)!"},
        TMessageCase{"9990 CLS\n@a: CLS\n@b: CLS\n", "Line number too big (10000)!"},
        TMessageCase{"@: CLS\n", "Missing label after label indicator (@)!"},
        TMessageCase{"65536 CLS\n", "Invalid line number (65536)!"},
        TMessageCase{"auto 65536\n10 CLS\n", "Invalid line number (65536)!"},
        TMessageCase{"10 CLS\n#qw program-bytes 00 0A 0\n", "Invalid bytes line (#qw program-bytes 00 0A 0)!"},
        TMessageCase{"#QW Variables-Bytes 80 x\n", "Invalid bytes line (#QW Variables-Bytes 80 x)!"},
        TMessageCase{"10 PRINT \"\\{i2\"\n", "Missing } after color attributes!"},
        TMessageCase{"10 PRINT 1E99\n", "Error generating BASIC block!"},
        TMessageCase{"Var a Num = 1\n", "Invalid variable definition (Var a Num = 1)!"},
        TMessageCase{"Var a: Integer = 1\n", "Invalid variable definition (Var a: Integer = 1)!"},
        TMessageCase{"Var a: Num 1\n", "Missing equal sign after variable type!"},
        TMessageCase{"Var a: Num = x\n", "Number expected!"},
        TMessageCase{"Var a$: Str = \"x\n", "Missing \" after string expression!"},
        TMessageCase{"Var a: NumArray(2) = 1\n", "Missing comma after number!"},
        TMessageCase{"Var a$: StrArray(3) = \"ab\"\n", "Missing comma after string!"},
        TMessageCase{"Var a: NumFOR = 1, 2, 3, 70000, 1\n", "Error in FOR variable!"}));

// Programs made elsewhere repeat line 0, have lines out of order or above 9999 (which a
// Spectrum takes from no keyboard); their lines are kept in the order of the text, and the
// first line of each kind is reported.
TEST(ReadBasText, LineNumbersOutOfOrderAreKeptWithAWarning) {
    struct Case {
        const char* text;
        bytestring program;
        std::vector<std::string> warnings;
        int autostart = -1;
    };
    const std::vector<Case> cases = {
        {"20 CLS\n20 STOP\n10 CLS\n", Line(20, "\xFB") + Line(20, "\xE2") + Line(10, "\xFB"),
         {"Line number must be greater than 20 (20)!"}},
        {"CLS\n0 STOP\n", Line(0, "\xFB") + Line(0, "\xE2"), {"Line number must be greater than 0 (0)!"}},
        {"0 CLS\n54791 STOP\n65535 CLS\n", Line(0, "\xFB") + Line(54791, "\xE2") + Line(65535, "\xFB"),
         {"Invalid line number (54791)!"}},
        {"auto 12000\n0 CLS\n0 STOP\n", Line(0, "\xFB") + Line(0, "\xE2"),
         {"Line number must be greater than 0 (0)!", "Invalid line number (12000)!"}, 12000},
    };
    for (const Case& c : cases) {
        const TRead read = Read(c.text);
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.program, c.program) << c.text;
        EXPECT_EQ(read.messages, c.warnings) << c.text;
        EXPECT_EQ(read.autostart, c.autostart) << c.text;
    }
}

TEST(ReadBasText, LabelModeLinesStayBelow10000) {
    std::string text = "@a: CLS\n";
    for (int k = 0; k < 998; ++k) text += "CLS\n";
    EXPECT_TRUE(Read(text).ok);  // up to line 9990
    EXPECT_EQ(Read(text + "CLS\n").error, "Line number too big (10000)!");
}

TEST(ReadBasText, LineTokenizerMessagesComeFirst) {
    TSpectrumFile document;
    std::string error;
    test::TRecordingUserInterface ui;
    EXPECT_FALSE(ReadBasText("x", document, "10 PRINT 1E99\n", error, true, &ui));
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Number 1E99 in line 10 could not be converted into ZX-Spectrum format!",
                                                    "Error generating BASIC block!"}));
    ui.messages.clear();
    EXPECT_FALSE(ReadBasText("x", document, "10 REM " + std::string(48200, 'a') + "\n", error, false, &ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Line 10 uses 48202 bytes. Max. 48152 bytes allowed!"});
    EXPECT_EQ(error, "Error generating BASIC block!");
}

// Program and variables together fit a 48K Spectrum: 41473 bytes at most.
TEST(ReadBasText, ProgramAndVariablesMustFitA48KSpectrum) {
    // "10 REM" is 6 bytes, a string variable 3 bytes and its characters.
    const auto text = [](int characters) {
        return "Var a$: Str = \"" + std::string(static_cast<std::size_t>(characters), 'x') + "\"\n10 REM\n";
    };
    EXPECT_EQ(kMaxProgramBytes48K, 41473);
    const TRead fits = Read(text(41473 - 9));
    ASSERT_TRUE(fits.ok) << fits.error;
    EXPECT_EQ(fits.program.size() + fits.variables.size(), 41473u);
    EXPECT_EQ(Read(text(41473 - 8)).error, "BASIC/variables Data too big (41474 bytes, max. 41473)!");
    EXPECT_EQ(Read(text(65000)).error, "BASIC/variables Data too big (65009 bytes, max. 41473)!");
}

// A BAS text writes control codes as escapes: a NUL or another control byte in the file means
// it is no text (random bytes, a +3DOS file). The message names the first line with one.
TEST(ReadBasText, ControlCharactersMeanNoText) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {std::string("10 PRINT 1\n20 PRINT \"\0\"\n", 24), "Control character 0 in line 2: not a BAS text file!"},
        {"10 CLS\r\n\r\n30 PRINT \"\x01\"\r\n", "Control character 1 in line 3: not a BAS text file!"},
        {"10 CLS\r20 CLS\r\x1A", "Control character 26 in line 3: not a BAS text file!"},
        {std::string("PLUS3DOS\x1A\x01\x00", 11), "Control character 26 in line 1: not a BAS text file!"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.text).error, c.error);
    // Tabs and every kind of line end are text.
    EXPECT_TRUE(Read("10\tPRINT 1\r\n20 PRINT 2\r30 PRINT 3\n").ok);
}

// ---------------------------------------------------------------------------------------------
// Tokenizing source lines

TEST(BasLinesToProgram, TokenizesNumberedLinesAndStatements) {
    test::TRecordingUserInterface ui;
    bytestring program;
    ASSERT_TRUE(BasLinesToProgram({"10 BORDER 0: PAPER 0", "PRINT 1", "", bytestring("1 REM \x13\x01x\x13") + '\0', "20 DEF FN f(x)=x"},
                                  tm_48k, program, ui));
    EXPECT_EQ(program, Line(10, "\xE7" "0" + Hidden(0) + ":\xDA" "0" + Hidden(0) + ":" + kPrint + "1" + Hidden(1)) +
                           Line(1, bytesOf({0xEA, 19, 1, 'x', 19, 0})) +
                           Line(20, "\xCE" "f(x" + bytesOf({14, 0, 0, 0, 0, 0}) + ")=x"));
    EXPECT_FALSE(BasLinesToProgram({"PRINT"}, tm_48k, program, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Line number (-1) must be between 0 and 65535!"});
}

// ---------------------------------------------------------------------------------------------
// Real files

// The programs whose bytes a BAS text does not give back: the reader adds the DEF FN
// placeholders a Spectrum needs.
const std::set<std::string> kNotRoundTripping = {
    "basic-text/xor01.tap",  // DEF FN without placeholders: they are added
};

TEST(BasTextCorpus, TapeProgramsComeBackFromTheirBasText) {
    QW_REQUIRE_CORPUS();
    int programs = 0;
    for (const char* folder : {"basic-text", "tapes"}) {
        for (const auto& entry : std::filesystem::directory_iterator(test::corpusDir() / folder)) {
            std::string extension = entry.path().extension().string();
            for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (extension != ".tap") continue;
            const std::string name = entry.path().filename().string();
            TSpectrumFile document;
            ASSERT_EQ(LoadTap(document, test::readFileBytes(entry.path()), TLoadOptions{}), tr_ok) << name;
            document.SplitDataBlocks(true);
            bool same = true;
            for (int i = 0; i < document.GetBlockCount(); ++i) {
                const blocktypes type = document.GetBlockType(i);
                if (type != tapeprogramheader && type != tapeprogramlineheader) continue;
                int prog = 0, vars = 0;
                ASSERT_TRUE(document.ReadProgramLengths(i, prog, vars));
                const bytestring data = document.GetMergedData(i + 1);
                if (data.size() != static_cast<std::size_t>(prog + vars)) continue;
                test::TRecordingUserInterface ui;
                bytestring text;
                ASSERT_TRUE(ProgramToBasText(document, i, text, ui)) << name;
                const TRead read = Read(text);
                same = same && read.ok && read.program == data.substr(0, prog) && read.variables == data.substr(prog);
                ++programs;
            }
            EXPECT_EQ(same, !kNotRoundTripping.contains(std::string(folder) + "/" + name)) << folder << "/" << name;
        }
    }
    EXPECT_GT(programs, 60);
}

// The zmakebas listings of the corpus: each is read; the result is compared with the tape
// zmakebas made from it. zmakebas drops blanks outside strings, numbers label-mode files from
// their first line on and stores placeholders and hidden numbers otherwise, so only some agree.
TEST(BasTextCorpus, ZmakebasListings) {
    QW_REQUIRE_CORPUS();
    const std::set<std::string> same = {
        "csscgc-10dBathDesign", "csscgc-AvoidSanta",      "csscgc-AvoidTrees",       "csscgc-CSSCGC5022_v001",
        "csscgc-TheAdventure4011", "csscgc-findbook3",    "csscgc-findeasterbunny2021", "csscgc-findsanta2021",
        "guordel-loader",       "guordel-turboloader",    "httpd-hello",             "snow-loader",
        "z80test-loader",       "zexall2-loader"};
    for (const auto& entry : std::filesystem::directory_iterator(test::corpusDir() / "basic-text")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".bas" && extension != ".basic") continue;
        const std::string stem = entry.path().stem().string();
        const TRead read = Read(test::readFileBytes(entry.path()));
        ASSERT_TRUE(read.ok) << stem << ": " << read.error;
        TSpectrumFile tape;
        ASSERT_EQ(LoadTap(tape, test::readFileBytes(entry.path().parent_path() / (stem + ".tap")), TLoadOptions{}), tr_ok);
        const int header = tape.FindBlockOfType(0, tapeprogramheader);
        ASSERT_GE(header, 0) << stem;
        EXPECT_EQ(read.program == tape.GetBlockDataString(header + 1), same.contains(stem)) << stem;
    }
}

// Listings that zmakebas refused: the BASin exports among them are this format.
TEST(BasTextCorpus, BasinExportsAreRead) {
    QW_REQUIRE_CORPUS();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"beep-game.bas", ""},
        {"beep-loader.bas", ""},
        {"guordel.bas", ""},
        {"neeson-ZX_Aceyducey.bas", ""},
        {"neeson-ZX_Bombsaway.bas", ""},
        {"wstars-rainbow_hello.bas", ""},
        {"wstars-w-stars.bas", ""},
        {"zxmas-main.bas", ""},
        // Lines out of order and repeated line 0 are kept, with a warning.
        {"crazy-main-src.bas", ""},
        {"zxtests-btime.bas", ""},
    };
    for (const auto& [file, error] : cases) {
        const TRead read = Read(test::readFileBytes(test::corpusDir() / "basic-text" / "rejected" / file));
        EXPECT_EQ(read.error, error) << file;
    }
    const TRead rainbow = Read(test::readFileBytes(test::corpusDir() / "basic-text/rejected/wstars-rainbow_hello.bas"));
    bytestring expected;
    std::string error;
    ASSERT_TRUE(ParseVariablesLines({"LET c = 2", "LET l = 16", "LET x = 8", "LET dx = 16",
                                     "FOR f = 70 TO 67 STEP 4 IN LINE 175:3", "FOR a = 37 TO 36 STEP 1 IN LINE 20:2",
                                     "LET a$ = \" F O R E V E R !\""},
                                    expected, error));
    EXPECT_EQ(rainbow.variables, expected);
    EXPECT_EQ(rainbow.autostart, 8224);
}

}  // namespace
}  // namespace qw
