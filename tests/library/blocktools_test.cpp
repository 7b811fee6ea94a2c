// The block tools on a document: the byte editor's bytes written back into blocks (with the
// tape checksum it shows), and new files composed from bytes, each as a reader would make it.
#include "library/blocktools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include <string>
#include <vector>

#include "basic/bastext.h"
#include "library/blocklist.h"
#include "library/dispatch.h"
#include "library/spectrumfile.h"
#include "library/tap.h"
#include "support/corpus.h"
#include "support/recording_ui.h"
#include "support/tape_fixtures.h"
#include "support/temp_folder.h"
#include "support/tools.h"

namespace qw {
namespace {

using test::TapeHeader;
using test::TapRecord;

// A tape loaded as the block list loads it (file information blocks removed).
void LoadTape(TSpectrumFile& document, const bytestring& tap) {
    test::TRecordingUserInterface ui;
    ASSERT_NE(LoadContainerDocument(document, tap, "t.tap", ui), invalidfile);
    document.DeleteBlocksOfTypes({commonfiletypeinfo, commonfileinfo});
}

// The document saved as `fileName` and read back as the block list reads it, without the file
// information and version blocks.
void Reload(const TSpectrumFile& document, const std::string& fileName, TSpectrumFile& reloaded) {
    test::TRecordingUserInterface ui;
    bytestring bytes;
    bool notAllSaved = false;
    ASSERT_TRUE(SaveToBytes(document, fileName, bytes, notAllSaved, ui));
    ASSERT_NE(LoadContainerDocument(reloaded, bytes, fileName, ui), invalidfile);
    reloaded.DeleteBlocksOfTypes({commonfiletypeinfo, commonfileinfo, commonversioninfo});
}

// Type, descriptions, length and data of every block: what a reader decides.
std::vector<std::string> Shape(const TSpectrumFile& document) {
    std::vector<std::string> shape;
    for (int i = 0; i < document.GetBlockCount(); ++i)
        shape.push_back(std::string(BlockTypeName(document.GetBlockType(i))) + " | " + document.GetDescription1(i) +
                        " | " + document.GetDescription2(i) + " | " + std::to_string(document.GetBlockLength(i)) +
                        " | " + document.GetBlockNumberText(i) + " | " + document.GetCrcText(i));
    return shape;
}

bytestring Program(int lines) {
    bytestring program;
    for (int n = 1; n <= lines; ++n) {
        appendByte(program, 0);
        appendByte(program, static_cast<unsigned>(n * 10));
        appendWordLE(program, 2);
        appendByte(program, 0xFD);  // CLEAR
        appendByte(program, 0x0D);
    }
    return program;
}

// ---- The checksum the byte editor shows ----

TEST(RecordChecksum, IsTheXorOfTheWholeRecord) {
    TSpectrumFile document;
    const bytestring program = Program(2);
    const bytestring variables = bytesOf({0x61, 0, 0, 5, 0, 0, 0x80});
    LoadTape(document, TapRecord(0, TapeHeader(0, "p", 19, 32768, 12)) + TapRecord(255, program + variables) +
                           TapRecord(0x42, "abc") + TapRecord(255, "xyz", 0x11));
    ASSERT_EQ(document.GetBlockType(1), programblock);
    ASSERT_EQ(document.GetBlockType(2), varsblock);
    // The program and its variables are one record: its checksum covers both.
    auto checksum = RecordChecksum(document, 1, program);
    ASSERT_TRUE(checksum);
    EXPECT_EQ(checksum->flag, 255);
    EXPECT_EQ(checksum->checksum, TapeChecksum(255, program + variables));
    EXPECT_EQ(checksum->stored, -1);
    checksum = RecordChecksum(document, 2, "\x01");
    EXPECT_EQ(checksum->checksum, TapeChecksum(255, program + "\x01"));
    checksum = RecordChecksum(document, 0, document.GetBlockData(0));
    EXPECT_EQ(checksum->flag, 0);
    EXPECT_EQ(checksum->checksum, TapeChecksum(0, document.GetBlockData(0)));
    checksum = RecordChecksum(document, 3, "abd");
    EXPECT_EQ(checksum->flag, 0x42);
    EXPECT_EQ(checksum->checksum, TapeChecksum(0x42, "abd"));
    // A broken block keeps its wrong checksum.
    ASSERT_EQ(document.GetBlockType(4), brokenblock);
    checksum = RecordChecksum(document, 4, "xyz");
    EXPECT_EQ(checksum->stored, 0x11);
    EXPECT_EQ(checksum->checksum, TapeChecksum(255, "xyz"));

    document.AddInfoBlockWithPause(tzxpauseblock, {100}, -1);
    EXPECT_FALSE(RecordChecksum(document, 5, ""));
}

// ---- Bytes written back ----

TEST(StoreBlockBytes, HeadersBecomeWhatTheirBytesSay) {
    struct Case {
        bytestring bytes;
        const char* type;
        const char* description1;
        const char* description2;
    };
    const Case cases[] = {
        {TapeHeader(3, "renamed", 3, 40000, 32768), "tapebyteheader", "BYTES \"renamed\" CODE 40000,3", ""},
        {TapeHeader(3, "pic", 6912, 16384, 0), "tapescreensheader", "BYTES \"pic\" SCREEN$", ""},
        {TapeHeader(0, "prog", 3, 10, 3), "tapeprogramlineheader", "PROGR \"prog\" LINE 10", "Prog:3;  Vars:0"},
        {TapeHeader(2, "text", 3, 0xC300, 0), "tapealphaheader", "DATA$ \"text\"", "c$();  Len:3"},
        {TapeHeader(9, "odd", 3, 1, 2), "tapecustomheader", "CUSTOM HEADER \"odd\"",
         "Type:9;  Len:3;  Param1:1;  Param2:2"},
        {TapeHeader(3, "code", 3, 40000, 32768).substr(0, 16), "customblock", "  Custom data", "Flag:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description1);
        TSpectrumFile document;
        LoadTape(document, TapRecord(0, TapeHeader(3, "code", 3, 40000, 32768)) + TapRecord(255, "abc"));
        document.SetPauseText(0, "500");
        test::TRecordingUserInterface ui;
        ASSERT_TRUE(StoreBlockBytes(document, 0, c.bytes, false, ui));
        EXPECT_EQ(BlockTypeName(document.GetBlockType(0)), std::string(c.type));
        EXPECT_EQ(document.GetDescription1(0), c.description1);
        EXPECT_EQ(document.GetDescription2(0), c.description2);
        EXPECT_EQ(document.GetBlockData(0), c.bytes);
        EXPECT_EQ(document.GetPauseText(0), "500");
        EXPECT_EQ(document.GetBlockNumber(0), 1);
        // As the file reads back.
        TSpectrumFile reloaded;
        Reload(document, "t.tap", reloaded);
        EXPECT_EQ(Shape(reloaded), Shape(document));
    }
}

TEST(StoreBlockBytes, HeadersFollowTheirDataAndRefuseWhatTheyCannotAnnounce) {
    TSpectrumFile document;
    LoadTape(document, TapRecord(0, TapeHeader(3, "code", 3, 40000, 32768)) + TapRecord(255, "abc") +
                           TapRecord(0, TapeHeader(0, "prog", 6, 32768, 6)) + TapRecord(255, Program(1)));
    test::TRecordingUserInterface ui;
    ASSERT_TRUE(StoreBlockBytes(document, 1, "abcdef", false, ui));
    EXPECT_EQ(document.GetDescription1(0), "BYTES \"code\" CODE 40000,6");
    EXPECT_EQ(getWordLE(document.GetBlockData(0), 11), 6u);
    ASSERT_EQ(document.GetBlockType(3), programblock);
    ASSERT_TRUE(StoreBlockBytes(document, 3, Program(3), false, ui));
    EXPECT_EQ(document.GetDescription2(2), "Prog:18;  Vars:0");

    // A program header made a custom header: its program is standard data again.
    ASSERT_TRUE(StoreBlockBytes(document, 2, TapeHeader(9, "prog", 18, 32768, 18), false, ui));
    EXPECT_EQ(document.GetBlockType(3), standardblock);
    EXPECT_EQ(document.GetDescription1(3), "  Standard data");
    blocktypes type = noblock;
    std::string params;
    EXPECT_TRUE(document.GetBlockParams(3, type, params));

    EXPECT_FALSE(StoreBlockBytes(document, 1, bytestring(65536, 'x'), false, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"The header before this block announces at most 65535 bytes, not 65536"});
    EXPECT_EQ(document.GetBlockLength(1), 6);
}

TEST(StoreBlockBytes, BrokenBlocksKeepTheirChecksumUnlessItIsCorrected) {
    TSpectrumFile document;
    LoadTape(document, TapRecord(255, "xyz", 0x11) + TapRecord(7, "abc", 0x22));
    test::TRecordingUserInterface ui;
    ASSERT_TRUE(StoreBlockBytes(document, 0, "xyzw", false, ui));
    EXPECT_EQ(document.GetBlockType(0), brokenblock);
    EXPECT_EQ(document.GetDescription2(0), "Parity:17");
    ASSERT_TRUE(StoreBlockBytes(document, 0, "xyzw", true, ui));
    EXPECT_EQ(document.GetBlockType(0), standardblock);
    ASSERT_TRUE(StoreBlockBytes(document, 1, "abc", true, ui));
    EXPECT_EQ(document.GetBlockType(1), customblock);
    EXPECT_EQ(document.GetDescription2(1), "Flag:7");
}

TEST(StoreBlockBytes, DiskHeadersAndInfoBlocksAreNotEdited) {
    TSpectrumFile document;
    document.AddFormattedBlock(dskbyteheader, {"CODE.BIN", 32768, 3, "..."}, bytestring(140, '\0'), 140, -1);
    document.AddInfoBlock(tzxtextblock, {"hello"});
    document.AddBlock(rampage5block, bytestring(16384, '\0'), 16384, -1);
    EXPECT_FALSE(CanEditBlockBytes(document, 0));
    EXPECT_FALSE(CanEditBlockBytes(document, 1));
    EXPECT_TRUE(CanEditBlockBytes(document, 2));
    EXPECT_FALSE(CanEditBlockBytes(document, 3));
    test::TRecordingUserInterface ui;
    EXPECT_FALSE(StoreBlockBytes(document, 0, "x", false, ui));
    EXPECT_EQ(document.GetBlockLength(0), 140);
}

// ---- Composing ----

TEST(ArrayVariables, AreTheArraysOfAVariablesArea) {
    bytestring program;
    bytestring variables;
    int autostart = -1;
    std::string error;
    test::TRecordingUserInterface ui;
    ASSERT_TRUE(BasTextToProgram("10 REM\r\nVar n: Num = 1\r\nVar a: NumArray(2) = 1, 2\r\nVar s$: Str = \"hi\"\r\n"
                                 "Var b$: StrArray(2, 3) = \"abcdef\"\r\n",
                                 program, variables, autostart, error, ui))
        << error;
    const std::vector<TArrayVariable> arrays = ArrayVariables(variables);
    ASSERT_EQ(arrays.size(), 2u);
    EXPECT_EQ(arrays[0].letter, 'a');
    EXPECT_FALSE(arrays[0].characters);
    // One dimension of 2, then two 5-byte numbers.
    EXPECT_EQ(arrays[0].data.size(), 1u + 2 + 10);
    EXPECT_EQ(arrays[0].data.substr(0, 3), bytesOf({1, 2, 0}));
    EXPECT_EQ(arrays[1].letter, 'b');
    EXPECT_TRUE(arrays[1].characters);
    EXPECT_EQ(arrays[1].data, bytesOf({2, 2, 0, 3, 0}) + "abcdef");
    // A record cut short ends the walk.
    EXPECT_TRUE(ArrayVariables(variables.substr(0, 10)).empty());
    EXPECT_TRUE(ArrayVariables("").empty());
}

TEST(ComposeFile, MakesTheBlocksAReaderMakes) {
    bytestring screen(6912, '\0');
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<char>(i * 7);
    struct Case {
        TComposedFile file;
        std::vector<blocktypes> types;
        const char* description1;
    };
    std::vector<Case> cases = {
        {{ck_code, "machine", 32768, -1, 'a', bytestring(300, 'x'), {}}, {tapebyteheader, standardblock},
         "BYTES \"machine\" CODE 32768,300"},
        {{ck_screen, "picture", 0, -1, 'a', screen, {}}, {tapescreensheader, screensblock}, "BYTES \"picture\" SCREEN$"},
        {{ck_program, "a long program name", 0, 10, 'a', Program(2), bytesOf({0x80})},
         {tapeprogramlineheader, programblock, varsblock}, "PROGR \"a long pro\" LINE 10"},
        {{ck_program, "noauto", 0, -1, 'a', Program(1), {}}, {tapeprogramheader, programblock}, "PROGR \"noauto\""},
        {{ck_numbers, "numbers", 0, -1, 'q', bytesOf({1, 1, 0, 0, 0, 7, 0, 0}), {}}, {tapenumheader, standardblock},
         "DATA# \"numbers\""},
        {{ck_characters, "chars", 0, -1, 'z', bytesOf({1, 2, 0}) + "hi", {}}, {tapealphaheader, standardblock},
         "DATA$ \"chars\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description1);
        test::TRecordingUserInterface ui;
        TSpectrumFile blocks;
        ASSERT_TRUE(ComposeFileBlocks(c.file, luntertapefile, blocks, ui));
        std::vector<blocktypes> types;
        for (int i = 0; i < blocks.GetBlockCount(); ++i) types.push_back(blocks.GetBlockType(i));
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(blocks.GetDescription1(0), c.description1);
        for (const char* fileName : {"t.tap", "t.tzx", "t.pzx"}) {
            TSpectrumFile reloaded;
            Reload(blocks, fileName, reloaded);
            EXPECT_EQ(Shape(reloaded), Shape(blocks)) << fileName;
        }
    }
}

TEST(ComposeFile, RefusesWhatATapeCannotHold) {
    struct Case {
        TComposedFile file;
        filetypes kind;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {{ck_code, "big", 0, -1, 'a', bytestring(65533, 'x'), {}}, luntertapefile, ""},
        {{ck_code, "big", 0, -1, 'a', bytestring(65534, 'x'), {}}, luntertapefile,
         "The data is 65534 bytes long; a tape block holds at most 65533 bytes"},
        {{ck_code, "big", 0, -1, 'a', bytestring(65535, 'x'), {}}, pzxfile, ""},
        {{ck_code, "big", 0, -1, 'a', bytestring(65536, 'x'), {}}, pzxfile,
         "The data is 65536 bytes long; a tape block holds at most 65535 bytes"},
        {{ck_code, "c", 65536, -1, 'a', "x", {}}, tzxfile, "The address 65536 lies outside 0..65535"},
        {{ck_code, "c", -1, -1, 'a', "x", {}}, tzxfile, "The address -1 lies outside 0..65535"},
        {{ck_code, "c", 65535, -1, 'a', "x", {}}, tzxfile, ""},
        {{ck_code, "c", 65535, -1, 'a', "xy", {}}, tzxfile,
         "2 bytes from address 65535 run past the end of the memory (65535)"},
        {{ck_screen, "s", 0, -1, 'a', bytestring(6911, 'x'), {}}, tzxfile,
         "A SCREEN$ is 6912 bytes long, this data 6911 bytes"},
        {{ck_program, "p", 0, 10000, 'a', "", {}}, tzxfile, "The autostart line 10000 lies outside 0..9999"},
        {{ck_numbers, "n", 0, -1, '1', "x", {}}, tzxfile, "An array's name is one letter from a to z"},
        {{ck_program, "p", 0, 0, 'a', bytestring(60000, 'x'), bytestring(6000, 'x')}, tzxfile,
         "The data is 66000 bytes long; a tape block holds at most 65533 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(CheckComposedFile(c.file, c.kind), c.message);
        test::TRecordingUserInterface ui;
        TSpectrumFile blocks;
        EXPECT_EQ(ComposeFileBlocks(c.file, c.kind, blocks, ui), std::string(c.message).empty());
        EXPECT_EQ(blocks.GetBlockCount(), std::string(c.message).empty() ? 2 : 0);
        if (*c.message) {
            EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        }
    }
}

// ---- Through the block list, with undo ----

class BlockToolsTest : public testing::Test {
protected:
    BlockToolsTest() : control(ui) {
        control.OnAcceptWriteBack = [](blocktypes, const TBlockInfo&) { return true; };
        control.OnIsEditable = [](blocktypes type, std::string_view, const TBlockInfo&, int) {
            return type == programblock;
        };
        control.OnStoreContent = [this](blocktypes, bytestring& out, const TBlockInfo&) {
            out = editor;
            return true;
        };
        control.OnLoadContent = [this](blocktypes, std::string_view data, const TBlockInfo&) {
            editor = bytestring(data);
            ++loads;
            return true;
        };
        control.OnGetFileKind = [] { return luntertapefile; };
    }

    test::TRecordingUserInterface ui;
    TBlockListControl control;
    bytestring editor;
    int loads = 0;
};

TEST_F(BlockToolsTest, ComposedFilesGoBeforeAGroupAndTheCurrentBlockFollows) {
    const bytestring tap = TapRecord(0, TapeHeader(3, "code", 3, 40000, 32768)) + TapRecord(255, "abc") +
                           TapRecord(0, TapeHeader(0, "prog", 12, 32768, 12)) + TapRecord(255, Program(2));
    ASSERT_TRUE(control.LoadContainer(tap, "t.tap", false, false));
    TSpectrumFile& document = control.Document();
    ASSERT_EQ(document.GetBlockType(5), programblock);
    ASSERT_EQ(control.CurrentBlock(), 5);
    const std::vector<std::string> before = Shape(document);

    // Named by its data block, the program's file starts at its header: the new file goes
    // before that, never between a header and its data.
    const TComposedFile file{ck_code, "new", 50000, -1, 'a', "12345", {}};
    const std::vector<int> added = control.ComposeFile(file, 5);
    ASSERT_EQ(added, (std::vector<int>{4, 5}));
    EXPECT_EQ(document.GetDescription1(4), "BYTES \"new\" CODE 50000,5");
    EXPECT_EQ(document.GetDescription1(6), "PROGR \"prog\"");
    EXPECT_EQ(control.CurrentBlock(), 7);
    EXPECT_EQ(document.GetBlockType(7), programblock);
    for (int i = 1; i < document.GetBlockCount(); ++i)
        EXPECT_EQ(document.GetBlockNumber(i), document.GetBlockNumber(i - 1) + 1) << i;
    EXPECT_EQ(control.History().UndoCaption(), "Compose blocks");
    ASSERT_TRUE(control.Undo());
    EXPECT_EQ(Shape(document), before);
    EXPECT_EQ(control.CurrentBlock(), 5);

    // At the end, and refused files change nothing.
    EXPECT_EQ(control.ComposeFile(file, -1), (std::vector<int>{6, 7}));
    EXPECT_TRUE(control.ComposeFile({ck_screen, "s", 0, -1, 'a', "x", {}}, -1).empty());
    EXPECT_EQ(document.GetBlockCount(), 8);
}

TEST_F(BlockToolsTest, BytesOfTheOpenBlockAreWrittenBackFirstAndListedAgain) {
    const bytestring tap = TapRecord(0, TapeHeader(0, "prog", 6, 32768, 6)) + TapRecord(255, Program(1));
    ASSERT_TRUE(control.LoadContainer(tap, "t.tap", false, false));
    ASSERT_EQ(control.CurrentBlock(), 3);
    editor = Program(2);  // typed in the editor, not yet written back
    bytestring bytes;
    ASSERT_TRUE(control.BlockBytesForTool(3, bytes));
    EXPECT_EQ(bytes, Program(2));

    bytes += Program(3).substr(12);
    const int loadsBefore = loads;
    ASSERT_TRUE(control.ChangeBlockBytes(3, bytes, false));
    EXPECT_EQ(loads, loadsBefore + 1);
    EXPECT_EQ(editor, Program(3));
    EXPECT_EQ(control.Document().GetDescription2(2), "Prog:18;  Vars:0");
    EXPECT_EQ(control.CurrentBlock(), 3);
    EXPECT_EQ(control.History().UndoCaption(), "Edit bytes");
    ASSERT_TRUE(control.Undo());
    EXPECT_EQ(editor, Program(2));
    EXPECT_EQ(control.Document().GetDescription2(2), "Prog:12;  Vars:0");
}

}  // namespace
}  // namespace qw

// ---- Header changer ----

namespace qw {
namespace {

// 0 bytes header "code" (CODE 40000,3) and its data, 2 program header "prog" and its program
// and variables.
void LoadCodeAndProgram(TSpectrumFile& document) {
    const bytestring program = Program(2);
    const bytestring variables = bytesOf({0x61, 0, 0, 5, 0, 0, 0x80});
    LoadTape(document, TapRecord(0, TapeHeader(3, "code", 3, 40000, 32768)) + TapRecord(255, "abc") +
                           TapRecord(0, TapeHeader(0, "prog", 19, 10, 12)) + TapRecord(255, program + variables));
}

TEST(ChangeHeader, RewritesTheHeaderAsAReaderWouldReadIt) {
    struct Case {
        int index;
        THeaderFields fields;
        std::vector<std::string> shape;  // type and descriptions of the blocks from the header on
    };
    const std::vector<Case> cases = {
        {0, {hk_bytes, "a new name!", -1, 40000, 'a', 3, 0},
         {"tapebyteheader BYTES \"a new name\" CODE 40000,3 ", "standardblock   Standard data "}},
        {0, {hk_bytes, "code", -1, 50000, 'a', 999, 0},
         {"tapebyteheader BYTES \"code\" CODE 50000,3 ", "standardblock   Standard data "}},
        {0, {hk_program, "code", 1, 0, 'a', 3, 0},
         {"tapeprogramlineheader PROGR \"code\" LINE 1 Prog:3;  Vars:0", "programblock   Program data "}},
        {0, {hk_characters, "code", -1, 0, 'q', 3, 0},
         {"tapealphaheader DATA$ \"code\" q$();  Len:3", "standardblock   Standard data "}},
        {2, {hk_program, "prog", -1, 0, 'a', 19, 12},
         {"tapeprogramheader PROGR \"prog\" Prog:12;  Vars:7", "programblock   Program data ",
          "varsblock   Variables data "}},
        {2, {hk_bytes, "prog", -1, 30000, 'a', 19, 12},
         {"tapebyteheader BYTES \"prog\" CODE 30000,19 ", "standardblock   Standard data "}},
        {2, {hk_screen, "prog", -1, 0, 'a', 19, 12}, {"tapebyteheader BYTES \"prog\" CODE 16384,19 ", "standardblock   Standard data "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape.front());
        TSpectrumFile document;
        LoadCodeAndProgram(document);
        test::TRecordingUserInterface ui;
        ASSERT_TRUE(ChangeHeader(document, c.index, c.fields, ui)) << testing::PrintToString(ui.texts());
        std::vector<std::string> shape;
        const int end = c.index == 0 ? 2 : document.GetBlockCount();
        for (int i = c.index; i < end; ++i)
            shape.push_back(std::string(BlockTypeName(document.GetBlockType(i))) + " " + document.GetDescription1(i) +
                            " " + document.GetDescription2(i));
        EXPECT_EQ(shape, c.shape);
        // What a load of the saved file gives.
        TSpectrumFile reloaded;
        Reload(document, "t.tap", reloaded);
        EXPECT_EQ(Shape(reloaded), Shape(document));
    }
}

TEST(ChangeHeader, ReadsTheFieldsAndRefusesWhatAHeaderCannotSay) {
    TSpectrumFile document;
    LoadCodeAndProgram(document);
    const std::optional<THeaderFields> program = ReadHeaderFields(document, 2);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->kind, hk_program);
    EXPECT_EQ(program->name, "prog");
    EXPECT_EQ(program->line, 10);
    EXPECT_EQ(program->length, 19);
    EXPECT_EQ(program->programLength, 12);
    EXPECT_FALSE(ReadHeaderFields(document, 1));
    EXPECT_EQ(HeaderOfSelection(document, {3}), 2);
    EXPECT_EQ(HeaderOfSelection(document, {1, 2}), 2);
    EXPECT_EQ(HeaderOfSelection(document, {}), -1);
    int length = 0;
    int programLength = -1;
    ASSERT_TRUE(HeaderDataLengths(document, 2, length, programLength));
    EXPECT_EQ(length, 19);
    EXPECT_EQ(programLength, 12);

    struct Case {
        THeaderFields fields;
        const char* message;
    };
    const Case cases[] = {
        {{hk_program, "p", 10000, 0, 'a', 0, 0}, "The autostart line 10000 lies outside 0..9999"},
        {{hk_bytes, "p", -1, 65536, 'a', 0, 0}, "The address 65536 lies outside 0..65535"},
        {{hk_bytes, "p", -1, 65534, 'a', 3, 0}, "3 bytes from address 65534 run past the end of the memory (65535)"},
        {{hk_numbers, "p", -1, 0, '7', 0, 0}, "An array's name is one letter from a to z"},
    };
    const std::string before = document.GetDescriptor(0);
    for (const Case& c : cases) {
        test::TRecordingUserInterface ui;
        EXPECT_FALSE(ChangeHeader(document, 0, c.fields, ui));
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(document.GetDescriptor(0), before);
    }
    test::TRecordingUserInterface ui;
    EXPECT_FALSE(ChangeHeader(document, 1, {}, ui));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"This block is no program, array, bytes or SCREEN$ header"});
    // A header without data keeps the lengths it is given.
    document.AddBlock(tapebyteheader, {}, 0, -1);
    TSpectrumFile alone;
    LoadTape(alone, TapRecord(0, TapeHeader(3, "code", 3, 40000, 32768)));
    ASSERT_TRUE(ChangeHeader(alone, 0, {hk_bytes, "code", -1, 40000, 'a', 500, 0}, ui));
    EXPECT_EQ(alone.GetDescription1(0), "BYTES \"code\" CODE 40000,500");
}

TEST_F(BlockToolsTest, TheHeaderOfTheOpenProgramKeepsItAProgram) {
    const bytestring tap = TapRecord(0, TapeHeader(0, "prog", 6, 32768, 6)) + TapRecord(255, Program(1));
    ASSERT_TRUE(control.LoadContainer(tap, "t.tap", false, false));
    ASSERT_EQ(control.CurrentBlock(), 3);
    ASSERT_TRUE(control.ChangeHeader(2, {hk_program, "renamed", 5, 0, 'a', 6, 6}));
    EXPECT_EQ(control.Document().GetDescription1(2), "PROGR \"renamed\" LINE 5");
    EXPECT_EQ(control.CurrentBlock(), 3);
    EXPECT_EQ(control.History().UndoCaption(), "Change header");
    const std::string before = control.Document().GetDescriptor(2);
    EXPECT_FALSE(control.ChangeHeader(2, {hk_bytes, "renamed", -1, 30000, 'a', 6, 6}));
    EXPECT_EQ(ui.texts().back(), "Edited block cannot be deleted!");
    EXPECT_EQ(control.Document().GetDescriptor(2), before);
    EXPECT_EQ(control.Document().GetBlockType(3), programblock);
    EXPECT_EQ(control.CurrentBlock(), 3);
    EXPECT_EQ(control.History().UndoCaption(), "Change header");
}

}  // namespace
}  // namespace qw

// ---- Against tzxlist on real tapes ----

namespace qw {
namespace {

// Every record of the corpus's tapes edited (its first byte changed, its length kept) and the
// tape written: tzxlist reports for each record the checksum the byte editor shows as the right
// one, with PASS for sound blocks and FAIL for broken ones, which keep their stored checksum.
TEST(RecordChecksum, AgreesWithTzxlistOnEditedRealTapes) {
    QW_REQUIRE_CORPUS();
    if (!test::HaveTool("tzxlist")) GTEST_SKIP() << "tzxlist (fuse-emulator-utils) not installed";
    test::TTempFolder folder;
    const std::string out = (folder.Path() / "edited.tap").string();
    int files = 0;
    int records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::corpusDir() / "tapes")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".tap" && extension != ".TAP" && extension != ".tzx") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TSpectrumFile document;
        test::TRecordingUserInterface ui;
        bool damaged = false;
        if (LoadContainerPath(document, entry.path().string(), ui, {}, &damaged) == invalidfile || damaged) continue;
        // Fragments (records shorter than flag and checksum) have no checksum of their own.
        if (document.FindBlockOfType(0, fragmentblock) >= 0) continue;
        // Every block of a tape record changed, and the checksums it would show.
        for (int i = 0; i < document.GetBlockCount(); ++i) {
            if (!RecordChecksum(document, i, document.GetBlockData(i)) || document.GetBlockLength(i) == 0) continue;
            bytestring bytes = document.GetBlockDataString(i);
            bytes[0] = static_cast<char>(bytes[0] ^ 0x55);
            ASSERT_TRUE(StoreBlockBytes(document, i, bytes, false, ui)) << i;
        }
        bytestring tap;
        bool notAllSaved = false;
        if (!SaveToBytes(document, out, tap, notAllSaved, ui)) continue;
        TSpectrumFile saved;
        ASSERT_NE(LoadContainerDocument(saved, tap, out, ui), invalidfile);
        std::vector<std::string> expected;
        for (int i = 0; i < saved.GetBlockCount(); ++i) {
            if (i > 0 && saved.IsJoinedToPrevious(i)) continue;  // one record per group
            const auto checksum = RecordChecksum(saved, i, saved.GetBlockData(i));
            if (!checksum) continue;
            // tzxlist shows the checksum the record's bytes give, and whether the stored one is it.
            const bool sound = checksum->stored < 0 || checksum->stored == checksum->checksum;
            expected.push_back(Format("%2.2x", {checksum->checksum}) + (sound ? " (PASS)" : " (FAIL)"));
        }
        {
            std::ofstream(out, std::ios::binary) << tap;
        }
        std::string listing;
        ASSERT_TRUE(test::RunCommand("tzxlist " + out, listing));
        std::vector<std::string> reported;
        const std::regex line("Checksum: 0x([0-9a-f]{2}) \\((PASS|FAIL)\\)");
        for (std::sregex_iterator it(listing.begin(), listing.end(), line), end; it != end; ++it)
            reported.push_back(UpperText((*it)[1].str()) + " (" + (*it)[2].str() + ")");
        EXPECT_EQ(reported, expected);
        ++files;
        records += static_cast<int>(expected.size());
    }
    std::printf("[ checksums ] %d records of %d tapes agree with tzxlist\n", records, files);
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qw
