/*
 * Exercises the tape library: reading, classifying and writing single TAP records, loading and
 * saving whole TAP files, telling TAP from Warajevo files, unpacking and loading Warajevo tapes,
 * and loading BASin code and data files. Small helpers build raw input and fixed options:
 * length-prefixed fragments, repeatable filler bytes, quiet or loud load options, and a Save
 * wrapper that checks the SaveTap result code. Most checks are parameterised tables, where each
 * row's bytes go through one library call and the resulting block types, descriptions and bytes
 * are compared with the row. TPacker and WarajevoFile build packed bit streams and linked block
 * files by hand, so each decoder rule can be hit with a known offset or length. The corpus tests
 * and the zmakebas test depend on files or a tool from outside the test, and the zmakebas test
 * skips itself when the tool fails.
 */
#include "library/tap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "library/spectrumfile.h"
#include "support/corpus.h"
#include "support/recording_ui.h"
#include "support/tape_fixtures.h"

namespace qw {
namespace {

namespace fs = std::filesystem;

// ---- Fixtures ----

bytestring Fragment(std::string_view data) {
    // Builds a record with only the two-byte little-endian length prefix and no flag or checksum,
    // which is the form a fragment takes in a TAP file; for example "Z" gives the bytes 1, 0, 'Z'.
    bytestring r;
    appendWordLE(r, static_cast<unsigned>(data.size()));
    r += data;
    return r;
}

// Byte i is (i * 7 + seed) mod 251, so the data is repeatable yet varies: seed 1 gives 1, 8, 15,
// 22 and so on, and a different seed gives different content of the same length.
bytestring Filler(std::size_t n, unsigned seed = 1) {
    bytestring s;
    for (std::size_t i = 0; i < n; ++i) appendByte(s, (i * 7 + seed) % 251);
    return s;
}

// These are the two block types LoadTap places ahead of the tape's own blocks, as the empty-file
// test shows.
bool IsFileInfo(blocktypes type) { return type == commonfiletypeinfo || type == commonfileinfo; }

// The indexes of the blocks that are not file information.
std::vector<int> ContentBlocks(const TSpectrumFile& document) {
    // Tests compare types and counts of the tape's own blocks, so they use these indexes rather
    // than fixed positions that would shift with the information blocks.
    std::vector<int> indexes;
    for (int i = 0; i < document.GetBlockCount(); ++i)
        if (!IsFileInfo(document.GetBlockType(i))) indexes.push_back(i);
    return indexes;
}

// Default-constructed options, for tests that only look at the result code and the blocks.
TLoadOptions Quiet() { return TLoadOptions{}; }

// Sets a recording interface and showErrors, so a failing load is expected to leave its message
// text in the interface.
TLoadOptions Loud(TUserInterface& ui) {
    TLoadOptions options;
    options.ui = &ui;
    options.showErrors = true;
    return options;
}

// Errors are not shown, and the result code must equal expectedCode, 0 by default, the code whose
// message is empty; the output bytes are returned even on failure, and the not-all-saved flag is
// passed out only when a pointer is given.
bytestring Save(const TSpectrumFile& document, bool* notAllSaved = nullptr, std::uint8_t expectedCode = 0) {
    bytestring out;
    bool flag = false;
    TSaveOptions options;
    options.showErrors = false;
    EXPECT_EQ(SaveTap(document, out, flag, options), expectedCode);
    if (notAllSaved) *notAllSaved = flag;
    return out;
}

// ---- Message tables ----

TEST(TapMessages, HaveTheFormatTexts) {
    // Code 0 and codes past the last known one, 6 for TAP and 5 for BASin here, give an empty text
    // rather than a message.
    EXPECT_EQ(TapErrorMessage(0), "");
    EXPECT_EQ(TapErrorMessage(tr_invalidblocktype), "Invalid block type!");
    EXPECT_EQ(TapErrorMessage(tr_invalidheaderlength), "Invalid header length!");
    EXPECT_EQ(TapErrorMessage(tr_writeerror), "File write error!");
    EXPECT_EQ(TapErrorMessage(tr_invalidblocklength), "Invalid block length!");
    EXPECT_EQ(TapErrorMessage(tr_internalerror), "Internal error!");
    EXPECT_EQ(TapErrorMessage(6), "");
    EXPECT_EQ(BasinErrorMessage(br_unexpectedend), "Unexpected end of file!");
    EXPECT_EQ(BasinErrorMessage(br_readerror), "File read error!");
    EXPECT_EQ(BasinErrorMessage(br_unmatchinglength), "Unmatching data length!");
    EXPECT_EQ(BasinErrorMessage(br_missingarray), "Missing array indicator in header!");
    EXPECT_EQ(BasinErrorMessage(5), "");
}

// ---- Reading records ----

struct ReadCase {
    // prefixKind picks the length prefix: 0 none (the rest of the input is one record), 1 a
    // two-byte word, 2 three bytes whose top byte must be zero; any other kind gives no record.
    const char* name;
    int prefixKind;
    bytestring bytes;
    // Data length without the flag and checksum bytes.
    int length;  // -1: no record
    bool fragment;
    int flag;
    int checksum;
    // Where the read position must end; cases that give no record expect it to stay at 0.
    std::size_t positionAfter;
};

class ReadTapeRecordTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTapeRecordTest, ReadsOneRecord) {
    const auto& c = GetParam();
    std::size_t position = 0;
    const TTapeRecord record = ReadTapeRecord(c.bytes, position, c.prefixKind);
    EXPECT_EQ(record.length, c.length);
    EXPECT_EQ(position, c.positionAfter);
    // A failed read has no fields worth checking, only the length of -1 and the unmoved position.
    if (c.length < 0) return;
    EXPECT_EQ(record.fragment, c.fragment);
    EXPECT_EQ(static_cast<int>(record.data.size()), c.length);
    // A fragment has no flag or checksum, so those fields are only compared for full records.
    if (!c.fragment) {
        EXPECT_EQ(record.flag, c.flag);
        EXPECT_EQ(record.checksum, c.checksum);
    }
}

// Worked case "Word": the prefix 4 claims four bytes FF, 1, 2, FC, read as flag FF, data 1 and 2,
// checksum FC; the position stops at 6 and the trailing 9 is left unread. A prefix of 1 or 0 gives
// a fragment whose bytes are all data, and a prefix longer than the remaining input gives no
// record at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTapeRecordTest,
    ::testing::Values(
        ReadCase{"Word", 1, bytesOf({4, 0, 0xFF, 1, 2, 0xFC, 9}), 2, false, 0xFF, 0xFC, 6},
        ReadCase{"WordFlagAndChecksumOnly", 1, bytesOf({2, 0, 0x55, 0x55}), 0, false, 0x55, 0x55, 4},
        ReadCase{"WordFragmentOfOne", 1, bytesOf({1, 0, 7}), 1, true, 0, 0, 3},
        ReadCase{"WordFragmentOfNone", 1, bytesOf({0, 0, 7}), 0, true, 0, 0, 2},
        ReadCase{"WordPastTheEnd", 1, bytesOf({5, 0, 0xFF, 1, 2}), -1, false, 0, 0, 0},
        ReadCase{"WordFragmentPastTheEnd", 1, bytesOf({1, 0}), -1, false, 0, 0, 0},
        ReadCase{"WordPrefixCut", 1, bytesOf({5}), -1, false, 0, 0, 0},
        ReadCase{"Triple", 2, bytesOf({3, 0, 0, 0x10, 0x20, 0x30}), 1, false, 0x10, 0x30, 6},
        ReadCase{"TripleHighByte", 2, bytesOf({3, 0, 1, 0x10, 0x20, 0x30}), -1, false, 0, 0, 0},
        ReadCase{"NoPrefixRestIsRecord", 0, bytesOf({0xFF, 1, 2, 3}), 2, false, 0xFF, 3, 4},
        ReadCase{"UnknownKind", 3, bytesOf({2, 0, 0, 0}), -1, false, 0, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(SplitRecordString, SplitsFlagDataAndChecksum) {
    // The first byte is the flag, the last the checksum, and the rest the data; FF xor 1 xor 2 xor
    // 4 is F8, so flag, data and checksum xor to zero and the record counts as sound.
    TTapeRecord r = SplitRecordString(bytesOf({0xFF, 1, 2, 4, 0xF8}));
    EXPECT_FALSE(r.fragment);
    EXPECT_EQ(r.flag, 0xFF);
    EXPECT_EQ(r.data, bytesOf({1, 2, 4}));
    EXPECT_EQ(r.checksum, 0xF8);
    EXPECT_TRUE(r.Sound());

    // Two bytes leave no data; 0 xor 1 is not zero, so the record is not sound.
    r = SplitRecordString(bytesOf({0x00, 0x01}));
    EXPECT_FALSE(r.fragment);
    EXPECT_EQ(r.length, 0);
    EXPECT_FALSE(r.Sound());

    // A single byte cannot hold both a flag and a checksum, so it becomes a fragment carrying that
    // byte as data; the empty string gives length 0.
    r = SplitRecordString(bytesOf({0x42}));
    EXPECT_TRUE(r.fragment);
    EXPECT_EQ(r.data, bytesOf({0x42}));
    EXPECT_EQ(SplitRecordString("").length, 0);
}

// ---- Classifying records ----

struct ClassifyCase {
    // One record to classify: its flag, data, whether the checksum should match, and the block
    // type and two description lines expected.
    const char* name;
    int flag;
    bytestring data;
    bool sound;
    blocktypes type;
    std::string description1;
    std::string description2;
};

class AddTapeRecordTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(AddTapeRecordTest, GivesTheBlockTypeAndDescription) {
    const auto& c = GetParam();
    TSpectrumFile document;
    // A sound case uses the true checksum; otherwise it is xored with 5Ah so it can never match,
    // and that stored value is what broken descriptions show as Parity.
    const int checksum = TapeChecksum(c.flag, c.data) ^ (c.sound ? 0 : 0x5A);
    // AddTapeRecord returns the new block's number, 1 for the first record in an empty document;
    // the pause of 250 must be stored on the block as given.
    EXPECT_EQ(AddTapeRecord(document, c.sound, c.data, c.flag, checksum, 250), 1);
    ASSERT_EQ(document.GetBlockCount(), 1);
    EXPECT_EQ(document.GetBlockType(0), c.type);
    EXPECT_EQ(document.GetDescription1(0), c.description1);
    EXPECT_EQ(document.GetDescription2(0), c.description2);
    EXPECT_EQ(document.GetBlockDataString(0), c.data);
    EXPECT_EQ(document.GetBlockLength(0), static_cast<int>(c.data.size()));
    EXPECT_EQ(document.GetPause(0), 250);
}

// The decimal text of the corrupted checksum used above, as a broken block's description prints
// it.
std::string Parity(int flag, const bytestring& data) { return std::to_string(TapeChecksum(flag, data) ^ 0x5A); }

const bytestring kProgLine = test::TapeHeader(0, "NAME", 120, 10, 100);
// An autostart value of 32768 gives a program header with no LINE part.
const bytestring kProgNoLine = test::TapeHeader(0, "NAME", 120, 32768, 100);
// The total of 50 is below the program length of 100; the variables size is then shown as 0 rather
// than a negative number.
const bytestring kProgShortVars = test::TapeHeader(0, "NAME", 50, 0, 100);
const bytestring kNumArray = test::TapeHeader(1, "NUMS", 23, 0x41 << 8, 0);      // letter a
const bytestring kCharArray = test::TapeHeader(2, "TEXT", 9, 0xD3 << 8, 0);      // letter s
// Only the screen address with exactly 6912 bytes counts as SCREEN$; the copy with 6913 bytes
// stays a plain CODE header.
const bytestring kScreen = test::TapeHeader(3, "PIC", 6912, 16384, 32768);
const bytestring kScreenPlusOne = test::TapeHeader(3, "PIC", 6913, 16384, 32768);
const bytestring kCode = test::TapeHeader(3, "CODE", 100, 32768, 32768);
const bytestring kCustom = test::TapeHeader(7, "ODD", 5, 1, 2);
// Trailing blanks of the ten-character name are dropped in the description, while the inner blank
// stays.
const bytestring kTrailing = test::TapeHeader(3, "A B       ", 1, 2, 3);
// The control character in the name is shown as '?' in the description.
const bytestring kControl = test::TapeHeader(3, "A\nB", 1, 2, 3);
// One byte longer than a header, so with flag 0 the record must not be taken for a header.
const bytestring kHeader18 = test::TapeHeader(3, "LONG", 1, 2, 3) + bytesOf({0});

// Flag 0 with a 17-byte body is read as a header, with the type chosen from its first byte and
// parameters; any other body length under flag 0 is custom data showing Flag:0. Flag 255 is
// standard data, any other flag is custom data, and a mismatching checksum moves each kind to its
// broken type, which also shows the stored parity.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddTapeRecordTest,
    ::testing::Values(
        ClassifyCase{"ProgramLine", 0, kProgLine, true, tapeprogramlineheader, "PROGR \"NAME\" LINE 10",
                     "Prog:100;  Vars:20"},
        ClassifyCase{"ProgramNoAutostart", 0, kProgNoLine, true, tapeprogramheader, "PROGR \"NAME\"",
                     "Prog:100;  Vars:20"},
        ClassifyCase{"ProgramVarsNotNegative", 0, kProgShortVars, true, tapeprogramlineheader,
                     "PROGR \"NAME\" LINE 0", "Prog:100;  Vars:0"},
        ClassifyCase{"NumberArray", 0, kNumArray, true, tapenumheader, "DATA# \"NUMS\"", "a();  Len:23"},
        ClassifyCase{"CharacterArray", 0, kCharArray, true, tapealphaheader, "DATA$ \"TEXT\"", "s$();  Len:9"},
        ClassifyCase{"Screen", 0, kScreen, true, tapescreensheader, "BYTES \"PIC\" SCREEN$", ""},
        ClassifyCase{"ScreenAddressOtherLength", 0, kScreenPlusOne, true, tapebyteheader,
                     "BYTES \"PIC\" CODE 16384,6913", ""},
        ClassifyCase{"Code", 0, kCode, true, tapebyteheader, "BYTES \"CODE\" CODE 32768,100", ""},
        ClassifyCase{"CustomHeaderType", 0, kCustom, true, tapecustomheader, "CUSTOM HEADER \"ODD\"",
                     "Type:7;  Len:5;  Param1:1;  Param2:2"},
        ClassifyCase{"NameKeepsInnerBlanks", 0, kTrailing, true, tapebyteheader, "BYTES \"A B\" CODE 2,1", ""},
        ClassifyCase{"NameControlCharacters", 0, kControl, true, tapebyteheader, "BYTES \"A?B\" CODE 2,1", ""},
        ClassifyCase{"BrokenHeader", 0, kProgLine, false, tapebrokenheader, "BROKEN HEADER \"NAME\"",
                     "Type:0;  Len:120;  Param1:10;  Param2:100;  Parity:" + Parity(0, kProgLine)},
        ClassifyCase{"BrokenCustomHeader", 0, kCustom, false, tapebrokenheader, "BROKEN HEADER \"ODD\"",
                     "Type:7;  Len:5;  Param1:1;  Param2:2;  Parity:" + Parity(0, kCustom)},
        ClassifyCase{"HeaderOf18Bytes", 0, kHeader18, true, customblock, "  Custom data", "Flag:0"},
        ClassifyCase{"FlagZeroEmpty", 0, "", true, customblock, "  Custom data", "Flag:0"},
        ClassifyCase{"Standard", 255, Filler(300), true, standardblock, "  Standard data", ""},
        ClassifyCase{"StandardEmpty", 255, "", true, standardblock, "  Standard data", ""},
        ClassifyCase{"Broken", 255, Filler(30), false, brokenblock, "  Broken standard data",
                     "Parity:" + Parity(255, Filler(30))},
        ClassifyCase{"BrokenEmpty", 255, "", false, brokenblock, "  Broken standard data",
                     "Parity:" + Parity(255, "")},
        ClassifyCase{"Custom", 0x55, Filler(40), true, customblock, "  Custom data", "Flag:85"},
        ClassifyCase{"CustomEmpty", 0x55, "", true, customblock, "  Custom data", "Flag:85"},
        ClassifyCase{"BrokenCustom", 0x55, Filler(40), false, brokencustomblock, "  Broken custom data",
                     "Flag:85;  Parity:" + Parity(0x55, Filler(40))}),
    [](const auto& info) { return info.param.name; });

// Each added record gets the next block number, and a pause of -1 has no pause text.
TEST(AddTapeRecord, GivesEveryRecordANewNumber) {
    TSpectrumFile document;
    EXPECT_EQ(AddTapeRecord(document, true, kProgLine, 0, 0, -1), 1);
    EXPECT_EQ(AddTapeRecord(document, true, Filler(120), 255, 0, -1), 2);
    EXPECT_EQ(document.GetPauseText(1), "");
}

// ---- Writing records ----

TEST(WriteTapeRecord, WritesThePrefixOfEachKind) {
    // The arguments are flag, checksum, fragment, prefix kind, data length and data; the word
    // prefix 5 counts the three data bytes plus flag and checksum, and the triple prefix adds a
    // zero high byte.
    const bytestring data = bytesOf({1, 2, 3});
    bytestring out;
    EXPECT_EQ(WriteTapeRecord(out, 0xFF, 0x77, false, 0, 3, data), tr_ok);
    EXPECT_EQ(out, bytesOf({0xFF, 1, 2, 3, 0x77}));
    out.clear();
    EXPECT_EQ(WriteTapeRecord(out, 0xFF, 0x77, false, 1, 3, data), tr_ok);
    EXPECT_EQ(out, bytesOf({5, 0, 0xFF, 1, 2, 3, 0x77}));
    out.clear();
    EXPECT_EQ(WriteTapeRecord(out, 0xFF, 0x77, false, 2, 3, data), tr_ok);
    EXPECT_EQ(out, bytesOf({5, 0, 0, 0xFF, 1, 2, 3, 0x77}));
    out.clear();
    // A fragment writes only the prefix and the first length bytes of data, here 2 of the 3, with
    // no flag or checksum.
    EXPECT_EQ(WriteTapeRecord(out, 0xFF, 0x77, true, 1, 2, data), tr_ok);
    EXPECT_EQ(out, bytesOf({2, 0, 1, 2}));
}

TEST(WriteTapeRecord, RefusesLengthsTheKindCannotHold) {
    // 65533 data bytes plus flag and checksum make 65535, the largest value a word prefix holds,
    // so the output is two FF bytes and 65535 more, 65537 in total; at 65534 the word overflows.
    const bytestring big(70000, 'x');
    bytestring out;
    EXPECT_EQ(WriteTapeRecord(out, 0xFF, 0, false, 1, 65533, big), tr_ok);
    EXPECT_EQ(out.size(), 65537u);
    EXPECT_EQ(out.substr(0, 2), bytesOf({0xFF, 0xFF}));
    out.clear();
    EXPECT_EQ(WriteTapeRecord(out, 0xFF, 0, false, 1, 65534, big), tr_invalidblocklength);
    // The fragment case is expected to refuse 65534 as well.
    EXPECT_EQ(WriteTapeRecord(out, 0xFF, 0, true, 1, 65534, big), tr_invalidblocklength);
    // The three-byte prefix holds 65536, so the same length is written there.
    EXPECT_EQ(WriteTapeRecord(out, 0xFF, 0, false, 2, 65534, big), tr_ok);
    out.clear();
    // A negative length and a length beyond the given data both fail.
    EXPECT_EQ(WriteTapeRecord(out, 0xFF, 0, false, 1, -1, big), tr_invalidblocklength);
    EXPECT_EQ(WriteTapeRecord(out, 0xFF, 0, false, 1, 4, "abc"), tr_invalidblocklength);
    // None of the failed calls after the last clear added any bytes, so a refused record leaves
    // the output unchanged.
    EXPECT_TRUE(out.empty());
}

struct WriteBlockCase {
    const char* name;
    blocktypes type;
    bytestring data;
    // Extra fields as stored for the block, separated by 01h bytes: a broken header ends with its
    // checksum, a custom block holds its flag, and a broken custom block holds flag then checksum.
    std::string params;
    int length;
    std::uint8_t code;
    bytestring expected;
};

class WriteTapeBlockTest : public ::testing::TestWithParam<WriteBlockCase> {};

TEST_P(WriteTapeBlockTest, WritesTheRecordOfTheType) {
    const auto& c = GetParam();
    bytestring out;
    // Every case writes with the word prefix, kind 1.
    EXPECT_EQ(WriteTapeBlock(out, c.type, c.data, 1, c.params, c.length), c.code);
    EXPECT_EQ(out, c.expected);
}

const bytestring kSmall = bytesOf({0x10, 0x20});

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteTapeBlockTest,
    ::testing::Values(
        WriteBlockCase{"Header", tapebyteheader, kCode, "", 17, tr_ok, test::TapRecord(0, kCode)},
        WriteBlockCase{"CustomHeader", tapecustomheader, kCustom, "", 17, tr_ok, test::TapRecord(0, kCustom)},
        WriteBlockCase{"BrokenHeaderKeepsParity", tapebrokenheader, kCode, "CODE\x01" "3\x01" "100\x01" "1\x01" "2\x01" "99",
                       17, tr_ok, test::TapRecord(0, kCode, 99)},
        WriteBlockCase{"ShortHeader", tapeprogramheader, kCode.substr(0, 16), "", 16, tr_invalidheaderlength, ""},
        WriteBlockCase{"Standard", standardblock, kSmall, "", 2, tr_ok, test::TapRecord(255, kSmall)},
        WriteBlockCase{"Program", programblock, kSmall, "", 2, tr_ok, test::TapRecord(255, kSmall)},
        WriteBlockCase{"Rom", romblock, kSmall, "", 2, tr_ok, test::TapRecord(255, kSmall)},
        WriteBlockCase{"Custom", customblock, kSmall, "85", 2, tr_ok, test::TapRecord(85, kSmall)},
        WriteBlockCase{"Broken", brokenblock, kSmall, "7", 2, tr_ok, test::TapRecord(255, kSmall, 7)},
        WriteBlockCase{"BrokenCustom", brokencustomblock, kSmall, "85\x01" "7", 2, tr_ok, test::TapRecord(85, kSmall, 7)},
        WriteBlockCase{"Fragment", fragmentblock, bytesOf({9}), "", 1, tr_ok, Fragment(bytesOf({9}))},
        WriteBlockCase{"EmptyStandard", standardblock, "", "", 0, tr_ok, test::TapRecord(255, "")},
        WriteBlockCase{"NoRecord", tzxpauseblock, "", "", 0, tr_invalidblocktype, ""},
        WriteBlockCase{"UnreadableFlag", customblock, kSmall, "x", 2, tr_internalerror, ""},
        WriteBlockCase{"LengthBeyondData", standardblock, kSmall, "", 3, tr_invalidblocklength, ""}),
    [](const auto& info) { return info.param.name; });

// ---- TAP files ----

TEST(LoadTap, EmptyFileHasOnlyFileInformation) {
    // Even an empty input yields the two information blocks and tr_ok.
    TSpectrumFile document;
    EXPECT_EQ(LoadTap(document, "", Quiet()), tr_ok);
    ASSERT_EQ(document.GetBlockCount(), 2);
    EXPECT_EQ(document.GetBlockType(0), commonfiletypeinfo);
    EXPECT_EQ(document.GetBlockType(1), commonfileinfo);
    EXPECT_TRUE(ContentBlocks(document).empty());
}

TEST(LoadTap, RecordPastTheEndKeepsTheBlocksBefore) {
    // The third record claims 50 bytes while only three follow, so loading fails after the first
    // two records have become blocks.
    const bytestring file = test::TapRecord(0, kCode) + test::TapRecord(255, Filler(100)) + bytesOf({50, 0, 0xFF, 1, 2});
    test::TRecordingUserInterface ui;
    TSpectrumFile document;
    EXPECT_EQ(LoadTap(document, file, Loud(ui)), tr_invalidblocklength);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Invalid block length!"});
    const auto blocks = ContentBlocks(document);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(document.GetBlockType(blocks[0]), tapebyteheader);
    EXPECT_EQ(document.GetBlockType(blocks[1]), standardblock);

    // Without showErrors nothing is shown; a single stray byte fails the same way.
    test::TRecordingUserInterface silent;
    // A recording interface alone, without showErrors, must receive no message; the single byte 7
    // is too short even for a length prefix.
    TLoadOptions options;
    options.ui = &silent;
    TSpectrumFile other;
    EXPECT_EQ(LoadTap(other, bytesOf({7}), options), tr_invalidblocklength);
    EXPECT_TRUE(silent.messages.empty());
}

TEST(LoadTap, ReportsProgressByPosition) {
    // The first record takes 2 prefix bytes, flag, 17 header bytes and checksum, 21 bytes in all,
    // so progress is expected after each record at the position reached, with the file size as
    // maximum, and the progress counter back at zero when loading ends.
    const bytestring file = test::TapRecord(0, kCode) + test::TapRecord(255, Filler(100));
    test::TRecordingUserInterface ui;
    TLoadOptions options;
    options.ui = &ui;
    options.showProgress = true;
    TSpectrumFile document;
    EXPECT_EQ(LoadTap(document, file, options), tr_ok);
    EXPECT_EQ(ui.progressMaximum, static_cast<std::int64_t>(file.size()));
    EXPECT_EQ(ui.positions, (std::vector<std::int64_t>{21, static_cast<std::int64_t>(file.size())}));
    EXPECT_EQ(ui.progressOpen, 0);
}

TEST(LoadTap, FileInformationCarriesCrcAndSize) {
    // The given CRC text and file size are expected to appear in the second information block's
    // description.
    TLoadOptions options;
    options.crcText = "12345678";
    options.fileSize = 4;
    TSpectrumFile document;
    EXPECT_EQ(LoadTap(document, test::TapRecord(255, ""), options), tr_ok);
    EXPECT_EQ(document.GetDescription2(1), "Format:TAP/BLK/ZX,  CRC:12345678,  Size:4");
}

TEST(TapRoundTrip, KeepsBrokenChecksumsCustomFlagsAndFragments) {
    // Covers a header and a data block with wrong checksums, two custom flags, one with a wrong
    // checksum, empty and one-byte fragments, an 18-byte flag-0 record, an empty standard record,
    // a custom header type and a number array header; the expected types follow the file order.
    const bytestring file = test::TapRecord(0, kProgLine, 0x33) + test::TapRecord(255, Filler(120), 0x44) + test::TapRecord(0x55, Filler(9)) +
                            test::TapRecord(0x66, Filler(9), 0x01) + Fragment("") + Fragment("Z") + test::TapRecord(0, kHeader18) +
                            test::TapRecord(255, "") + test::TapRecord(0, kCustom) + test::TapRecord(0, test::TapeHeader(1, "N", 5, 0x4100, 0));
    TSpectrumFile document;
    ASSERT_EQ(LoadTap(document, file, Quiet()), tr_ok);
    std::vector<blocktypes> types;
    for (int i : ContentBlocks(document)) types.push_back(document.GetBlockType(i));
    EXPECT_EQ(types, (std::vector<blocktypes>{tapebrokenheader, brokenblock, customblock, brokencustomblock,
                                              fragmentblock, fragmentblock, customblock, standardblock,
                                              tapecustomheader, tapenumheader}));
    // Saving must give back the exact input bytes, so stored checksums, flags and fragment lengths
    // all survive loading.
    EXPECT_EQ(Save(document), file);

    // Saved and loaded once more the broken blocks still carry their stored checksums.
    TSpectrumFile again;
    // A second load of the saved bytes must also save unchanged.
    ASSERT_EQ(LoadTap(again, Save(document), Quiet()), tr_ok);
    EXPECT_EQ(Save(again), file);
}

TEST(TapRoundTrip, NamesWithQuotesAndSeparators) {
    // The name is read back out of the description, so it must survive characters that
    // also occur in the description's literal text.
    const bytestring file = test::TapRecord(0, test::TapeHeader(3, "A\" CODE 1,", 3, 5, 0)) + test::TapRecord(255, "abc") +
                            test::TapRecord(0, test::TapeHeader(0, "\"\"\"", 0, 40000, 0)) + test::TapRecord(255, "") +
                            test::TapRecord(0, test::TapeHeader(9, "%s%d\x01", 0, 0, 0), 0x12);
    TSpectrumFile document;
    ASSERT_EQ(LoadTap(document, file, Quiet()), tr_ok);
    EXPECT_EQ(Save(document), file);
}

TEST(SaveTap, MergesProgramAndVariablesBackIntoOneRecord) {
    // Different seeds keep the program and variable bytes distinct.
    const bytestring program = Filler(100, 3);
    const bytestring variables = Filler(20, 9);
    const bytestring file = test::TapRecord(0, kProgLine) + test::TapRecord(255, program + variables);
    TSpectrumFile document;
    ASSERT_EQ(LoadTap(document, file, Quiet()), tr_ok);
    // The split cuts the data block at the header's program length of 100, giving a program block
    // and a variables block that share one block number apart from the header's.
    document.SplitDataBlocks(false);
    const auto blocks = ContentBlocks(document);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(document.GetBlockType(blocks[1]), programblock);
    EXPECT_EQ(document.GetBlockType(blocks[2]), varsblock);
    EXPECT_EQ(document.GetBlockNumber(blocks[1]), document.GetBlockNumber(blocks[2]));
    EXPECT_NE(document.GetBlockNumber(blocks[0]), document.GetBlockNumber(blocks[1]));
    EXPECT_EQ(document.GetBlockDataString(blocks[1]), program);
    EXPECT_EQ(document.GetBlockDataString(blocks[2]), variables);
    // Saving must join the two parts back into the single original data record.
    EXPECT_EQ(Save(document), file);
}

// The flag is set before each save so that only SaveTap can clear it.
TEST(SaveTap, SetsNotAllSavedOnlyForBlocksWithoutARecord) {
    TSpectrumFile document;
    ASSERT_EQ(LoadTap(document, test::TapRecord(255, "ab"), Quiet()), tr_ok);
    bool notAllSaved = true;
    EXPECT_EQ(Save(document, &notAllSaved), test::TapRecord(255, "ab"));
    EXPECT_FALSE(notAllSaved);

    document.AddInfoBlock(commonversioninfo, {"1.20"});  // as a TZX or meta file brings it
    EXPECT_EQ(Save(document, &notAllSaved), test::TapRecord(255, "ab"));
    EXPECT_FALSE(notAllSaved);

    // A pause block has no TAP record, so the data is still written alone and the flag is now set.
    document.AddInfoBlockWithPause(tzxpauseblock, {500}, 500);
    EXPECT_EQ(Save(document, &notAllSaved), test::TapRecord(255, "ab"));
    EXPECT_TRUE(notAllSaved);
}

TEST(SaveTap, WritesTheDataOfAGroupWithATzxAdditionAndSaysTheTimingIsLost) {
    // A turbo-speed or pure data TZX block is a data block with its timing joined to it; a TAP
    // file keeps the data, drops the timing and says that not all blocks could be saved.
    for (const blocktypes addition : {tzxturbodata, tzxpuredata}) {
        TSpectrumFile document;
        AddTapeRecord(document, true, kCode, 0, 0, -1);
        AddTapeRecord(document, true, Filler(100), 255, 0, -1);
        // The true argument, as the next assertion checks, gives the addition the block number of
        // the data block before it.
        document.AddInfoBlock(addition, {}, true);
        ASSERT_EQ(document.GetBlockNumber(1), document.GetBlockNumber(2));
        bool notAllSaved = false;
        EXPECT_EQ(Save(document, &notAllSaved), test::TapRecord(0, kCode) + test::TapRecord(255, Filler(100)));
        EXPECT_TRUE(notAllSaved) << BlockTypeName(addition);
    }
}

TEST(SaveTap, StopsAtTheFirstFailingBlock) {
    TSpectrumFile document;
    // The header in the middle holds 16 bytes instead of 17, so it cannot be written.
    AddTapeRecord(document, true, Filler(4), 255, 0, -1);
    document.AddFormattedBlock(tapeprogramheader, {"X", 1, 2}, Filler(16), 16, -1);
    AddTapeRecord(document, true, Filler(5), 255, 0, -1);
    bytestring out;
    bool notAllSaved = false;
    test::TRecordingUserInterface ui;
    TSaveOptions options;
    options.ui = &ui;
    // Default save options with a user interface are expected to report the error text.
    EXPECT_EQ(SaveTap(document, out, notAllSaved, options), tr_invalidheaderlength);
    // Output keeps the record written before the failing header, and the block after it is never
    // written.
    EXPECT_EQ(out, test::TapRecord(255, Filler(4)));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Invalid header length!"});
}

TEST(SaveTap, UnparsableDescriptionIsAnInternalError) {
    TSpectrumFile document;
    // A custom block stores its flag in its second description, which SaveTap reads back when
    // writing.
    AddTapeRecord(document, true, Filler(4), 0x42, 0, -1);
    // Once the description no longer holds a flag, saving must fail with an internal error code
    // instead of writing a guessed flag.
    document.SetDescription2(0, "no flag here");
    Save(document, nullptr, tr_internalerror);
}

TEST(TapCorpus, EveryTapeReadsAndWritesBackByteForByte) {
    QW_REQUIRE_CORPUS();
    int files = 0;
    for (const char* folder : {"tapes", "basic-text"}) {
        // Files from two corpus folders are read, and the extension is compared in lower case so
        // both .tap and .TAP match.
        for (const auto& entry : fs::directory_iterator(test::corpusDir() / folder)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            if (extension != ".tap") continue;
            SCOPED_TRACE(entry.path().string());
            ++files;
            const bytestring bytes = test::readFileBytes(entry.path());
            TSpectrumFile document;
            // Every corpus tape must be taken for a plain TAP file, load, and save back byte for
            // byte, both before and after splitting program and variables.
            ASSERT_EQ(DetectTapKind(bytes), luntertapefile);
            ASSERT_EQ(LoadTap(document, bytes, Quiet()), tr_ok);
            EXPECT_EQ(Save(document), bytes);
            document.SplitDataBlocks(false);
            EXPECT_EQ(Save(document), bytes) << "after the analysis";

            // tzxlist lists one block per record; none of these has a failing checksum.
            fs::path listing = entry.path();
            // A listing next to the tape, when present, must name one block per tape record; a
            // fresh load is counted, not the split document.
            listing.replace_extension(".tzxlist.txt");
            if (!fs::exists(listing)) continue;
            const std::string text = test::readFileBytes(listing);
            const std::regex block("--= Block #");
            TSpectrumFile plain;
            ASSERT_EQ(LoadTap(plain, bytes, Quiet()), tr_ok);
            EXPECT_EQ(static_cast<std::ptrdiff_t>(ContentBlocks(plain).size()),
                      std::distance(std::sregex_iterator(text.begin(), text.end(), block), std::sregex_iterator()));
        }
    }
    // Guards against a missing or nearly empty corpus passing without checks.
    EXPECT_GT(files, 50);
}

TEST(TapZmakebas, ProgramHeaderAndDataOfAGeneratedTape) {
    // A random folder name keeps parallel runs from sharing files.
    const fs::path folder = fs::temp_directory_path() / ("qw_tap_test_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const fs::path source = folder / "prog.bas";
    const fs::path tape = folder / "prog.tap";
    std::ofstream(source) << "10 PRINT \"HELLO\"\n20 GOTO 10\n";
    // The paths are single-quoted for the shell, and all output of the tool is discarded.
    const std::string command =
        "zmakebas -a 10 -n hello -o '" + tape.string() + "' '" + source.string() + "' >/dev/null 2>&1";
    // When the tool fails or leaves no tape, the folder is removed and the test is skipped rather
    // than failed.
    if (std::system(command.c_str()) != 0 || !fs::exists(tape)) {
        fs::remove_all(folder);
        GTEST_SKIP() << "zmakebas not available";
    }
    const bytestring bytes = test::readFileBytes(tape);
    // The bytes are held in memory, so the folder can be removed before the checks.
    fs::remove_all(folder);

    TSpectrumFile document;
    ASSERT_EQ(LoadTap(document, bytes, Quiet()), tr_ok);
    auto blocks = ContentBlocks(document);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(document.GetBlockType(blocks[0]), tapeprogramlineheader);
    EXPECT_EQ(document.GetDescription1(blocks[0]), "PROGR \"hello\" LINE 10");
    EXPECT_EQ(document.GetBlockType(blocks[1]), standardblock);
    // After the split the generated tape, which has only a program, still has two content blocks,
    // and saving must rebuild the original bytes.
    document.SplitDataBlocks(false);
    blocks = ContentBlocks(document);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(document.GetBlockType(blocks[1]), programblock);
    EXPECT_EQ(Save(document), bytes);
}

// ---- Telling TAP and Warajevo apart ----

TEST(DetectTapKind, RecognisesTheWarajevoHeader) {
    // Twelve header bytes: first-block offset 12, last-block offset 12, then four FF bytes as the
    // signature.
    const bytestring warajevo = bytesOf({12, 0, 0, 0, 12, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    // Only with one more byte does offset 12 fall inside the file, so only then is it taken for
    // Warajevo.
    EXPECT_EQ(DetectTapKind(warajevo + "x"), warajevotapefile);
    EXPECT_EQ(DetectTapKind(warajevo), luntertapefile);  // offset 12 is not inside a 12-byte file
    EXPECT_EQ(DetectTapKind(warajevo.substr(0, 11)), luntertapefile);
    bytestring wrongSignature = warajevo + "x";
    // Breaking the last signature byte makes detection fall back to plain TAP.
    wrongSignature[11] = 0x7F;
    EXPECT_EQ(DetectTapKind(wrongSignature), luntertapefile);
    EXPECT_EQ(DetectTapKind(test::TapRecord(0, kCode)), luntertapefile);
    EXPECT_EQ(DetectTapKind(""), luntertapefile);
}

// ---- Warajevo ----

// Packed data for the unpacker: code bits (most significant first) and bytes.
class TPacker {
public:
    // Each character '1' or any other character adds one code bit, in call order, and the bits
    // form a separate area from the bytes.
    TPacker& Bits(std::string_view bits) {
        for (char c : bits) bits_.push_back(c == '1');
        return *this;
    }
    // The byte goes to the byte area that follows all the bits, not between them.
    TPacker& Byte(unsigned value) {
        appendByte(bytes_, value);
        return *this;
    }
    // A literal is a 0 bit followed by the byte it emits.
    TPacker& Literal(unsigned value) { return Bits("0").Byte(value); }
    // The packed bytes; bitAreaMinus1 gets the size of the bit area minus 1.
    bytestring Packed(int& bitAreaMinus1) const {
        // Bits fill each area byte from the top bit down; the last byte is padded with zero bits.
        bytestring area((bits_.size() + 7) / 8, '\0');
        for (std::size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i]) area[i / 8] = static_cast<char>(static_cast<unsigned char>(area[i / 8]) | (0x80 >> (i % 8)));
        // With no bits at all the area is still one byte long, so the value passed out is never
        // negative.
        if (area.empty()) area.push_back('\0');
        bitAreaMinus1 = static_cast<int>(area.size()) - 1;
        return area + bytes_;
    }

private:
    std::vector<bool> bits_;
    bytestring bytes_;
};

bytestring Unpack(const TPacker& packer, int unpackedLength, bool* ok = nullptr) {
    // a gets the bit-area size minus 1 from Packed and is passed on to the decoder.
    int a = 0;
    const bytestring packed = packer.Packed(a);
    bytestring out;
    const bool result = WarajevoDecompress(packed, unpackedLength, a, out);
    if (ok) *ok = result;
    else EXPECT_TRUE(result);
    return out;
}

TEST(WarajevoDecompress, LiteralsAndARepeatingMatch) {
    TPacker p;
    // Two literals, then 11100 for a length of 6, the low offset byte 3 and a 1 bit for a one-byte
    // offset; copying from position 0 while writing position 2 repeats AB, and two literal bytes
    // plus six copied bytes give the eight requested.
    p.Literal('A').Literal('B').Bits("11100").Byte(3).Bits("1");  // length 6, offset 3: "ABABAB"
    EXPECT_EQ(Unpack(p, 8), "ABABABAB");
}

struct LengthCase {
    const char* name;
    std::string bits;
    int lengthByte;  // -1: none
    int length;
};

class WarajevoLengthTest : public ::testing::TestWithParam<LengthCase> {};

// Each case emits one x, a match copying from the byte just written, and then y, so the output is
// length plus one x bytes followed by y.
TEST_P(WarajevoLengthTest, DecodesTheMatchLength) {
    const auto& c = GetParam();
    TPacker p;
    p.Literal('x').Bits(c.bits);
    if (c.lengthByte >= 0) p.Byte(c.lengthByte);
    // By the formula in the offset test, output position 1 plus 1 minus offset 2 gives source
    // position 0, the x.
    p.Byte(2);  // offset 2: repeat the last byte
    // The length-two code 1010 takes only the low offset byte, so no offset bit follows it.
    if (c.bits != "1010") p.Bits("1");
    p.Literal('y');
    EXPECT_EQ(Unpack(p, c.length + 2), std::string(c.length + 1, 'x') + "y");
}

// Codes 100 and 1010 to 11111 give lengths 2 to 9; 1011 reads a further byte and adds 10 to it, so
// 0 gives 10 and 255 gives 265.
INSTANTIATE_TEST_SUITE_P(Cases, WarajevoLengthTest,
                         ::testing::Values(LengthCase{"Two", "1010", -1, 2}, LengthCase{"Three", "100", -1, 3},
                                           LengthCase{"Four", "1100", -1, 4}, LengthCase{"Five", "1101", -1, 5},
                                           LengthCase{"Six", "11100", -1, 6}, LengthCase{"Seven", "11101", -1, 7},
                                           LengthCase{"Eight", "11110", -1, 8}, LengthCase{"Nine", "11111", -1, 9},
                                           LengthCase{"Ten", "1011", 0, 10}, LengthCase{"Long", "1011", 255, 265}),
                         [](const auto& info) { return info.param.name; });

struct OffsetCase {
    const char* name;
    std::string bits;  // after the low byte
    int offset;
};

class WarajevoOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(WarajevoOffsetTest, DecodesTheMatchOffset) {
    const auto& c = GetParam();
    // 6000 literal bytes give room for offsets above 5000 that still point inside the output.
    const bytestring text = Filler(6000, 5);
    TPacker p;
    for (char ch : text) p.Literal(static_cast<unsigned char>(ch));
    // c.bits follows the low byte and picks the high part of the offset.
    p.Bits("100").Byte(0x21).Bits(c.bits);  // length 3, low byte 21h
    const bytestring out = Unpack(p, 6003);
    ASSERT_EQ(out.size(), 6003u);
    // The match begins at position 6000 plus 1 minus the offset; for Wide0000, 0x21 + 7 * 256 =
    // 1825, so the copy starts at 4176.
    const std::size_t source = 6000 + 1 - c.offset;
    EXPECT_EQ(out.substr(6000), text.substr(source, 3));
}

// Bit 1 keeps the offset in one byte; 01 and four bits give high parts 7 to 22; 0000 and 0001 give
// 1 and 2; 001 and two bits give 3 to 6.
INSTANTIATE_TEST_SUITE_P(Cases, WarajevoOffsetTest,
                         ::testing::Values(OffsetCase{"Byte", "1", 0x21},
                                           OffsetCase{"Wide0000", "010000", 0x21 + 7 * 256},
                                           OffsetCase{"Wide1111", "011111", 0x21 + 22 * 256},
                                           OffsetCase{"Wide1010", "011010", 0x21 + 17 * 256},
                                           OffsetCase{"One", "0000", 0x21 + 1 * 256},
                                           OffsetCase{"Two", "0001", 0x21 + 2 * 256},
                                           OffsetCase{"Three", "00100", 0x21 + 3 * 256},
                                           OffsetCase{"Four", "00101", 0x21 + 4 * 256},
                                           OffsetCase{"Five", "00110", 0x21 + 5 * 256},
                                           OffsetCase{"Six", "00111", 0x21 + 6 * 256}),
                         [](const auto& info) { return info.param.name; });

TEST(WarajevoDecompress, StopsWritingAtTheUnpackedLength) {
    TPacker p;
    // The match of length 9 would write ten x bytes before z, but output stops at the requested
    // length, and a length of 0 writes nothing.
    p.Literal('x').Bits("11111").Byte(2).Bits("1").Literal('z');
    EXPECT_EQ(Unpack(p, 4), "xxxx");
    EXPECT_EQ(Unpack(p, 0), "");
}

TEST(WarajevoDecompress, RejectsCorruptData) {
    bool ok = true;
    TPacker beforeStart;
    // From output position 1 an offset of 3 gives source 1 + 1 - 3 = -1.
    beforeStart.Literal('a').Bits("100").Byte(3).Bits("1");  // reaches one byte before the output
    Unpack(beforeStart, 4, &ok);
    EXPECT_FALSE(ok);

    TPacker unwritten;
    // An offset of 1 gives source 1 + 1 - 1 = 1, the position being written, which holds no byte
    // yet.
    unwritten.Literal('a').Bits("100").Byte(1).Bits("1");  // the byte about to be written
    Unpack(unwritten, 4, &ok);
    EXPECT_FALSE(ok);

    TPacker shortInput;
    shortInput.Literal('a').Literal('b');
    // Five bytes are asked for but only two literals exist; the bytes decoded are still returned
    // along with the failure.
    EXPECT_EQ(Unpack(shortInput, 5, &ok), "ab");
    EXPECT_FALSE(ok);

    TPacker missingByte;  // a match whose offset byte is missing
    // Code 1011 reads the length byte 5, after which the offset byte is missing.
    missingByte.Literal('a').Bits("1011").Byte(5);
    Unpack(missingByte, 20, &ok);
    EXPECT_FALSE(ok);

    bytestring out;
    // A bit-area size minus 1 of 4 claims five bytes of bits where only two bytes of data exist.
    EXPECT_FALSE(WarajevoDecompress("ab", 5, 4, out));  // bit area larger than the data
}

// A Warajevo file of blocks laid out one after the other from offset 12.
struct TWarajevoBlock {
    // Going by the loading test, FFFFh marks a packed record and FFFEh a packed sample.
    unsigned length;  // the length field: a data length, FFFFh or FFFEh
    int flag;
    // The extension is written by PackedPayload below.
    bytestring payload;  // data, or the 6-byte extension and the packed bytes
};

bytestring WarajevoFile(const std::vector<TWarajevoBlock>& blocks) {
    std::vector<std::uint32_t> offsets;
    // Each block takes 11 bytes before its payload, two pointers, the length and the flag, so
    // blocks "abc" and "de" start at 12 and 26.
    std::uint32_t offset = 12;
    for (const auto& b : blocks) {
        offsets.push_back(offset);
        offset += static_cast<std::uint32_t>(11 + b.payload.size());
    }
    bytestring file;
    // The file header holds the first and last block offsets and the signature; with no blocks
    // both offsets are 12.
    appendDWordLE(file, offsets.empty() ? 12 : offsets.front());
    appendDWordLE(file, offsets.empty() ? 12 : offsets.back());
    appendDWordLE(file, 0xFFFFFFFFu);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        appendDWordLE(file, i == 0 ? 0 : offsets[i - 1]);
        // Each block stores the offsets of the blocks before and after it; the last block points
        // to the end of the file, and the first has 0 as its previous pointer.
        appendDWordLE(file, i + 1 < blocks.size() ? offsets[i + 1] : offset);
        appendWordLE(file, blocks[i].length);
        appendByte(file, blocks[i].flag);
        file += blocks[i].payload;
    }
    return file;
}

bytestring PackedPayload(const TPacker& packer, int unpackedLength) {
    int a = 0;
    const bytestring packed = packer.Packed(a);
    bytestring payload;
    // Six extension bytes: the unpacked length, the packed size and the bit-area size minus 1,
    // each a little-endian word, followed by the packed bytes.
    appendWordLE(payload, unpackedLength);
    appendWordLE(payload, static_cast<unsigned>(packed.size()));
    appendWordLE(payload, a);
    return payload + packed;
}

TEST(LoadWarajevo, ReadsPlainAndPackedRecordsAndSamples) {
    TPacker record;
    for (char c : std::string("HELLO")) record.Literal(static_cast<unsigned char>(c));
    // Offset 2 at output position 5 gives source 5 + 1 - 2 = 4, the O, and length 9 gives 14 bytes
    // in all.
    record.Bits("11111").Byte(2).Bits("1");  // nine more 'O'
    TPacker sample;
    // A literal F0h and a match of length 3 from it make four F0h bytes.
    sample.Literal(0xF0).Bits("100").Byte(2).Bits("1");
    // The file mixes a header, a plain standard record, a packed custom record with flag 42h, a
    // packed sample and an empty standard record.
    const bytestring file = WarajevoFile({{17, 0, kCode},
                                          {100, 255, Filler(100)},
                                          {0xFFFF, 0x42, PackedPayload(record, 14)},
                                          {0xFFFE, 0x1A, PackedPayload(sample, 4)},
                                          {0, 255, ""}});
    ASSERT_EQ(DetectTapKind(file), warajevotapefile);

    // Records load the same either way; only the sample block changes type, description and pause
    // with convertSamples.
    for (bool convert : {false, true}) {
        SCOPED_TRACE(convert);
        TLoadOptions options;
        options.convertSamples = convert;
        TSpectrumFile document;
        ASSERT_EQ(LoadWarajevo(document, file, options), wr_ok);
        EXPECT_EQ(document.GetDescription2(0), "Warajevo tape files ");
        const auto blocks = ContentBlocks(document);
        ASSERT_EQ(blocks.size(), 5u);
        EXPECT_EQ(document.GetBlockType(blocks[0]), tapebyteheader);
        EXPECT_EQ(document.GetBlockDataString(blocks[0]), kCode);
        EXPECT_EQ(document.GetBlockType(blocks[1]), standardblock);
        EXPECT_EQ(document.GetBlockDataString(blocks[1]), Filler(100));
        EXPECT_EQ(document.GetBlockType(blocks[2]), customblock);
        EXPECT_EQ(document.GetDescription2(blocks[2]), "Flag:66");
        EXPECT_EQ(document.GetBlockDataString(blocks[2]), "HELLOOOOOOOOOO");
        EXPECT_EQ(document.GetBlockDataString(blocks[3]), bytesOf({0xF0, 0xF0, 0xF0, 0xF0}));
        // Flag 1Ah: rate index 3 (44100 Hz), 3 last bits.
        if (convert) {
            EXPECT_EQ(document.GetBlockType(blocks[3]), tzxdirectrecording);
            EXPECT_EQ(document.GetDescription2(blocks[3]), "T-States per sample:79;  Lastbits:3");
            EXPECT_EQ(document.GetPause(blocks[3]), 0);
        } else {
            EXPECT_EQ(document.GetBlockType(blocks[3]), warajevotonesampleblock);
            EXPECT_EQ(document.GetDescription2(blocks[3]), "Freq:44100;  Lastbits:3");
            EXPECT_EQ(document.GetPause(blocks[3]), -1);
        }
        EXPECT_EQ(document.GetBlockType(blocks[4]), standardblock);
        EXPECT_EQ(document.GetBlockLength(blocks[4]), 0);

        // As a TAP file the records get their checksums; the sample has no record.
        bool notAllSaved = false;
        // The sample has no TAP form, so it is dropped from the output and the not-all-saved flag
        // is set.
        EXPECT_EQ(Save(document, &notAllSaved),
                  test::TapRecord(0, kCode) + test::TapRecord(255, Filler(100)) + test::TapRecord(0x42, "HELLOOOOOOOOOO") + test::TapRecord(255, ""));
        EXPECT_TRUE(notAllSaved);
    }
}

TEST(LoadWarajevo, SampleRatesGiveTStatesPerSample) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0x00, "T-States per sample:233;  Lastbits:1"},
        {0x0F, "T-States per sample:159;  Lastbits:8"},
        {0x10, "T-States per sample:116;  Lastbits:1"},
    };
    TPacker sample;
    sample.Literal(0x81);
    // Index 2 is the sample block, just after the two information blocks.
    for (const auto& [flag, text] : cases) {
        TLoadOptions options;
        options.convertSamples = true;
        TSpectrumFile document;
        ASSERT_EQ(LoadWarajevo(document, WarajevoFile({{0xFFFE, flag, PackedPayload(sample, 1)}}), options), wr_ok);
        EXPECT_EQ(document.GetDescription2(2), text);
    }
}

