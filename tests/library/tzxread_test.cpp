#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "common/format.h"
#include "library/csw.h"
#include "library/metafile.h"
#include "library/spectrumfile.h"
#include "library/tap.h"
#include "library/tzx.h"
#include "support/corpus.h"
#include "support/recording_ui.h"

namespace qw {
namespace {

// ---- Building TZX bytes ----

bytestring W(unsigned value) {
    bytestring s;
    appendWordLE(s, value);
    return s;
}

bytestring T(unsigned value) {
    bytestring s;
    appendWordLE(s, value);
    appendByte(s, value >> 16);
    return s;
}

bytestring D(std::uint32_t value) {
    bytestring s;
    appendDWordLE(s, value);
    return s;
}

bytestring B(unsigned value) { return bytesOf({value}); }

// A byte-counted text.
bytestring Txt(std::string_view text) { return B(static_cast<unsigned>(text.size())) + bytestring(text); }

// Flag, data and checksum.
bytestring Rec(unsigned flag, std::string_view data, int checksum = -1) {
    return B(flag) + bytestring(data) + B(checksum < 0 ? TapeChecksum(static_cast<int>(flag), data) : checksum);
}

bytestring Tzx(int minor, const std::vector<bytestring>& blocks) {
    bytestring s = "ZXTape!\x1A";
    appendByte(s, 1);
    appendByte(s, static_cast<unsigned>(minor));
    for (const bytestring& block : blocks) s += block;
    return s;
}

// A 17-byte program header.
bytestring ProgramHeader() {
    return B(0) + "hello     " + W(20) + W(10) + W(20);
}

// An ID 35h custom block.
bytestring Custom(std::string_view id, std::string_view body) {
    bytestring field(id);
    field.resize(kTzxCustomIdLength, ' ');
    return B(0x35) + field + D(static_cast<std::uint32_t>(body.size())) + bytestring(body);
}

// ---- Reading results ----

constexpr int kInfoBlocks = 3;  // file type, file info, version

struct Row {
    blocktypes type = noblock;
    int number = 0;
    std::vector<std::string> params;
    int pause = -1;
    bytestring data;
    int length = -1;
};

std::vector<Row> Rows(const TSpectrumFile& document, int from = kInfoBlocks) {
    std::vector<Row> rows;
    for (int i = from; i < document.GetBlockCount(); ++i) {
        Row row;
        std::string params;
        document.GetBlockParams(i, row.type, params, row.pause);
        row.params = SplitParams(params);
        row.number = document.GetBlockNumber(i);
        row.data = document.GetBlockDataString(i);
        row.length = document.GetBlockLength(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<blocktypes> Types(const std::vector<Row>& rows) {
    std::vector<blocktypes> types;
    for (const Row& row : rows) types.push_back(row.type);
    return types;
}

struct Loaded {
    std::uint8_t code = 0;
    bool mismatch = false;
    std::vector<Row> rows;
};

Loaded Load(std::string_view bytes, bool collapse = false) {
    TSpectrumFile document;
    TLoadOptions options;
    options.collapseGroups = collapse;
    Loaded result;
    result.code = LoadTzx(document, bytes, options, false, &result.mismatch);
    result.rows = Rows(document);
    return result;
}

// ---- Header and version ----

TEST(TzxRead, HeaderFaults) {
    struct Case {
        bytestring bytes;
        std::uint8_t code;
        const char* message;
    };
    const Case cases[] = {
        {"", tz_unexpectedend, "Unexpected end of file!"},
        {"ZXTape!\x1A\x01", tz_unexpectedend, "Unexpected end of file!"},
        {bytestring("ZXTape!\x1B\x01\x14", 10), tz_badsignature, "Bad signature!"},
        {bytestring("ZXTapf!\x1A\x01\x14", 10), tz_badsignature, "Bad signature!"},
    };
    for (const Case& c : cases) {
        TSpectrumFile document;
        test::TRecordingUserInterface ui;
        TLoadOptions options;
        options.ui = &ui;
        options.showErrors = true;
        EXPECT_EQ(LoadTzx(document, c.bytes, options), c.code) << c.message;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(document.GetBlockCount(), 0);
    }
}

TEST(TzxRead, InformationBlocksAndVersionText) {
    const std::pair<std::pair<int, int>, const char*> cases[] = {
        {{1, 20}, "1.20"}, {{1, 13}, "1.13"}, {{1, 2}, "1.2"}, {{2, 0}, "2.0"}};
    for (const auto& [version, text] : cases) {
        bytestring bytes = "ZXTape!\x1A";
        appendByte(bytes, static_cast<unsigned>(version.first));
        appendByte(bytes, static_cast<unsigned>(version.second));
        TSpectrumFile document;
        TLoadOptions options;
        options.crcText = "12345678";
        ASSERT_EQ(LoadTzx(document, bytes, options), tz_ok);
        ASSERT_EQ(document.GetBlockCount(), 3);
        EXPECT_EQ(document.GetBlockType(0), commonfiletypeinfo);
        EXPECT_EQ(document.GetBlockType(1), commonfileinfo);
        const auto rows = Rows(document, 2);
        EXPECT_EQ(rows[0].type, commonversioninfo);
        EXPECT_EQ(rows[0].params, std::vector<std::string>{text});
    }
}

// IDs 16h, 17h, 34h and 40h exist below version 1.20 only; 18h, 19h, 2Bh and 4Bh from 1.20.
// Elsewhere they are kept as extension rule blocks with a 4-byte length.
TEST(TzxRead, VersionDependentIds) {
    const bytestring raw = D(3) + "abc";
    const bytestring csw = B(0x18) + D(13) + W(0) + T(44100) + B(1) + D(3) + "\x01\x02\x03";
    const bytestring c64rom = B(0x16) + D(40) + bytestring(33, '\0') + T(0);
    const bytestring c64turbo = B(0x17) + D(22) + bytestring(15, '\0') + T(0);
    const bytestring emulation = B(0x34) + bytestring(8, '\0');
    const bytestring snapshot = B(0x40) + B(0) + T(2) + "ab";
    const bytestring generalized = B(0x19) + D(14) + bytestring(14, '\0');
    const bytestring level = B(0x2B) + D(1) + B(1);
    const bytestring kcs = B(0x4B) + D(12) + bytestring(12, '\0');
    const bytestring pokes = Custom("POKEs", Txt("x") + B(0));
    struct Case {
        int minor;
        bytestring block;
        blocktypes first;
        bool mismatch;
    };
    const Case cases[] = {
        {13, B(0x18) + raw, tzxexceptionruleblock, true},
        {20, csw, cswrecordingblock, false},
        {13, B(0x19) + raw, tzxexceptionruleblock, true},
        {20, generalized, noblock, false},  // neither sync nor data: no blocks
        {13, B(0x2B) + raw, tzxexceptionruleblock, true},
        {20, level, cswsetsignallevel, false},
        {13, B(0x4B) + raw, tzxexceptionruleblock, true},
        {21, kcs, tzxkcsdata, false},
        {13, c64rom, tzxc64block, false},
        {20, B(0x16) + raw, tzxexceptionruleblock, true},
        {13, c64turbo, tzxc64turboblock, false},
        {20, B(0x17) + raw, tzxexceptionruleblock, true},
        {13, emulation, rreginfo, false},
        {20, B(0x34) + raw, tzxexceptionruleblock, true},
        {13, snapshot, tzxsnapshotblock, false},
        {20, B(0x40) + raw, tzxexceptionruleblock, true},
        {13, pokes, tzxpoketrainerlist, false},
        {20, pokes, tzxcustominfoblock, false},
        {13, B(0xFF) + raw, tzxexceptionruleblock, true},
        {21, B(0x3F) + raw, tzxexceptionruleblock, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "1." << c.minor << " ID " << std::hex << int(byteAt(c.block, 0)));
        const Loaded loaded = Load(Tzx(c.minor, {c.block}));
        if (c.first == tzxexceptionruleblock) {
            EXPECT_EQ(loaded.code, tz_ok);
            ASSERT_EQ(loaded.rows.size(), 1u);
            EXPECT_EQ(loaded.rows[0].type, tzxexceptionruleblock);
            EXPECT_EQ(loaded.rows[0].data, "abc");
            EXPECT_EQ(std::stoi(loaded.rows[0].params.at(0), nullptr, 16), byteAt(c.block, 0));
        } else if (c.first == noblock) {
            EXPECT_EQ(loaded.code, tz_ok);
            EXPECT_TRUE(loaded.rows.empty());
        } else {
            EXPECT_EQ(loaded.code, tz_ok);
            ASSERT_FALSE(loaded.rows.empty());
            EXPECT_EQ(loaded.rows[0].type, c.first);
        }
        EXPECT_EQ(loaded.mismatch, c.mismatch);
    }
}

TEST(TzxRead, VersionMismatchNotice) {
    const bytestring oldCsw = Tzx(13, {B(0x18) + D(1) + "x"});
    const char* notice =
        "TZX version mismatch has been detected. That caused blocks to appear as \"Extension rule blocks\". "
        "Please save the file back to disk to correct the version number and to get full access to those blocks";
    {
        TSpectrumFile document;
        test::TRecordingUserInterface ui;
        TLoadOptions options;
        options.ui = &ui;
        options.showErrors = true;
        EXPECT_EQ(LoadTzx(document, oldCsw, options), tz_ok);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, notice);
    }
    {
        // Not requested: nothing shown.
        TSpectrumFile document;
        test::TRecordingUserInterface ui;
        TLoadOptions options;
        options.ui = &ui;
        options.showErrors = true;
        EXPECT_EQ(LoadTzx(document, oldCsw, options, false), tz_ok);
        EXPECT_TRUE(ui.messages.empty());
    }
    {
        // An error shown takes the place of the notice.
        TSpectrumFile document;
        test::TRecordingUserInterface ui;
        TLoadOptions options;
        options.ui = &ui;
        options.showErrors = true;
        EXPECT_EQ(LoadTzx(document, oldCsw + B(0x12), options), tz_unexpectedend);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unexpected end of file!"});
    }
    {
        // Without messages the notice can still be asked for.
        TSpectrumFile document;
        test::TRecordingUserInterface ui;
        TLoadOptions options;
        options.ui = &ui;
        EXPECT_EQ(LoadTzx(document, oldCsw, options, true), tz_ok);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{notice});
    }
}

// ---- Tape records ----

TEST(TzxRead, StandardSpeedRecords) {
    const bytestring data = "\x01\x02\x03";
    const Loaded loaded = Load(Tzx(20, {
                                           B(0x10) + W(500) + W(19) + Rec(0, ProgramHeader()),
                                           B(0x10) + W(1000) + W(5) + Rec(255, data),
                                           B(0x10) + W(0) + W(5) + Rec(255, data, 0x55),
                                           B(0x10) + W(7) + W(5) + Rec(9, data),
                                           B(0x10) + W(3) + W(1) + "z",
                                           B(0x10) + W(4) + W(0),
                                       }));
    ASSERT_EQ(loaded.code, tz_ok);
    ASSERT_EQ(loaded.rows.size(), 6u);
    EXPECT_EQ(loaded.rows[0].type, tapeprogramlineheader);
    EXPECT_EQ(loaded.rows[0].pause, 500);
    EXPECT_EQ(loaded.rows[1].type, standardblock);
    EXPECT_EQ(loaded.rows[1].data, data);
    EXPECT_EQ(loaded.rows[1].pause, 1000);
    EXPECT_EQ(loaded.rows[2].type, brokenblock);
    EXPECT_EQ(loaded.rows[2].pause, 0);
    EXPECT_EQ(loaded.rows[3].type, customblock);
    EXPECT_EQ(loaded.rows[4].type, fragmentblock);
    EXPECT_EQ(loaded.rows[4].data, "z");
    EXPECT_EQ(loaded.rows[4].pause, 3);
    EXPECT_EQ(loaded.rows[5].type, fragmentblock);
    EXPECT_EQ(loaded.rows[5].length, 0);
    for (std::size_t i = 1; i < loaded.rows.size(); ++i)
        EXPECT_NE(loaded.rows[i].number, loaded.rows[i - 1].number);
}

TEST(TzxRead, TurboAndPureDataKeepTheirTiming) {
    const bytestring data = "\x10\x20";
    const bytestring turbo = B(0x11) + W(2000) + W(600) + W(700) + W(800) + W(1600) + W(4000) + B(6) + W(1234) +
                             T(4) + Rec(255, data, 0);
    const bytestring pure = B(0x14) + W(900) + W(1800) + B(7) + W(55) + T(4) + Rec(255, data);
    const Loaded loaded = Load(Tzx(13, {turbo, pure}));
    ASSERT_EQ(loaded.code, tz_ok);
    ASSERT_EQ(loaded.rows.size(), 4u);
    // A wrong checksum gives a broken block followed by the joined turbo data.
    EXPECT_EQ(loaded.rows[0].type, brokenblock);
    EXPECT_EQ(loaded.rows[0].pause, 1234);
    EXPECT_EQ(loaded.rows[1].type, tzxturbodata);
    EXPECT_EQ(loaded.rows[1].number, loaded.rows[0].number);
    EXPECT_EQ(loaded.rows[1].params,
              (std::vector<std::string>{"2000", "600", "700", "800", "1600", "4000", "6"}));
    EXPECT_EQ(loaded.rows[1].pause, 1234);
    EXPECT_EQ(loaded.rows[2].type, standardblock);
    EXPECT_EQ(loaded.rows[2].data, data);
    EXPECT_EQ(loaded.rows[3].type, tzxpuredata);
    EXPECT_EQ(loaded.rows[3].number, loaded.rows[2].number);
    EXPECT_EQ(loaded.rows[3].params, (std::vector<std::string>{"900", "1800", "7"}));
    EXPECT_EQ(loaded.rows[3].pause, 55);
}

// ---- Pulses, control flow, information ----

TEST(TzxRead, PulseSequenceTexts) {
    const std::pair<std::vector<int>, const char*> cases[] = {
        {{2168, 2168, 2168, 667, 735}, "2168 *3, 667, 735"},
        {{5}, "5"},
        {{1, 1}, "1 *2"},
        {{1, 2, 2, 1}, "1, 2 *2, 1"},
        {{0, 65535, 65535}, "0, 65535 *2"},
        {{}, ""},
    };
    for (const auto& [pulses, text] : cases) {
        bytestring block = B(0x13) + B(static_cast<unsigned>(pulses.size()));
        for (int pulse : pulses) block += W(static_cast<unsigned>(pulse));
        const Loaded loaded = Load(Tzx(20, {block}));
        ASSERT_EQ(loaded.code, tz_ok);
        ASSERT_EQ(loaded.rows.size(), 1u);
        EXPECT_EQ(loaded.rows[0].type, tzxgenericpulses);
        EXPECT_EQ(loaded.rows[0].params, std::vector<std::string>{text}) << text;
        EXPECT_EQ(TzxPulseText(pulses), text);
    }
}

// Seven pure tones after the three information blocks make the highest block number 10.
std::vector<bytestring> TenBlocks() {
    return std::vector<bytestring>(7, B(0x12) + W(2168) + W(100));
}

int Target(const Row& row) { return ParseInteger(row.params.at(0)).value_or(-1); }

TEST(TzxRead, JumpOffsets) {
    const std::pair<int, int> cases[] = {{-2, 9}, {0, 11}, {1, 12}, {5, 16}, {-11, 0}, {-32768, 11 - 32768}};
    for (const auto& [offset, target] : cases) {
        auto blocks = TenBlocks();
        blocks.push_back(B(0x23) + W(static_cast<unsigned>(offset) & 0xFFFF));
        const Loaded loaded = Load(Tzx(20, blocks));
        ASSERT_EQ(loaded.code, tz_ok);
        ASSERT_EQ(loaded.rows.back().type, tzxjumpblock);
        EXPECT_EQ(loaded.rows.back().number, 11);
        EXPECT_EQ(Target(loaded.rows.back()), target) << offset;
    }
}

TEST(TzxRead, CallSequenceAndSelection) {
    auto blocks = TenBlocks();
    blocks.push_back(B(0x26) + W(0));
    blocks.push_back(B(0x26) + W(3) + W(static_cast<unsigned>(-1) & 0xFFFF) + W(2) + W(0));
    const bytestring entries = B(2) + W(1) + Txt("Side A") + W(static_cast<unsigned>(-3) & 0xFFFF) + Txt("B");
    blocks.push_back(B(0x28) + W(static_cast<unsigned>(entries.size())) + entries);
    blocks.push_back(B(0x27));
    const Loaded loaded = Load(Tzx(20, blocks));
    ASSERT_EQ(loaded.code, tz_ok);
    // The empty call sequence adds nothing: the calls are block 11.
    const std::vector<Row> rows(loaded.rows.begin() + 7, loaded.rows.end());
    ASSERT_EQ(Types(rows), (std::vector<blocktypes>{tzxcallblock, tzxcallblock, tzxcallblock, tzxselectionblock,
                                                    tzxselectionblock, tzxreturnblock}));
    EXPECT_EQ(Target(rows[0]), 10);
    EXPECT_EQ(Target(rows[1]), 13);
    EXPECT_EQ(Target(rows[2]), 11);
    EXPECT_EQ(rows[0].number, 11);
    EXPECT_EQ(rows[2].number, 11);
    EXPECT_EQ(rows[3].number, 12);
    EXPECT_EQ(rows[4].number, 12);
    EXPECT_EQ(Target(rows[3]), 13);
    EXPECT_EQ(rows[3].params.at(1), "Side A");
    EXPECT_EQ(Target(rows[4]), 9);
    EXPECT_EQ(rows[4].params.at(1), "B");
    EXPECT_EQ(rows[5].number, 13);
}

TEST(TzxRead, SimpleBlocks) {
    const Loaded loaded = Load(Tzx(20, {
                                           B(0x20) + W(0),
                                           B(0x20) + W(1500),
                                           B(0x21) + Txt("Level 1"),
                                           B(0x22),
                                           B(0x24) + W(3),
                                           B(0x25),
                                           B(0x2A) + D(0),
                                           B(0x2B) + D(1) + B(0),
                                           B(0x30) + Txt("Hello"),
                                           B(0x31) + B(5) + Txt("Wait"),
                                           B(0x15) + W(79) + W(250) + B(3) + T(2) + "\xF0\x0F",
                                           bytestring("\x5AXTape!\x1A\x01\x14", 10),
                                       }));
    ASSERT_EQ(loaded.code, tz_ok);
    const auto& r = loaded.rows;
    ASSERT_EQ(Types(r), (std::vector<blocktypes>{tzxstopblock, tzxpauseblock, tzxgroupstartblock, tzxgroupendblock,
                                                 tzxloopstartblock, tzxloopendblock, tzxstoptape48kblock,
                                                 cswsetsignallevel, tzxtextblock, tzxmessageblock,
                                                 tzxdirectrecording, tzxskipblock}));
    EXPECT_EQ(r[1].params, std::vector<std::string>{"1500"});
    EXPECT_EQ(r[1].pause, -1);
    EXPECT_EQ(r[2].params, std::vector<std::string>{"Level 1"});
    EXPECT_EQ(r[4].params, std::vector<std::string>{"3"});
    EXPECT_EQ(r[7].params, std::vector<std::string>{"low"});
    EXPECT_EQ(r[8].params, std::vector<std::string>{"Hello"});
    EXPECT_EQ(r[9].params, (std::vector<std::string>{"Wait", "5"}));
    EXPECT_EQ(r[10].params, (std::vector<std::string>{"79", "3"}));
    EXPECT_EQ(r[10].pause, 250);
    EXPECT_EQ(r[10].data, "\xF0\x0F");
}

TEST(TzxRead, ArchiveInfoNames) {
    const std::pair<int, const char*> names[] = {
        {0x00, "Title"}, {0x01, "Publisher"}, {0x02, "Author"},     {0x03, "Year"},  {0x04, "Language"},
        {0x05, "Type"},  {0x06, "Price"},     {0x07, "Protection"}, {0x08, "Origin"}, {0xFF, "Comment"},
        {0x09, "(09)"},  {0x10, "(10)"},      {0xFE, "(FE)"},
    };
    for (const auto& [id, name] : names) EXPECT_EQ(TzxArchiveName(id), name);
    EXPECT_EQ(FindTzxArchiveId("software HOUSE"), 1);
    EXPECT_EQ(FindTzxArchiveId("loader"), 7);
    EXPECT_EQ(FindTzxArchiveId("(09)"), -1);

    const bytestring items = B(3) + B(0) + Txt("Game") + B(9) + Txt("odd") + B(0xFF) + Txt("Note");
    const Loaded loaded = Load(Tzx(20, {B(0x32) + W(static_cast<unsigned>(items.size())) + items}));
    ASSERT_EQ(loaded.code, tz_ok);
    ASSERT_EQ(loaded.rows.size(), 3u);
    EXPECT_EQ(loaded.rows[0].params, (std::vector<std::string>{"Title", "Game"}));
    EXPECT_EQ(loaded.rows[1].params, (std::vector<std::string>{"(09)", "odd"}));
    EXPECT_EQ(loaded.rows[2].params, (std::vector<std::string>{"Comment", "Note"}));
    EXPECT_EQ(loaded.rows[2].number, loaded.rows[0].number);
}

TEST(TzxRead, HardwareTables) {
    struct Case {
        int type, id, use;
        bool list17;
        std::array<std::string, 3> texts;
    };
    const Case cases[] = {
        {0, 0, 0, false, {"Computer", "ZX Spectrum 16k", "runs & could use"}},
        {0, 12, 1, false, {"Computer", "ZX-81 with  1k RAM", "runs & uses"}},
        {0, 29, 2, false, {"Computer", "Commodore 128", "runs & doesn't use"}},
        {0, 30, 3, false, {"Computer", "(1E)", "doesn't run on"}},
        {0, 30, 3, true, {"Computer", "Inves Spectrum+", "doesn't run on"}},
        {0, 45, 0, true, {"Computer", "ZX-97", "runs & could use"}},
        {0, 46, 0, true, {"Computer", "(2E)", "runs & could use"}},
        {8, 4, 0, false, {"Parallel port", "DK\xB4Tronics", "runs & could use"}},
        {3, 4, 0, false, {"Sound device", "AY ACB stereo (A+C=left, B+C=right); Melodik", "runs & could use"}},
        {15, 0, 0, false, {"EPROM programmer", "Orme Electronics", "runs & could use"}},
        {16, 0, 0, false, {"(10)", "(00)", "runs & could use"}},
        {16, 3, 0, true, {"Graphics", "Lambda Colour", "runs & could use"}},
        {17, 1, 9, true, {"(11)", "(01)", "(09)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(TzxHardwareTexts(c.type, c.id, c.use, c.list17), c.texts) << c.type;

    EXPECT_EQ(TzxHardwareIdNames(0, false).size(), 30u);
    EXPECT_EQ(TzxHardwareIdNames(0, true).size(), 46u);
    EXPECT_EQ(TzxHardwareIdNames(1, true).size(), 24u);
    EXPECT_TRUE(TzxHardwareIdNames(16, false).empty());
    EXPECT_EQ(FindTzxHardwareType("graphics", false), -1);
    EXPECT_EQ(FindTzxHardwareType("graphics", true), 16);
    EXPECT_EQ(FindTzxHardwareId(2, "softrom", true), 6);
    EXPECT_EQ(FindTzxHardwareId(2, "softrom", false), -1);

    // The file version picks the list.
    const bytestring block = B(0x33) + B(2) + B(0) + B(1) + B(1) + B(16) + B(0) + B(3);
    const Loaded old = Load(Tzx(13, {block}));
    const Loaded current = Load(Tzx(20, {block}));
    ASSERT_EQ(old.rows.size(), 2u);
    ASSERT_EQ(current.rows.size(), 2u);
    EXPECT_EQ(old.rows[0].params, (std::vector<std::string>{"Computer", "ZX Spectrum 48k, Plus", "runs & uses"}));
    EXPECT_EQ(old.rows[1].params, (std::vector<std::string>{"(10)", "(00)", "doesn't run on"}));
    EXPECT_EQ(current.rows[1].params, (std::vector<std::string>{"Graphics", "WRX Hi-Res", "doesn't run on"}));
    EXPECT_EQ(current.rows[1].number, current.rows[0].number);
}

TEST(TzxRead, EmulationInfo) {
    // R register, video synchronisation 3 (bits 3 and 4), autoload; delay 2, 60 Hz.
    const Loaded loaded = Load(Tzx(13, {B(0x34) + W(0x0219) + B(2) + W(60) + bytesOf({0, 0, 0})}));
    ASSERT_EQ(loaded.code, tz_ok);
    ASSERT_EQ(loaded.rows.size(), 14u);
    EXPECT_EQ(loaded.rows[0].type, rreginfo);
    EXPECT_EQ(loaded.rows[0].params, std::vector<std::string>{"Yes"});
    EXPECT_EQ(loaded.rows[1].type, ldirinfo);
    EXPECT_EQ(loaded.rows[1].params, std::vector<std::string>{"No"});
    EXPECT_EQ(loaded.rows[2].type, videosyncinfo);
    EXPECT_EQ(loaded.rows[2].params, std::vector<std::string>{"Low"});
    EXPECT_NE(loaded.rows[0].number, loaded.rows[1].number);
    const std::vector<std::vector<std::string>> entries = {
        {"R register emulation", "Yes"},  {"LDIR emulation", "No"},
        {"Hi-res color emulation", "No"}, {"Video synchronisation", "Low"},
        {"Fast loading at ROM loader", "No"}, {"Border emulation", "No"},
        {"Screen refresh mode", "No"},    {"Playing tape immediately", "No"},
        {"Autoload enabled", "Yes"},      {"Screen refresh delay", "2"},
        {"Interrupt frequency", "60"},
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Row& row = loaded.rows[3 + i];
        EXPECT_EQ(row.type, tzxemulationblock);
        EXPECT_EQ(row.params, entries[i]);
        EXPECT_EQ(row.number, loaded.rows[3].number);
    }
}

TEST(TzxRead, C64Blocks) {
    bytestring rom = B(0x16) + D(42);
    for (unsigned v : {616u, 3u, 1176u, 896u, 616u, 896u, 896u, 616u}) rom += W(v);
    rom += B(2);  // no checksum bit
    for (unsigned v : {1176u, 896u, 1176u, 616u, 616u, 4u}) rom += W(v);
    rom += B(7) + B(1) + W(300) + T(2) + "ab";
    const bytestring turbo = B(0x17) + D(20) + W(500) + W(900) + B(0x0E) + W(12) + B(0xAA) + B(8) + B(0) + W(3) +
                             B(0x55) + W(40) + T(1) + "q";
    const Loaded loaded = Load(Tzx(13, {rom, turbo}));
    ASSERT_EQ(loaded.code, tz_ok);
    ASSERT_EQ(loaded.rows.size(), 2u);
    EXPECT_EQ(loaded.rows[0].params,
              (std::vector<std::string>{"616", "3", "1176", "896", "616", "896", "896", "616", "none", "1176", "896",
                                        "1176", "616", "616", "4", "7", "MS bit first"}));
    EXPECT_EQ(loaded.rows[0].pause, 300);
    EXPECT_EQ(loaded.rows[0].data, "ab");
    EXPECT_EQ(loaded.rows[1].params, (std::vector<std::string>{"500", "900", "2", "after the byte", "1", "12", "170",
                                                               "8", "LS bit first", "3", "85"}));
    EXPECT_EQ(loaded.rows[1].pause, 40);
    EXPECT_EQ(loaded.rows[1].data, "q");
}

TEST(TzxRead, Snapshots) {
    const std::pair<unsigned, const char*> cases[] = {{0, "Z80"}, {1, "SNA"}, {2, "unknown"}, {255, "unknown"}};
    for (const auto& [type, text] : cases) {
        const Loaded loaded = Load(Tzx(13, {B(0x40) + B(type) + T(3) + "xyz"}));
        ASSERT_EQ(loaded.rows.size(), 1u);
        EXPECT_EQ(loaded.rows[0].params, std::vector<std::string>{text});
        EXPECT_EQ(loaded.rows[0].data, "xyz");
    }
}

// ---- Custom information ----

TEST(TzxRead, NamedCustomBlocksBelow120) {
    const bytestring pokes = Txt("Cheats") + B(2) + Txt("Lives") + B(2) + B(0x03) + W(40000) + B(9) + B(3) +
                             B(0x38) + W(40001) + B(1) + B(2) + Txt("None") + B(0);
    const bytestring screen = Txt("") + B(2) + bytestring(kScreenLength, '\x42');
    const Loaded loaded = Load(Tzx(13, {
                                           Custom("POKEs", pokes),
                                           Custom("Spectrum Screen", screen),
                                           Custom("Quillwork docmnt", Txt("") + "text"),
                                           Custom("Picture", B(1) + Txt("Cover") + "JFIF"),
                                           Custom("Instructions", "Press a key"),
                                           Custom("  Other id ", "raw"),
                                       }));
    ASSERT_EQ(loaded.code, tz_ok);
    const auto& r = loaded.rows;
    ASSERT_EQ(Types(r), (std::vector<blocktypes>{tzxpoketrainerlist, tzxtrainerblock, tzxpokeblock, tzxpokeblock,
                                                 tzxtrainerblock, tzxseparatescreensblock, tzxquillworkblock,
                                                 tzxpictureblock, tzxasciiblock, tzxcustominfoblock}));
    EXPECT_EQ(r[0].params, std::vector<std::string>{"Cheats"});
    EXPECT_EQ(r[1].params, (std::vector<std::string>{"1", "Lives"}));
    EXPECT_EQ(r[2].params, (std::vector<std::string>{"40000", "9", "3", "3"}));
    EXPECT_EQ(r[3].params, (std::vector<std::string>{"40001", "?", "?", "?"}));
    EXPECT_EQ(r[4].params, (std::vector<std::string>{"2", "None"}));
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(r[static_cast<std::size_t>(i)].number, r[0].number);
    EXPECT_EQ(r[5].params, (std::vector<std::string>{"Loading Screen", "2"}));
    EXPECT_EQ(r[5].data, bytestring(kScreenLength, '\x42'));
    EXPECT_EQ(r[6].params, std::vector<std::string>{"Instructions"});
    EXPECT_EQ(r[6].data, "text");
    EXPECT_EQ(r[7].params, (std::vector<std::string>{"Cover", "JPG"}));
    EXPECT_EQ(r[7].data, "JFIF");
    EXPECT_EQ(r[8].data, "Press a key");
    EXPECT_EQ(r[9].params, std::vector<std::string>{"Other id"});
    EXPECT_EQ(r[9].data, "raw");
}

TEST(TzxRead, CustomBlocksFrom120AreGeneric) {
    const Loaded loaded = Load(Tzx(20, {Custom("Instructions", "Press a key")}));
    ASSERT_EQ(loaded.rows.size(), 1u);
    EXPECT_EQ(loaded.rows[0].type, tzxcustominfoblock);
    EXPECT_EQ(loaded.rows[0].params, std::vector<std::string>{"Instructions"});
    EXPECT_EQ(loaded.rows[0].data, "Press a key");
}

// ---- Generalized data ----

bytestring Generalized(unsigned pause, std::uint32_t totp, unsigned npp, unsigned asp, std::uint32_t totd,
                       unsigned npd, unsigned asd, const bytestring& rest, int lengthDelta = 0) {
    const bytestring body = W(pause) + D(totp) + B(npp) + B(asp) + D(totd) + B(npd) + B(asd) + rest;
    return B(0x19) + D(static_cast<std::uint32_t>(static_cast<int>(body.size()) + lengthDelta)) + body;
}

TEST(TzxRead, GeneralizedSyncAndData) {
    const bytestring sync = B(0) + W(2168) + W(0) + B(1) + W(667) + W(735);  // 2 symbols of 2 pulses
    const bytestring stream = B(0) + W(3223) + B(1) + W(1) + B(0) + W(0);
    const bytestring symbols = B(2) + W(855) + W(855) + B(3) + W(1710) + W(1710);
    const bytestring data = "\xA5\x0F";
    const Loaded loaded = Load(Tzx(20, {Generalized(700, 3, 2, 2, 16, 2, 2, sync + stream + symbols + data)}));
    ASSERT_EQ(loaded.code, tz_ok);
    const auto& r = loaded.rows;
    ASSERT_EQ(Types(r), (std::vector<blocktypes>{tzxgeneralizedsync, tzxpilotsyncsymbols, tzxpilotsyncsymbols,
                                                 tzxpilotsyncdatastream, tzxgeneralizeddata, tzxdatasymbols,
                                                 tzxdatasymbols, tzxdatastream}));
    for (const Row& row : r) EXPECT_EQ(row.number, r[0].number);
    EXPECT_EQ(r[0].params, (std::vector<std::string>{"3", "2"}));
    EXPECT_EQ(r[0].pause, 700);
    EXPECT_EQ(r[1].params, (std::vector<std::string>{"0", "Opposite as current", "2168"}));
    EXPECT_EQ(r[2].params, (std::vector<std::string>{"1", "Same as current", "667, 735"}));
    EXPECT_EQ(r[3].params, std::vector<std::string>{"#0 *3223, #1, #0 *0"});
    EXPECT_EQ(r[4].params, (std::vector<std::string>{"16", "2", "16", "1"}));
    EXPECT_EQ(r[4].pause, 700);
    EXPECT_EQ(r[5].params, (std::vector<std::string>{"0", "Force low", "855, 855"}));
    EXPECT_EQ(r[6].params, (std::vector<std::string>{"1", "Force high", "1710, 1710"}));
    EXPECT_EQ(r[7].data, data);
}

TEST(TzxRead, GeneralizedAlphabetSizes) {
    struct Case {
        unsigned asd;
        std::uint32_t totd;
        int bits;
        std::size_t dataBytes;
    };
    // ASD 0 stands for 256 symbols.
    const Case cases[] = {{1, 5, 0, 0}, {2, 9, 1, 2}, {3, 4, 2, 1}, {4, 5, 2, 2}, {5, 3, 3, 2}, {0, 2, 8, 2}};
    for (const Case& c : cases) {
        const unsigned symbols = c.asd == 0 ? 256 : c.asd;
        bytestring rest;
        for (unsigned i = 0; i < symbols; ++i) rest += B(0) + W(100);
        rest += bytestring(c.dataBytes, '\x33');
        const Loaded loaded = Load(Tzx(20, {Generalized(0, 0, 1, 0, c.totd, 1, c.asd, rest)}));
        ASSERT_EQ(loaded.code, tz_ok) << c.asd;
        ASSERT_EQ(loaded.rows.size(), symbols + 2);
        EXPECT_EQ(loaded.rows[0].type, tzxgeneralizeddata);
        EXPECT_EQ(loaded.rows[0].params, (std::vector<std::string>{std::to_string(c.totd), "1",
                                                                   std::to_string(c.totd * c.bits),
                                                                   std::to_string(c.bits)}));
        EXPECT_EQ(loaded.rows.back().type, tzxdatastream);
        EXPECT_EQ(loaded.rows.back().length, static_cast<int>(c.dataBytes));
        EXPECT_EQ(loaded.rows.back().number, loaded.rows[0].number);
    }
}

TEST(TzxRead, GeneralizedFaults) {
    const bytestring symbols = B(0) + W(100) + B(0) + W(200);
    struct Case {
        const char* what;
        bytestring block;
        std::uint8_t code;
        std::size_t rows;
    };
    const Case cases[] = {
        {"length one byte short", Generalized(0, 0, 1, 0, 8, 1, 2, symbols + "x", -1), tz_unexpectedend, 3},
        {"length one byte long", Generalized(0, 0, 1, 0, 8, 1, 2, symbols + "x", 1), tz_unexpectedend, 3},
        {"data past the end", Generalized(0, 0, 1, 0, 800, 1, 2, symbols + "x", 99), tz_unexpectedend, 3},
        {"symbols past the end", Generalized(0, 0, 1, 0, 8, 1, 4, symbols), tz_unexpectedend, 1},
        {"sync stream past the end", Generalized(0, 5, 1, 2, 0, 0, 0, symbols + B(0) + W(1)), tz_unexpectedend, 3},
        {"no data, length long", Generalized(0, 1, 1, 2, 0, 0, 0, symbols + B(0) + W(1), 2), tz_unexpectedend, 4},
        {"huge symbol count", Generalized(0, 0xFFFFFFFF, 1, 2, 0xFFFFFFFF, 8, 0, symbols), tz_unexpectedend, 3},
    };
    for (const Case& c : cases) {
        const Loaded loaded = Load(Tzx(20, {c.block}));
        EXPECT_EQ(loaded.code, c.code) << c.what;
        EXPECT_EQ(loaded.rows.size(), c.rows) << c.what;
    }
}

// ---- CSW recordings ----

bytestring Deflate(std::string_view data) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    bytestring out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    out.resize(length);
    return out;
}

bytestring CswBlock(unsigned compression, std::uint32_t pulses, std::string_view packed, unsigned pause = 0) {
    return B(0x18) + D(static_cast<std::uint32_t>(packed.size() + 10)) + W(pause) + T(44100) + B(compression) +
           D(pulses) + bytestring(packed);
}

TEST(TzxRead, CswRecordings) {
    const bytestring rle = bytestring("\x10\x20", 2) + bytestring("\0\x00\x01\x00\x00", 5) + "\x05";
    for (unsigned compression : {1u, 2u}) {
        const bytestring packed = compression == 1 ? rle : Deflate(rle);
        const Loaded loaded = Load(Tzx(20, {CswBlock(compression, 4, packed, 321)}));
        ASSERT_EQ(loaded.code, tz_ok);
        ASSERT_EQ(loaded.rows.size(), 1u);
        EXPECT_EQ(loaded.rows[0].type, cswrecordingblock);
        EXPECT_EQ(loaded.rows[0].params, (std::vector<std::string>{"44100", "4"}));
        EXPECT_EQ(loaded.rows[0].pause, 321);
        EXPECT_EQ(loaded.rows[0].data, rle);  // always kept unpacked
    }
    const Loaded empty = Load(Tzx(20, {CswBlock(2, 0, "")}));
    EXPECT_EQ(empty.code, tz_ok);
    ASSERT_EQ(empty.rows.size(), 1u);
    EXPECT_EQ(empty.rows[0].length, 0);
}

// ---- KCS and MSX ----

bytestring KcsBlock(unsigned pilot, unsigned count, unsigned zero, unsigned one, unsigned bits, unsigned bytes,
                    std::string_view data) {
    return B(0x4B) + D(static_cast<std::uint32_t>(data.size() + 12)) + W(1200) + W(pilot) + W(count) + W(zero) +
           W(one) + B(bits) + B(bytes) + bytestring(data);
}

TEST(TzxRead, KcsAndMsxBlocks) {
    const bytestring header = bytestring(10, '\xD3') + "GAME  ";
    const bytestring dataHeader = bytestring(10, '\xEA') + "NOTE  ";
    const Loaded loaded = Load(Tzx(21, {
                                           KcsBlock(729, 30720, 1458, 729, 0x24, 0x54, header),
                                           KcsBlock(365, 63488, 729, 365, 0x24, 0x54, dataHeader),
                                           KcsBlock(729, 7680, 1458, 729, 0x24, 0x54, "payload"),
                                           KcsBlock(365, 15872, 729, 365, 0x24, 0x54, "x"),
                                           KcsBlock(729, 7680, 1458, 729, 0x24, 0x54, header),  // header count
                                           KcsBlock(700, 1000, 1400, 700, 0x00, 0xAD, "k"),
                                       }));
    ASSERT_EQ(loaded.code, tz_ok);
    const auto& r = loaded.rows;
    ASSERT_EQ(Types(r), (std::vector<blocktypes>{tzxmsxheader, tzxmsxheader, tzxmsxdata, tzxmsxdata, tzxmsxheader,
                                                 tzxkcsdata}));
    EXPECT_EQ(r[0].params, (std::vector<std::string>{"tokenized BASIC", "GAME  ", "1200 baud", "1458", "729", "729",
                                                     "30720"}));
    EXPECT_EQ(r[0].pause, 1200);
    EXPECT_EQ(r[0].data, header);
    EXPECT_EQ(r[1].params.at(0), "ASCII text");
    EXPECT_EQ(r[1].params.at(2), "2400 baud");
    EXPECT_EQ(r[2].params, (std::vector<std::string>{"1200 baud", "1458", "729", "729", "7680"}));
    EXPECT_EQ(r[2].data, "payload");
    EXPECT_EQ(r[3].params.at(0), "2400 baud");
    EXPECT_EQ(r[4].params.at(2), "custom speed");
    // Pulse counts 0 stand for 16; byte settings ADh: 2 leading 1s, 1 trailing 1, MS bit first.
    EXPECT_EQ(r[5].params, (std::vector<std::string>{"1400", "700", "700", "1000", "16", "16", "2", "1", "1", "1",
                                                     "MS bit first"}));
}

// ---- Failures ----

TEST(TzxRead, ErrorCodesKeepWhatWasRead) {
    const bytestring tone = B(0x12) + W(2168) + W(10);
    struct Case {
        const char* what;
        int minor;
        bytestring block;
        std::uint8_t code;
        const char* message;
    };
    const Case cases[] = {
        {"truncated pure tone", 20, B(0x12) + W(1), tz_unexpectedend, "Unexpected end of file!"},
        {"no record length", 20, B(0x10) + W(1000) + B(1), tz_unexpectedend, "Unexpected end of file!"},
        {"record past the end", 20, B(0x10) + W(1000) + W(20) + "abc", tz_nodata, "Data block has no data!"},
        {"turbo record past the end", 20, B(0x11) + bytestring(15, '\0') + T(9) + "ab", tz_nodata,
         "Data block has no data!"},
        {"pulses past the end", 20, B(0x13) + B(3) + W(1) + W(2), tz_unexpectedend, "Unexpected end of file!"},
        {"text past the end", 20, B(0x30) + B(10) + "abc", tz_unexpectedend, "Unexpected end of file!"},
        {"calls past the end", 20, B(0x26) + W(3) + W(1), tz_unexpectedend, "Unexpected end of file!"},
        {"select entry past its length", 20, B(0x28) + W(3) + B(2) + W(1), tz_unexpectedend,
         "Unexpected end of file!"},
        {"archive length past the end", 20, B(0x32) + W(40) + B(1), tz_unexpectedend, "Unexpected end of file!"},
        {"hardware entries past the end", 20, B(0x33) + B(2) + bytesOf({0, 0, 0}), tz_unexpectedend,
         "Unexpected end of file!"},
        {"direct recording past the end", 20, B(0x15) + W(79) + W(0) + B(8) + T(100) + "ab", tz_unexpectedend,
         "Unexpected end of file!"},
        {"unknown block past the end", 20, B(0x77) + D(0xFFFFFFFF) + "ab", tz_unexpectedend,
         "Unexpected end of file!"},
        {"CSW length below its header", 20, B(0x18) + D(9) + W(0) + T(1) + B(1) + D(0), tz_invalidblocklength,
         "Invalid block length!"},
        {"KCS length below its header", 21, B(0x4B) + D(11) + bytestring(12, '\0'), tz_invalidblocklength,
         "Invalid block length!"},
        {"CSW pulse count differs", 20, CswBlock(1, 3, "\x01\x02"), tz_cswread, "CSW reading/extracting error!"},
        {"CSW long pulse cut short", 20, CswBlock(1, 1, bytestring("\0\x01\x02", 3)), tz_cswread,
         "CSW reading/extracting error!"},
        {"CSW corrupt Z-RLE", 20, CswBlock(2, 1, "not zlib"), tz_cswread, "CSW reading/extracting error!"},
        {"CSW truncated Z-RLE", 20, CswBlock(2, 3, Deflate("\x01\x02\x03").substr(0, 5)), tz_cswread,
         "CSW reading/extracting error!"},
        {"CSW compression 3", 20, CswBlock(3, 1, "\x01"), tz_cswcompression, "Unknown CSW compression method!"},
        {"CSW compression 0", 20, CswBlock(0, 1, "\x01"), tz_cswcompression, "Unknown CSW compression method!"},
        {"signal level 2", 20, B(0x2B) + D(1) + B(2), tz_signallevel, "Invalid signal level!"},
        {"glue without signature", 20, bytestring("\x5AXTape?\x1A\x01\x14", 10), tz_badsignature,
         "Bad signature!"},
        {"picture type 3", 13, Custom("Picture", B(3) + Txt("x") + "data"), tz_picturetype,
         "Invalid picture type!"},
        {"POKEs longer than their block", 13, Custom("POKEs", Txt("x") + B(1) + Txt("t") + B(1) + "ab"),
         tz_readerror, "File read error!"},
        {"POKEs shorter than their block", 13, Custom("POKEs", Txt("x") + B(0) + "!"), tz_readerror,
         "File read error!"},
        {"screen of the wrong size", 13, Custom("Spectrum Screen", Txt("s") + B(1) + "tiny"), tz_readerror,
         "File read error!"},
        {"custom body past the end", 20, B(0x35) + bytestring(16, ' ') + D(5) + "ab", tz_unexpectedend,
         "Unexpected end of file!"},
    };
    for (const Case& c : cases) {
        TSpectrumFile document;
        test::TRecordingUserInterface ui;
        TLoadOptions options;
        options.ui = &ui;
        options.showErrors = true;
        EXPECT_EQ(LoadTzx(document, Tzx(c.minor, {tone, c.block}), options), c.code) << c.what;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.what;
        // The block read before the failure stays.
        const auto types = Types(Rows(document));
        ASSERT_FALSE(types.empty()) << c.what;
        EXPECT_EQ(types.front(), tzxpuretone) << c.what;
    }
}

TEST(TzxRead, ErrorMessages) {
    EXPECT_EQ(TzxErrorMessage(0), "");
    EXPECT_EQ(TzxErrorMessage(1), "File read error!");
    EXPECT_EQ(TzxErrorMessage(19), "Too many archive info items (max. 255)!");
    EXPECT_EQ(TzxErrorMessage(39), "Invalid custom block identification (max. 16 characters)!");
    EXPECT_EQ(TzxErrorMessage(47), "Too many archive info items (max. 255)!");
    EXPECT_EQ(TzxErrorMessage(51), "Invalid meta block!");
    EXPECT_EQ(TzxErrorMessage(52), "");
    EXPECT_EQ(TzxErrorMessage(-1), "");
}

// ---- Collapsing groups ----

TEST(TzxRead, CollapseGroups) {
    const bytestring data = "\x01\x02";
    const std::vector<bytestring> blocks = {
        B(0x21) + Txt("Part one"),
        B(0x10) + W(1000) + W(4) + Rec(255, data),
        B(0x10) + W(1000) + W(4) + Rec(255, data),
        B(0x22),
        B(0x12) + W(2168) + W(10),
    };
    const Loaded plain = Load(Tzx(20, blocks));
    EXPECT_EQ(Types(plain.rows), (std::vector<blocktypes>{tzxgroupstartblock, standardblock, standardblock,
                                                          tzxgroupendblock, tzxpuretone}));

    TSpectrumFile document;
    TLoadOptions options;
    options.collapseGroups = true;
    ASSERT_EQ(LoadTzx(document, Tzx(20, blocks), options), tz_ok);
    const auto rows = Rows(document);
    ASSERT_EQ(Types(rows), (std::vector<blocktypes>{metablock, tzxpuretone}));
    EXPECT_EQ(rows[0].params, std::vector<std::string>{"Part one"});
    EXPECT_EQ(rows[1].number, rows[0].number + 1);
    // The meta block holds the group as it was read.
    ASSERT_EQ(document.ExpandMetaBlock(kInfoBlocks), 4);
    const auto expanded = Rows(document);
    ASSERT_EQ(expanded.size(), plain.rows.size());
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        EXPECT_EQ(expanded[i].type, plain.rows[i].type);
        EXPECT_EQ(expanded[i].params, plain.rows[i].params);
        EXPECT_EQ(expanded[i].data, plain.rows[i].data);
    }
}

TEST(TzxRead, CollapseGroupShapes) {
    const bytestring start = B(0x21) + Txt("G");
    const bytestring end = B(0x22);
    const bytestring tone = B(0x12) + W(2168) + W(10);
    struct Case {
        const char* what;
        std::vector<bytestring> blocks;
        std::vector<blocktypes> types;
    };
    const Case cases[] = {
        {"nested groups become one", {start, tone, start, tone, end, end, tone}, {metablock, tzxpuretone}},
        {"two groups", {start, end, tone, start, tone, end}, {metablock, tzxpuretone, metablock}},
        {"unclosed group stays as read", {tone, start, tone, start}, {tzxpuretone, tzxgroupstartblock, tzxpuretone,
                                                                     tzxgroupstartblock}},
        {"stray group end does not stop collapsing", {end, start, tone, end}, {tzxgroupendblock, metablock}},
        {"two stray ends", {end, end, start, end, tone}, {tzxgroupendblock, tzxgroupendblock, metablock, tzxpuretone}},
    };
    for (const Case& c : cases) {
        const Loaded loaded = Load(Tzx(20, c.blocks), true);
        EXPECT_EQ(loaded.code, tz_ok) << c.what;
        EXPECT_EQ(Types(loaded.rows), c.types) << c.what;
    }
    // A failure inside a group keeps the blocks of the group read so far.
    const Loaded broken = Load(Tzx(20, {tone, start, tone, B(0x12)}), true);
    EXPECT_EQ(broken.code, tz_unexpectedend);
    EXPECT_EQ(Types(broken.rows), (std::vector<blocktypes>{tzxpuretone, tzxgroupstartblock, tzxpuretone}));
}

TEST(TzxRead, ReadTzxBlockAlone) {
    TSpectrumFile document;
    const bytestring bytes = "xx" + W(2168) + W(3) + "yy";
    std::size_t position = 2;
    bool mismatch = false;
    EXPECT_EQ(ReadTzxBlock(0x12, document, bytes, position, kTzxVersion120, mismatch), tz_ok);
    EXPECT_EQ(position, 6u);
    EXPECT_FALSE(mismatch);
    ASSERT_EQ(document.GetBlockCount(), 1);
    EXPECT_EQ(document.GetBlockType(0), tzxpuretone);
}

TEST(TzxRead, ProgressFollowsThePosition) {
    TSpectrumFile document;
    test::TRecordingUserInterface ui;
    TLoadOptions options;
    options.ui = &ui;
    options.showProgress = true;
    const bytestring bytes = Tzx(20, {B(0x25), B(0x25)});
    ASSERT_EQ(LoadTzx(document, bytes, options), tz_ok);
    EXPECT_EQ(ui.progressMaximum, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(ui.positions, (std::vector<std::int64_t>{11, 12}));
    EXPECT_EQ(ui.progressOpen, 0);
}

// ---- Real files ----

struct Oracle {
    int status = 0;
    std::vector<int> ids;  // the TZX block IDs tzxlist listed
};

std::optional<Oracle> ReadOracle(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    Oracle oracle;
    const std::string text = test::readFileBytes(path);
    std::size_t at = 0;
    while ((at = text.find("Block type 0x", at)) != std::string::npos) {
        at += 13;
        oracle.ids.push_back(std::stoi(text.substr(at, 3), nullptr, 16));
    }
    const std::size_t status = text.rfind("exit status ");
    if (status != std::string::npos) oracle.status = std::stoi(text.substr(status + 12));
    return oracle;
}

// The TZX ID a group of blocks was read from.
int IdOfGroup(const std::vector<Row>& group) {
    const blocktypes first = group.front().type;
    const blocktypes last = group.back().type;
    if (last == tzxturbodata) return 0x11;
    if (last == tzxpuredata) return 0x14;
    static const std::map<blocktypes, int> ids = {
        {tzxpuretone, 0x12},        {tzxgenericpulses, 0x13},  {tzxdirectrecording, 0x15},
        {cswrecordingblock, 0x18},  {tzxgeneralizedsync, 0x19}, {tzxgeneralizeddata, 0x19},
        {tzxpauseblock, 0x20},      {tzxstopblock, 0x20},      {tzxgroupstartblock, 0x21},
        {tzxgroupendblock, 0x22},   {tzxjumpblock, 0x23},      {tzxloopstartblock, 0x24},
        {tzxloopendblock, 0x25},    {tzxcallblock, 0x26},      {tzxreturnblock, 0x27},
        {tzxselectionblock, 0x28},  {tzxstoptape48kblock, 0x2A}, {cswsetsignallevel, 0x2B},
        {tzxtextblock, 0x30},       {tzxmessageblock, 0x31},   {tzxarchiveblock, 0x32},
        {tzxhardwareblock, 0x33},   {tzxcustominfoblock, 0x35}, {tzxskipblock, 0x5A},
    };
    const auto it = ids.find(first);
    return it == ids.end() ? 0x10 : it->second;
}

std::vector<std::vector<Row>> Groups(const std::vector<Row>& rows) {
    std::vector<std::vector<Row>> groups;
    for (const Row& row : rows) {
        if (groups.empty() || groups.back().front().number != row.number) groups.emplace_back();
        groups.back().push_back(row);
    }
    return groups;
}

TEST(TzxRead, CorpusFilesMatchTzxlist) {
    QW_REQUIRE_CORPUS();
    const auto dir = test::corpusDir();
    struct Source {
        std::filesystem::path folder;
        std::string oracleSuffix;  // added to the file name, or replacing ".tzx" when it starts with "-"
        std::filesystem::path oracleFolder;
    };
    const Source sources[] = {
        {dir / "tapes", "-.tzxlist.txt", dir / "tapes"},
        {dir / "tapes" / "derived", ".tzxlist.txt", dir / "tapes" / "derived"},
        {dir / "snapshots" / "derived", ".tzxlist.txt", dir / "snapshots" / "derived"},
        {dir / "libspectrum", ".tzxlist.txt", dir / "libspectrum" / "oracles"},
    };
    int files = 0;
    for (const Source& source : sources) {
        if (!std::filesystem::is_directory(source.folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(source.folder)) {
            if (entry.path().extension() != ".tzx") continue;
            SCOPED_TRACE(entry.path().string());
            ++files;
            const bytestring bytes = test::readFileBytes(entry.path());
            for (bool collapse : {false, true}) {
                const Loaded loaded = Load(bytes, collapse);
                if (collapse) continue;  // only that it survives
                const std::string oracleName = source.oracleSuffix[0] == '-'
                                                   ? entry.path().stem().string() + source.oracleSuffix.substr(1)
                                                   : entry.path().filename().string() + source.oracleSuffix;
                const auto oracle = ReadOracle(source.oracleFolder / oracleName);
                if (!oracle) continue;
                if (oracle->status != 0) {
                    EXPECT_NE(loaded.code, tz_ok);
                    continue;
                }
                EXPECT_EQ(loaded.code, tz_ok);
                std::vector<int> ids;
                for (const auto& group : Groups(loaded.rows)) ids.push_back(IdOfGroup(group));
                EXPECT_EQ(ids, oracle->ids);
            }
        }
    }
    EXPECT_GT(files, 0);
}

bool IsTapeRecordType(blocktypes type) {
    return (type >= tapeprogramheader && type <= fragmentblock) || type == tapecustomheader;
}

TEST(TzxRead, DerivedTapesReadAsTheirTap) {
    QW_REQUIRE_CORPUS();
    const auto derived = test::corpusDir() / "tapes" / "derived";
    if (!std::filesystem::is_directory(derived)) GTEST_SKIP() << "no derived tapes";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(derived)) {
        if (entry.path().extension() != ".tzx") continue;
        auto tapPath = test::corpusDir() / "tapes" / (entry.path().stem().string() + ".tap");
        if (!std::filesystem::exists(tapPath)) tapPath.replace_extension(".TAP");
        if (!std::filesystem::exists(tapPath)) continue;
        SCOPED_TRACE(entry.path().string());
        TSpectrumFile tap;
        TSpectrumFile tzx;
        const std::uint8_t tapCode = LoadTap(tap, test::readFileBytes(tapPath), TLoadOptions{});
        ASSERT_EQ(LoadTzx(tzx, test::readFileBytes(entry.path()), TLoadOptions{}), tz_ok);
        std::vector<std::pair<blocktypes, bytestring>> fromTap;
        std::vector<std::pair<blocktypes, bytestring>> fromTzx;
        for (const Row& row : Rows(tap, 0))
            if (IsTapeRecordType(row.type)) fromTap.emplace_back(row.type, row.data);
        for (const Row& row : Rows(tzx, 0)) {
            EXPECT_TRUE(IsTapeRecordType(row.type) || row.type == commonfiletypeinfo || row.type == commonfileinfo ||
                        row.type == commonversioninfo)
                << BlockTypeName(row.type);
            if (IsTapeRecordType(row.type)) fromTzx.emplace_back(row.type, row.data);
        }
        if (tapCode == tr_ok) {
            EXPECT_EQ(fromTzx, fromTap);
        } else {
            // A TAP whose last record is cut short: the TZX holds the records before it.
            ASSERT_GE(fromTzx.size(), fromTap.size());
            EXPECT_TRUE(std::equal(fromTap.begin(), fromTap.end(), fromTzx.begin()));
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace qw