TEST(LoadWarajevo, FailuresKeepTheBlocksBefore) {
    const bytestring good = WarajevoFile({{3, 255, "abc"}, {2, 255, "de"}});
    struct Case {
        const char* name;
        bytestring file;
        std::uint8_t code;
        std::size_t blocks;
    };
    std::vector<Case> cases;
    // Eleven bytes cannot hold the twelve-byte file header, so no block is read.
    cases.push_back({"Short", good.substr(0, 11), wr_endoffile, 0});
    bytestring signature = good;
    // Zeroing one signature byte must be rejected before any block is read.
    signature[8] = 0;
    cases.push_back({"Signature", signature, wr_badsignature, 0});
    // The cut lands five bytes into the second block's header, after the 14 bytes of the first
    // block.
    cases.push_back({"CutBlockHeader", good.substr(0, 12 + 14 + 5), wr_endoffile, 1});
    cases.push_back({"CutData", good.substr(0, good.size() - 1), wr_endoffile, 1});
    bytestring outside = good;
    putDWordLE(outside, 12 + 4, 100000);  // next pointer of the first block
    cases.push_back({"PointerOutside", outside, wr_badpointer, 1});
    bytestring loop = good;
    // The last-block offset is moved away so that reading never reaches the end; the second block
    // then points back to the first and loading stops with two blocks.
    putDWordLE(loop, 4, 1000);  // the last block is never reached
    putDWordLE(loop, 12 + 14 + 4, 12);  // the second block points back to the first
    cases.push_back({"Loop", loop, wr_badpointer, 2});
    bytestring overlap = good;
    // Offset 14 lies inside the first block's own header.
    putDWordLE(overlap, 12 + 4, 14);  // the next block starts inside the first
    cases.push_back({"Overlap", overlap, wr_badpointer, 1});
    TPacker bad;
    // Offset 9 points well before the output start, so unpacking fails after the plain block has
    // been kept.
    bad.Literal('a').Bits("100").Byte(9).Bits("1");
    cases.push_back({"Unpacking", WarajevoFile({{1, 255, "q"}, {0xFFFF, 255, PackedPayload(bad, 4)}}), wr_emptyblock,
                     1});
    // A sample that unpacks to zero bytes is refused as an empty block.
    cases.push_back({"EmptySample", WarajevoFile({{0xFFFE, 0, PackedPayload(TPacker().Literal(1), 0)}}),
                     wr_emptyblock, 0});
    bytestring cutExtension = WarajevoFile({{0xFFFF, 255, PackedPayload(TPacker().Literal(1), 1)}});
    // Four of the six extension bytes remain.
    cases.push_back({"CutExtension", cutExtension.substr(0, 12 + 11 + 4), wr_endoffile, 0});
    cases.push_back({"CutPacked", cutExtension.substr(0, cutExtension.size() - 1), wr_endoffile, 0});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TRecordingUserInterface ui;
        TLoadOptions options = Loud(ui);
        TSpectrumFile document;
        EXPECT_EQ(LoadWarajevo(document, c.file, options), c.code);
        EXPECT_EQ(ContentBlocks(document).size(), c.blocks);
        // Even with showErrors on, LoadWarajevo is expected to show no message for any of these
        // failures.
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST(LoadWarajevo, LibspectrumInvalidBlockOffsetFailsCleanly) {
    QW_REQUIRE_CORPUS();
    const bytestring bytes = test::readFileBytes(test::corpusDir() / "libspectrum" / "invalid-warajevo-blockoffset.tap");
    // A file of only twelve bytes, too short to be detected as Warajevo.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(DetectTapKind(bytes), luntertapefile);
    TSpectrumFile document;
    EXPECT_EQ(LoadTap(document, bytes, Quiet()), tr_invalidblocklength);
    TSpectrumFile forced;
    // Forcing the Warajevo loader gives a pointer error with no content blocks rather than a read
    // past the end.
    EXPECT_EQ(LoadWarajevo(forced, bytes, Quiet()), wr_badpointer);
    EXPECT_TRUE(ContentBlocks(forced).empty());
}

// ---- BASin ----

struct BasinCase {
    const char* name;
    // Picks LoadBasinData instead of LoadBasinCode.
    bool dataFile;
    bytestring file;
    std::uint8_t code;
    std::vector<blocktypes> types;
    std::string description1;
};

class BasinTest : public ::testing::TestWithParam<BasinCase> {};

TEST_P(BasinTest, ReadsHeaderAndData) {
    const auto& c = GetParam();
    test::TRecordingUserInterface ui;
    TSpectrumFile document;
    const std::uint8_t code =
        c.dataFile ? LoadBasinData(document, c.file, Loud(ui)) : LoadBasinCode(document, c.file, Loud(ui));
    EXPECT_EQ(code, c.code);
    // On failure exactly one message, the text for the returned code, must reach the interface; on
    // success none.
    if (c.code != 0)
        EXPECT_EQ(ui.texts(), std::vector<std::string>{std::string(BasinErrorMessage(c.code))});
    else
        EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(document.GetBlockType(0), commonfiletypeinfo);
    std::vector<blocktypes> types;
    for (int i : ContentBlocks(document)) types.push_back(document.GetBlockType(i));
    EXPECT_EQ(types, c.types);
    // Blocks 0 and 1 are the information blocks, so a pair of loaded blocks sits at indexes 2 and
    // 3; the data block gets its own number, no pause text and every byte after the 17-byte
    // header.
    if (types.size() == 2) {
        EXPECT_EQ(document.GetDescription1(2), c.description1);
        EXPECT_NE(document.GetBlockNumber(2), document.GetBlockNumber(3));
        EXPECT_EQ(document.GetBlockDataString(3), c.file.substr(17));
        EXPECT_EQ(document.GetPauseText(3), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BasinTest,
    ::testing::Values(
        BasinCase{"Code", false, test::TapeHeader(3, "CODE", 5, 30000, 0) + Filler(5), 0, {tapebyteheader, standardblock},
                  "BYTES \"CODE\" CODE 30000,5"},
        BasinCase{"CodeWithProgramType", false, test::TapeHeader(0, "CODE", 5, 30000, 0) + Filler(5), 0,
                  {tapebyteheader, standardblock}, "BYTES \"CODE\" CODE 30000,5"},
        BasinCase{"Screen", false, test::TapeHeader(3, "SCR", 6912, 16384, 0) + Filler(6912), 0,
                  {tapescreensheader, standardblock}, "BYTES \"SCR\" SCREEN$"},
        BasinCase{"NumberArray", true, test::TapeHeader(1, "N", 3, 0x8100, 0) + Filler(3), 0, {tapenumheader, standardblock},
                  "DATA# \"N\""},
        BasinCase{"CharacterArray", true, test::TapeHeader(2, "S", 3, 0xC200, 0) + Filler(3), 0,
                  {tapealphaheader, standardblock}, "DATA$ \"S\""},
        BasinCase{"HeaderOnly", false, test::TapeHeader(3, "CODE", 5, 30000, 0), 0, {}, ""},
        BasinCase{"DataHeaderOnly", true, test::TapeHeader(3, "CODE", 5, 30000, 0), 0, {}, ""},
        BasinCase{"Short", false, test::TapeHeader(3, "CODE", 5, 30000, 0).substr(0, 16), br_unexpectedend, {}, ""},
        BasinCase{"Empty", true, "", br_unexpectedend, {}, ""},
        BasinCase{"LengthMismatch", false, test::TapeHeader(3, "CODE", 100, 30000, 0) + Filler(99), br_unmatchinglength, {},
                  ""},
        BasinCase{"NotAnArray", true, test::TapeHeader(3, "CODE", 5, 30000, 0) + Filler(5), br_missingarray, {}, ""},
        BasinCase{"ArrayLengthMismatch", true, test::TapeHeader(1, "N", 4, 0x8100, 0) + Filler(3), br_unmatchinglength, {},
                  ""}),
    [](const auto& info) { return info.param.name; });

TEST(Basin, ShowsNoMessageUnlessAsked) {
    test::TRecordingUserInterface ui;
    TLoadOptions options;
    options.ui = &ui;
    TSpectrumFile document;
    // The input is shorter than a header, but with no showErrors option no message is shown.
    EXPECT_EQ(LoadBasinCode(document, "short", options), br_unexpectedend);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace qw
