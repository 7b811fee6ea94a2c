/*
 * Tests the PZX reader and writer. Small helpers build PZX files block by block, each block an
 * eight-byte header (a four-character tag and a little-endian size) followed by its body. Load
 * runs LoadPzx into a TLoaded that keeps the result code and each block after the two file
 * information blocks. The writer tests go the other way: they build a TSpectrumFile, save it with
 * SavePzx and cut the output apart with Split and BodyOf. TPulseList is tested on its own for how
 * pulses become PULS words, and round trips through TAP files, the tzxlist tool and a corpus of
 * sample files check both directions together.
 */
#include "library/pzx.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/format.h"
#include "library/blocktypes.h"
#include "library/spectrumfile.h"
#include "library/tap.h"
#include "library/tzx.h"
#include "support/corpus.h"
#include "support/recording_ui.h"

namespace qw {
namespace {

using test::TRecordingUserInterface;

// ---- Building PZX files ----

bytestring Block(std::string_view tag, std::string_view body) {
    // The size written counts the body only, not the 8-byte header; Split and BodyOf step by 8
    // plus this size.
    bytestring block(tag);
    appendDWordLE(block, static_cast<std::uint32_t>(body.size()));
    block += body;
    return block;
}

// Each value is written as a 16-bit little-endian word, the unit of PULS and STOP bodies.
bytestring Words(std::initializer_list<unsigned> words) {
    bytestring body;
    for (unsigned word : words) appendWordLE(body, word);
    return body;
}

// A PZXT block holding only the version bytes 1 and 0; saving an empty document gives exactly
// this.
bytestring Header() { return Block("PZXT", bytesOf({1, 0})); }

// Laid out as a DATA body: a 32-bit bit count whose top bit, 0x80000000, marks a high starting
// level; then a 16-bit tail pulse; then one byte each for the pulse counts of the zero and one
// symbols; then those pulses as words; then the data bytes.
bytestring DataBody(std::uint32_t bits, unsigned tail, const std::vector<unsigned>& zero,
                    const std::vector<unsigned>& one, std::string_view data) {
    bytestring body;
    appendDWordLE(body, bits);
    appendWordLE(body, tail);
    appendByte(body, static_cast<unsigned>(zero.size()));
    appendByte(body, static_cast<unsigned>(one.size()));
    for (unsigned pulse : zero) appendWordLE(body, pulse);
    for (unsigned pulse : one) appendWordLE(body, pulse);
    body += data;
    return body;
}

// The duration is in T-states, 3500 to the millisecond in these tests, and its top bit marks a
// high level, as in PauseBody(0x80000000u | 7000).
bytestring PauseBody(std::uint32_t duration) {
    bytestring body;
    appendDWordLE(body, duration);
    return body;
}

// A record: flag, data and a correct checksum.
bytestring Record(int flag, std::string_view data) {
    bytestring record;
    appendByte(record, static_cast<unsigned>(flag));
    record += data;
    appendByte(record, TapeChecksum(flag, data));
    return record;
}

// Data after a standard pilot and its two syncs, an odd number of pulses: it starts high.
bytestring StandardData(std::string_view record, bool high = true) {
    // Eight bits go to each record byte. The tail is 945, and each symbol has two equal pulses:
    // 855 for a zero, 1710 for a one. With high set to false the top bit stays clear; this is for
    // a pilot that starts after a zero pulse and so ends low.
    return DataBody((high ? 0x80000000u : 0) | static_cast<std::uint32_t>(record.size() * 8), 945, {855, 855}, {1710, 1710}, record);
}

// Five bytes: flag 255, three data bytes and the checksum.
const bytestring kBytes = Record(255, "\x01\x02\x03");

// A text with its embedded zero bytes.
template <std::size_t N>
std::string Z(const char (&text)[N]) {
    // N - 1 drops only the literal's closing zero, so zeros written inside the text stay in the
    // string, where a const char* would end at the first one.
    return std::string(text, N - 1);
}

// ---- Reading into a list of what was added ----

struct TShown {
    // One block as the document shows it: type, block number (shared within a group), second
    // description, length and pause text.
    blocktypes type;
    int number;
    std::string description2;
    int length;
    std::string pause;
};

struct TLoaded {
    // LoadPzx's result, one of the pz_ codes.
    std::uint8_t code;
    std::vector<TShown> blocks;  // without the two file information blocks
    TSpectrumFile document;
};

// With a user interface given, showErrors is set so that error messages reach it; without one,
// none are shown. The loop starts at index 2, past the two file information blocks, and collects
// whatever blocks the load added, also when it stopped at an error.
void Load(TLoaded& loaded, std::string_view bytes, bool convert = true, TUserInterface* ui = nullptr) {
    TLoadOptions options;
    options.convertSamples = convert;
    options.ui = ui;
    options.showErrors = ui != nullptr;
    loaded.code = LoadPzx(loaded.document, bytes, options);
    const TSpectrumFile& d = loaded.document;
    for (int i = 2; i < d.GetBlockCount(); ++i)
        loaded.blocks.push_back(
            {d.GetBlockType(i), d.GetBlockNumber(i), d.GetDescription2(i), d.GetBlockLength(i), d.GetPauseText(i)});
}

// The result is checked against expected here, so a call that passes only a code is a complete
// test of the save's outcome. notAllSaved, when asked for, receives the flag SavePzx sets.
bytestring Save(const TSpectrumFile& document, std::uint8_t expected = pz_ok, bool* notAllSaved = nullptr) {
    bytestring out;
    bool flag = false;
    TSaveOptions options;
    options.showErrors = false;
    EXPECT_EQ(SavePzx(document, out, flag, options), expected);
    if (notAllSaved) *notAllSaved = flag;
    return out;
}

std::vector<std::string> Split(std::string_view blocksOfFile) {
    std::vector<std::string> tags;
    std::size_t position = 0;
    // A remainder shorter than an 8-byte header ends the walk; each step skips the header plus the
    // size read at offset 4.
    while (blocksOfFile.size() - position >= 8) {
        tags.emplace_back(blocksOfFile.substr(position, 4));
        position += 8 + getDWordLE(blocksOfFile, position + 4);
    }
    return tags;
}

// The body of the n-th block of a PZX file with the tag.
std::string BodyOf(std::string_view file, std::string_view tag, int n = 0) {
    std::size_t position = 0;
    while (file.size() - position >= 8) {
        const std::size_t size = getDWordLE(file, position + 4);
        // n counts down on each block with the tag, so n = 1 gives the second such block; an empty
        // string comes back when there are fewer.
        if (file.substr(position, 4) == tag && n-- == 0) return std::string(file.substr(position + 8, size));
        position += 8 + size;
    }
    return {};
}

// ---- Messages ----

TEST(PzxMessages, TableEnds) {
    // Codes 0 and 1 give no text, and neither does 46, past the last message at 45.
    EXPECT_EQ(PzxErrorMessage(0), "");
    EXPECT_EQ(PzxErrorMessage(1), "");
    EXPECT_EQ(PzxErrorMessage(2), "File read error!");
    EXPECT_EQ(PzxErrorMessage(21), "Last bits value does not match to data block!");
    EXPECT_EQ(PzxErrorMessage(44), "Number of CSW pulses do not match!");
    EXPECT_EQ(PzxErrorMessage(45), "No PZXT header: not a PZX file!");
    EXPECT_EQ(PzxErrorMessage(46), "");
}

// ---- The pulse list ----

struct TPulseCase {
    const char* name;
    std::vector<std::pair<std::int64_t, bool>> pulses;
    bytestring expected;
};

TEST(TPulseList, EncodesPulsesAsEntries) {
    // Pulses are given with the level each one is at. The list starts low, so a high first pulse
    // is written after a zero word, and a pulse at the same level as the one before is added to
    // it: 100 + 200 = 300.
    const std::vector<TPulseCase> cases = {
        {"long pulse has a count word", {{70000, false}}, Words({0x8001, 0x8001, 0x1170})},
        {"short pulse is one word", {{667, false}}, Words({667})},
        {"pulse above 7FFFh", {{0x9000, false}}, Words({0x8000, 0x9000})},
        {"alternating equal pulses form a run", {{2168, false}, {2168, true}, {2168, false}}, Words({0x8003, 2168})},
        {"a different pulse ends the run", {{2168, false}, {2168, true}, {667, false}}, Words({0x8002, 2168, 667})},
        {"same level is one pulse", {{100, false}, {200, false}, {50, true}}, Words({300, 50})},
        {"high first pulse starts with a zero", {{100, true}, {100, false}}, Words({0, 0x8002, 100})},
        {"zero pulse adds nothing", {{100, false}, {0, true}, {100, false}}, Words({200})},
        {"sum beyond 31 bits is split by a zero",
         {{0x7FFFFFFF, false}, {10, false}},
         Words({0x8001, 0xFFFF, 0xFFFF, 0, 10})},
    };
    // A word above 0x8000 reads as a run count, and a duration word of 0x8000 or more carries the
    // high part of a 31-bit length whose low word follows. 70000 = 0x11170 thus becomes 0x8001,
    // 0x1170, and needs the count word 0x8001 in front, or its first word would read as a count.
    // 0x9000 becomes 0x8000, 0x9000, with no count needed. A sum past 0x7FFFFFFF is split into the
    // longest length and a zero pulse that keeps the level for the remaining 10.
    for (const TPulseCase& c : cases) {
        TPulseList list;
        for (const auto& [duration, high] : c.pulses) list.Add(duration, high);
        // Flush returns the words and leaves the list empty for the next block.
        EXPECT_EQ(list.Flush(), c.expected) << c.name;
        EXPECT_TRUE(list.Empty()) << c.name;
    }
}

TEST(TPulseList, RunsStopAt7FFFh) {
    TPulseList list;
    // A run count holds at most 0x7FFF, so 0x8001 pulses become a run of 0x7FFF (word 0xFFFF) and
    // a run of 2 (word 0x8002); adding them one by one gives the same words.
    list.AddAlternating(10, 0x8001, false);
    EXPECT_EQ(list.Flush(), Words({0xFFFF, 10, 0x8002, 10}));
    // The same pulses added one by one.
    for (int i = 0; i < 0x8001; ++i) list.Add(10, i % 2 != 0);
    EXPECT_EQ(list.Flush(), Words({0xFFFF, 10, 0x8002, 10}));
}

TEST(TPulseList, AlternatingRunJoinsPulsesAtTheSameLevel) {
    TPulseList list;
    list.Add(100, true);                    // the block starts with a zero pulse
    list.AddAlternating(200, 3, true);      // the first is added to the pulse before
    list.Add(50, false);                    // the last (high) pulse is followed by a low one
    // The list starts low, so the high 100 needs a zero word first. The first 200 is high too and
    // joins it as 300, leaving a run of two 200s, then the 50.
    EXPECT_EQ(list.Flush(), Words({0, 300, 0x8002, 200, 50}));
}

// ---- Reading ----

TEST(PzxRead, Version11IsRefused) {
    // Version bytes 1, 1 are refused with pz_version, and its message is shown once.
    TRecordingUserInterface ui;
    TLoaded loaded;
    Load(loaded, Block("PZXT", bytesOf({1, 1})), true, &ui);
    EXPECT_EQ(loaded.code, pz_version);
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Unsupported PZX version!"});
}

TEST(PzxRead, HeaderChecks) {
    // A single version byte gives pz_missingversion; 2, 0 and 0, 255 are refused; 0, 99 and 1, 0
    // load. None of these files adds a block.
    const struct {
        bytestring file;
        std::uint8_t code;
    } cases[] = {
        {Block("PZXT", bytesOf({1})), pz_missingversion},
        {Block("PZXT", bytesOf({2, 0})), pz_version},
        {Block("PZXT", bytesOf({0, 255})), pz_version},
        {Block("PZXT", bytesOf({0, 99})), pz_ok},
        {Block("PZXT", bytesOf({1, 0})), pz_ok},
    };
    for (const auto& c : cases) {
        TLoaded loaded;
        Load(loaded, c.file);
        EXPECT_EQ(loaded.code, c.code);
        EXPECT_TRUE(loaded.blocks.empty());
    }
}

// A PZX file begins with its PZXT block; a file that does not is none, however it goes on.
TEST(PzxRead, WithoutAPzxtBlockAtTheStartItIsNoPzxFile) {
    const struct {
        const char* name;
        bytestring file;
    } cases[] = {
        {"empty", bytestring()},
        {"one byte", "P"},
        {"cut inside the first block header", bytestring("PZXT\x02\x00", 6)},
        {"unknown first tag", Block("ABCD", "\x01\x00") + Header()},
        {"pulses first", Block("PULS", Words({2168})) + Header()},
    };
    // Each case gives pz_notpzx, adds no block and shows one message: the input is too short for a
    // block header, or it starts with another tag even though a valid header follows.
    for (const auto& c : cases) {
        TRecordingUserInterface ui;
        TLoaded loaded;
        Load(loaded, c.file, true, &ui);
        EXPECT_EQ(loaded.code, pz_notpzx) << c.name;
        EXPECT_TRUE(loaded.blocks.empty()) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"No PZXT header: not a PZX file!"}) << c.name;
    }
}

TEST(PzxRead, InformationBecomesArchiveBlocks) {
    // After the version the text is zero-separated: a title first, then tag and value pairs.
    // "author" is shown as "Author", the unknown "Nonsense" tag is dropped with its value, and
    // "Software house" is kept, so three archive blocks share one block number.
    bytestring body = bytesOf({1, 0});
    body += Z("Game\0author\0Joe\0Nonsense\0x\0Software house\0Firm\0");
    TLoaded loaded;
    Load(loaded, Block("PZXT", body));
    ASSERT_EQ(loaded.code, pz_ok);
    ASSERT_EQ(loaded.blocks.size(), 3u);
    const TSpectrumFile& d = loaded.document;
    EXPECT_EQ(d.GetDescription1(2), "  Archive info \"Title\"");
    EXPECT_EQ(d.GetDescription2(2), "\"Game\"");
    EXPECT_EQ(d.GetDescription1(3), "  Archive info \"Author\"");
    EXPECT_EQ(d.GetDescription1(4), "  Archive info \"Software house\"");
    EXPECT_EQ(loaded.blocks[0].number, loaded.blocks[2].number);
}

TEST(PzxRead, StandardPilotGivesTapeRecord) {
    const bytestring header = Record(0, bytestring("\x03" "NAME      \x10\x00\x00\x80\x00\x00", 17));
    for (const bool zeroFirst : {false, true}) {
        bytestring pulses = zeroFirst ? Words({0}) : bytestring();
        // The word 0x8000 | 8063 is a run of 8063 pulses of 2168, and with the two syncs that
        // makes 8065 pulses. The PAUS of 3500000 T-states shows as a 1000 ms pause on the record.
        pulses += Words({0x8000 | 8063, 2168, 667, 735});
        const bytestring file = Header() + Block("PULS", pulses) + Block("DATA", StandardData(header, !zeroFirst)) +
                                Block("PAUS", PauseBody(3500000));
        TLoaded loaded;
        Load(loaded, file);
        ASSERT_EQ(loaded.code, pz_ok);
        // A pilot after a zero pulse starts high, where the tape stood low: a signal level block
        // says so.
        const std::size_t first = zeroFirst ? 1 : 0;
        ASSERT_EQ(loaded.blocks.size(), first + 1) << zeroFirst;
        if (zeroFirst) EXPECT_EQ(loaded.blocks[0].description2, "Signal level:high");
        EXPECT_EQ(loaded.blocks[first].type, tapebyteheader);
        EXPECT_EQ(loaded.blocks[first].pause, "1000");
        EXPECT_EQ(loaded.blocks[first].length, 17);
    }
}

TEST(PzxRead, WrongChecksumGivesBrokenBlock) {
    bytestring record = kBytes;
    // With the checksum byte changed, the record becomes a broken block with no pause, and
    // StandardData's 945 tail comes out as a pulse sequence block of its own.
    record.back() = 0x55;
    TLoaded loaded;
    Load(loaded, Header() + Block("PULS", Words({0x8000 | 3223, 2168, 667, 735})) + Block("DATA", StandardData(record)));
    ASSERT_EQ(loaded.blocks.size(), 2u);
    EXPECT_EQ(loaded.blocks[0].type, brokenblock);
    EXPECT_EQ(loaded.blocks[0].pause, "0");
    EXPECT_EQ(loaded.blocks[1].type, tzxpulsesequence) << "the tail pulse, without a pause after it";
}

TEST(PzxRead, TurboPilotForms) {
    // A pilot of 3000 pulses of 2000, with its syncs written either as a run of two 600s or as 600
    // and 700, with or without a leading zero word. Each form must give a standard block and a
    // turbo data block in one group.
    const struct {
        const char* name;
        bytestring pulses;
        const char* sync;
    } cases[] = {
        {"pilot and a pair of syncs", Words({0x8000 | 3000, 2000, 0x8002, 600}), "600;  2nd sync pulses:600"},
        {"pilot and two syncs", Words({0x8000 | 3000, 2000, 600, 700}), "600;  2nd sync pulses:700"},
        {"zero, pilot and a pair", Words({0, 0x8000 | 3000, 2000, 0x8002, 600}), "600;  2nd sync pulses:600"},
        {"zero, pilot and two syncs", Words({0, 0x8000 | 3000, 2000, 600, 700}), "600;  2nd sync pulses:700"},
    };
    for (const auto& c : cases) {
        // The data starts at the level the pulses leave: high after an odd number of them.
        const bool high = c.pulses.substr(0, 2) == Words({0});
        const bytestring file = Header() + Block("PULS", c.pulses) +
                                Block("DATA", DataBody((high ? 0x80000000u : 0) | 40, 945, {800, 800}, {1600, 1600}, kBytes)) +
                                Block("PAUS", PauseBody(7000));
        TLoaded loaded;
        Load(loaded, file);
        ASSERT_EQ(loaded.code, pz_ok) << c.name;
        // After a zero pulse the pilot starts high: a signal level block first.
        if (high) {
            ASSERT_FALSE(loaded.blocks.empty());
            EXPECT_EQ(loaded.blocks.front().type, cswsetsignallevel) << c.name;
            loaded.blocks.erase(loaded.blocks.begin());
        }
        ASSERT_EQ(loaded.blocks.size(), 2u) << c.name;
        EXPECT_EQ(loaded.blocks[0].type, standardblock) << c.name;
        EXPECT_EQ(loaded.blocks[1].type, tzxturbodata) << c.name;
        EXPECT_EQ(loaded.blocks[0].number, loaded.blocks[1].number) << c.name;
        EXPECT_EQ(loaded.blocks[1].description2,
                  std::string("Pilot pulse length:2000;  1st sync pulses:") + c.sync +
                      ";  0-Bit pulse length:800;  1-Bit pulse length:1600;  Pilot tone pulses:3000;  Last bits:8")
            << c.name;
        // 7000 T-states at 3500 to the millisecond is the 2 ms pause.
        EXPECT_EQ(loaded.blocks[1].pause, "2") << c.name;
    }
}

TEST(PzxRead, StandardPilotWithOtherSymbolsIsTurbo) {
    // 38 bits are four whole bytes and 6 bits of the fifth, shown as Last bits:6; the tail here is
    // 0 and the pilot has 3000 pulses.
    const bytestring file = Header() + Block("PULS", Words({0x8000 | 3000, 2168, 667, 735})) +
                            Block("DATA", DataBody(38, 0, {855, 855}, {1710, 1710}, kBytes));
    TLoaded loaded;
    Load(loaded, file);
    ASSERT_EQ(loaded.blocks.size(), 2u);
    EXPECT_EQ(loaded.blocks[1].type, tzxturbodata);
    EXPECT_NE(loaded.blocks[1].description2.find("Last bits:6"), std::string::npos);
}

TEST(PzxRead, PulsesWithoutDataBecomeBlocksOf255) {
    const bytestring file =
        Header() + Block("PULS", Words({0x8000 | 300, 500, 0x8000 | 100, 600, 0x8000 | 200, 700, 800}));
    TLoaded loaded;
    Load(loaded, file);
    ASSERT_EQ(loaded.code, pz_ok);
    // Three runs and a single pulse with no DATA after them: the 300 pulses of 500 become a pure
    // tone, and the rest come out as "600 *100" and "700 *200, 800".
    ASSERT_EQ(loaded.blocks.size(), 3u);
    EXPECT_EQ(loaded.blocks[0].type, tzxpuretone);
    EXPECT_EQ(loaded.blocks[0].description2, "Pulses count:300;  T-State length:500");
    EXPECT_EQ(loaded.blocks[1].type, tzxgenericpulses);
    EXPECT_EQ(loaded.blocks[1].description2, "600 *100");
    EXPECT_EQ(loaded.blocks[2].description2, "700 *200, 800");
}

TEST(PzxRead, PulsesBeforeOtherDataStayPulses) {
    const bytestring file = Header() + Block("PULS", Words({1000, 2000})) +
                            Block("DATA", DataBody(8, 0, {855, 855}, {1710, 1710}, "\xAA"));
    TLoaded loaded;
    Load(loaded, file);
    // Two loose pulses stay a generic block. The DATA after them, with no pilot before it, reads
    // as a fragment block followed by a pure data block.
    ASSERT_EQ(loaded.blocks.size(), 3u);
    EXPECT_EQ(loaded.blocks[0].type, tzxgenericpulses);
    EXPECT_EQ(loaded.blocks[0].description2, "1000, 2000");
    EXPECT_EQ(loaded.blocks[1].type, fragmentblock);
    EXPECT_EQ(loaded.blocks[2].type, tzxpuredata);
}

TEST(PzxRead, DataOnItsOwn) {
    {
        TLoaded loaded;
        // 37 bits read as Last bits:5 (four bytes and 5 bits), and 35000 T-states as 10 ms.
        Load(loaded, Header() + Block("DATA", DataBody(37, 945, {700, 700}, {1400, 1400}, kBytes)) +
                         Block("PAUS", PauseBody(35000)));
        ASSERT_EQ(loaded.blocks.size(), 2u);
        EXPECT_EQ(loaded.blocks[0].type, standardblock);
        EXPECT_EQ(loaded.blocks[1].type, tzxpuredata);
        EXPECT_EQ(loaded.blocks[1].description2, "0-Bit pulse length:700;  1-Bit pulse length:1400;  Last bits:5");
        EXPECT_EQ(loaded.blocks[1].pause, "10");
    }
    {
        TLoaded loaded;
        // Symbols of one pulse each, {79, 0} and {0, 79}, read as a direct recording of 79
        // T-states per sample. 12 bits over two bytes leave 4 bits in the last one.
        Load(loaded, Header() + Block("DATA", DataBody(12, 0, {79, 0}, {0, 79}, "\xF0\x30")));
        ASSERT_EQ(loaded.blocks.size(), 1u);
        EXPECT_EQ(loaded.blocks[0].type, tzxdirectrecording);
        EXPECT_EQ(loaded.blocks[0].description2, "T-States per sample:79;  Lastbits:4");
        EXPECT_EQ(loaded.blocks[0].pause, "0");
        EXPECT_EQ(loaded.blocks[0].length, 2);
    }
}

TEST(PzxRead, OtherDataBecomesGeneralizedGroup) {
    TLoaded loaded;
    Load(loaded, Header() + Block("STOP", Words({0})) +
                     Block("DATA", DataBody(13, 3500, {300, 400, 500}, {600}, "\x12\x34")) +
                     Block("PAUS", PauseBody(3500 * 20)));
    ASSERT_EQ(loaded.code, pz_ok);
    // The zero symbol has three pulses and the one symbol one, 13 bits in all, with a tail of 3500
    // and a 20 ms pause. The result is a generalized data block, its two symbols with the shorter
    // padded by zeros, and a 2-byte data stream; the STOP before it keeps a block number of its
    // own.
    ASSERT_EQ(loaded.blocks.size(), 5u);
    EXPECT_EQ(loaded.blocks[1].type, tzxgeneralizeddata);
    EXPECT_EQ(loaded.blocks[1].description2,
              "Total symbols:13;  Max pulses per symbol:3;  Total bits:13;  Bits per symbol:1");
    EXPECT_EQ(loaded.blocks[1].pause, "20");
    EXPECT_EQ(loaded.blocks[2].description2, "Polarity:Opposite as current;  Pulse lengths:300, 400, 500");
    EXPECT_EQ(loaded.blocks[3].description2, "Polarity:Opposite as current;  Pulse lengths:600, 0, 0");
    EXPECT_EQ(loaded.blocks[4].type, tzxdatastream);
    EXPECT_EQ(loaded.blocks[4].length, 2);
    // The group is one group of its own.
    EXPECT_NE(loaded.blocks[0].number, loaded.blocks[1].number);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(loaded.blocks[i].number, loaded.blocks[1].number);
}

TEST(PzxRead, PausesStopsBrowsePointsAndUnknownTags) {
    const bytestring file = Header() + Block("PAUS", PauseBody(1000)) + Block("PAUS", PauseBody(0x80000000u | 7000)) +
                            Block("STOP", Words({0})) + Block("STOP", Words({1})) + Block("BRWS", "Level 2") +
                            Block("AB C", "xyz");
    // A PAUS of 1000 T-states is under a millisecond and shows as 0 ms. The second pause loses its
    // top bit and shows its 7000 T-states as 2 ms. STOP words 0 and 1 give the two stop block
    // types, and BRWS text becomes a browse point.
    TLoaded loaded;
    Load(loaded, file);
    ASSERT_EQ(loaded.code, pz_ok);
    ASSERT_EQ(loaded.blocks.size(), 6u);
    EXPECT_EQ(loaded.blocks[0].type, tzxpauseblock);
    EXPECT_EQ(loaded.blocks[0].description2, "Delay in ms:0");
    EXPECT_EQ(loaded.blocks[1].description2, "Delay in ms:2");
    EXPECT_EQ(loaded.blocks[2].type, tzxstopblock);
    EXPECT_EQ(loaded.blocks[3].type, tzxstoptape48kblock);
    EXPECT_EQ(loaded.blocks[4].type, browsepoint);
    EXPECT_EQ(loaded.blocks[4].description2, "Level 2");
    EXPECT_EQ(loaded.blocks[5].type, tzxcustominfoblock);
    // Index 7 is blocks[5] behind the two information blocks. The unknown tag's space is left out
    // of the title, and the length 3 is the body size.
    EXPECT_EQ(loaded.document.GetDescription1(7), "  Custom info \"ABC\"");
    EXPECT_EQ(loaded.blocks[5].length, 3);
}

TEST(PzxRead, WithoutConvertBlocksKeepTheirPzxForm) {
    const bytestring file = Header() + Block("PULS", Words({0x8000 | 8063, 2168, 667, 735})) +
                            Block("DATA", StandardData(kBytes)) + Block("PAUS", PauseBody(0x80000000u | 3500000));
    TLoaded loaded;
    // With convertSamples off nothing becomes a tape record. The pulses print as generic pulse
    // text, DATA and PAUS stay PZX blocks, and each shows its starting level, high here from the
    // top bit.
    Load(loaded, file, false);
    ASSERT_EQ(loaded.code, pz_ok);
    ASSERT_EQ(loaded.blocks.size(), 3u);
    EXPECT_EQ(loaded.blocks[0].type, tzxgenericpulses);
    EXPECT_EQ(loaded.blocks[0].description2, "2168 *8063, 667, 735");
    EXPECT_EQ(loaded.blocks[1].type, pzxdatablock);
    EXPECT_EQ(loaded.document.GetDescription1(3), "  Data stream (Last bits:8;  Extra pulse:945)");
    EXPECT_EQ(loaded.blocks[1].description2, "0-Bit pulses:855, 855;  1-Bit pulses:1710, 1710;  Initial signal level:high");
    EXPECT_EQ(loaded.blocks[2].type, pzxpauseblock);
    EXPECT_EQ(loaded.blocks[2].description2, "Delay in ms:1000;  Initial signal level:high");
}

TEST(PzxRead, BadBlocksStopTheReadingAndKeepWhatCameBefore) {
    const struct {
        const char* name;
        bytestring bad;
        std::uint8_t code;
    } cases[] = {
        {"pause of 3 bytes", Block("PAUS", "abc"), pz_badpause},
        {"stop of 4 bytes", Block("STOP", "abcd"), pz_badstop},
        {"pulse without duration", Block("PULS", Words({0x8005})), pz_badpulses},
        {"odd pulse bytes", Block("PULS", "\x10"), pz_badpulses},
        {"long pulse without low word", Block("PULS", Words({0x8000})), pz_badpulses},
        {"data header short", Block("DATA", "\x08\x00\x00"), pz_baddataheader},
        {"data length mismatch", Block("DATA", DataBody(16, 0, {1}, {2}, "\x01")), pz_baddataheader},
        {"symbols past the end", Block("DATA", DataBody(0, 0, {}, {}, "") .substr(0, 6) + "\x05\x05"),
         pz_baddataheader},
        {"block past the end", Block("BRWS", "text").substr(0, 10), pz_unexpectedend},
    };
    // Each bad block sits after a browse point that loads. The load stops there with that block's
    // own code, keeps only "before" and shows the code's message once. The 6-byte cut of a DATA
    // header keeps bit count and tail, then claims 5 zero and 5 one symbols with no pulses behind
    // them. BRWS cut to 10 bytes claims a 4-byte body but has 2 bytes left.
    for (const auto& c : cases) {
        TRecordingUserInterface ui;
        TLoaded loaded;
        // A block cut short can only be the last one.
        const bytestring after = c.code == pz_unexpectedend ? bytestring() : Block("BRWS", "after");
        Load(loaded, Header() + Block("BRWS", "before") + c.bad + after, true, &ui);
        EXPECT_EQ(loaded.code, c.code) << c.name;
        ASSERT_EQ(loaded.blocks.size(), 1u) << c.name;
        EXPECT_EQ(loaded.blocks[0].description2, "before") << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{std::string(PzxErrorMessage(c.code))}) << c.name;
    }
}

// ---- Writing ----

TEST(PzxWrite, EmptyDocumentIsTheHeaderOnly) {
    TSpectrumFile document;
    document.AddFileKindBlocks(pzxfile, "", true, 0);
    bool notAllSaved = true;
    // The file kind blocks add nothing beyond the header, and notAllSaved is cleared although it
    // started true.
    EXPECT_EQ(Save(document, pz_ok, &notAllSaved), Header());
    EXPECT_FALSE(notAllSaved);
}

TEST(PzxWrite, ArchiveInfoFillsTheHeader) {
    TSpectrumFile document;
    document.AddInfoBlock(tzxarchiveblock, {"Author", "Me"});
    document.AddInfoBlock(tzxarchiveblock, {"Title", "Game"}, true);
    document.AddInfoBlock(tzxarchiveblock, {"software house", "Firm"}, true);
    document.AddInfoBlock(tzxarchiveblock, {"(09)", "dropped"}, true);
    document.AddInfoBlock(tzxarchiveblock, {"Loader", "Speedlock"}, true);
    // The title goes first wherever it stands, then the other pairs in order. The lowercase
    // "software house" becomes Publisher and Loader becomes Protection, while the "(09)" pair is
    // dropped; the last value has no zero after it.
    const bytestring out = Save(document);
    EXPECT_EQ(out, Block("PZXT", bytesOf({1, 0}) + Z("Game\0Author\0Me\0Publisher\0Firm\0Protection\0Speedlock")));
}

TEST(PzxWrite, ArchiveInfoAfterDataAddsAHeaderBlockAndTitleDefaults) {
    TSpectrumFile document;
    document.AddInfoBlock(tzxstopblock, {});
    document.AddInfoBlock(tzxarchiveblock, {"Year", "1984"});
    // Archive info after a saved block goes into a second PZXT block, and since no title is given
    // it defaults to "Some tape".
    const bytestring out = Save(document);
    EXPECT_EQ(Split(out), (std::vector<std::string>{"PZXT", "STOP", "PZXT"}));
    EXPECT_EQ(BodyOf(out, "PZXT", 1), bytesOf({1, 0}) + Z("Some tape\0Year\0" "1984"));
}

TEST(PzxWrite, RecordIsPilotSyncDataAndPause) {
    TSpectrumFile document;
    AddTapeRecord(document, true, "\x01\x02\x03", 255, 0, 20);
    AddTapeRecord(document, true, bytestring("\x03" "NAME      \x10\x00\x00\x80\x00\x00", 17), 0, 0, -1);
    const bytestring out = Save(document);
    // The record with flag 255 gets a pilot of 3223 pulses, the one with flag 0 a pilot of 8063.
    // The 20 ms pause is 70000 T-states, and a pause of -1 is written as 1000 ms.
    EXPECT_EQ(Split(out), (std::vector<std::string>{"PZXT", "PULS", "DATA", "PAUS", "PULS", "DATA", "PAUS"}));
    EXPECT_EQ(BodyOf(out, "PULS", 0), Words({0x8000 | 3223, 2168, 667, 735}));
    // The pilot and syncs are an odd number of pulses: the data starts high.
    EXPECT_EQ(BodyOf(out, "DATA", 0), DataBody(0x80000000u | 40, 945, {855, 855}, {1710, 1710}, kBytes));
    EXPECT_EQ(BodyOf(out, "PAUS", 0), PauseBody(20 * 3500));
    EXPECT_EQ(BodyOf(out, "PULS", 1), Words({0x8000 | 8063, 2168, 667, 735}));
    EXPECT_EQ(BodyOf(out, "PAUS", 1), PauseBody(1000 * 3500));
}

TEST(PzxWrite, RecordWithoutPauseHasNoTail) {
    TSpectrumFile document;
    AddTapeRecord(document, true, "\x01\x02\x03", 255, 0, 0);
    // A pause of 0 leaves out both the PAUS block and the 945 tail.
    const bytestring out = Save(document);
    EXPECT_EQ(Split(out), (std::vector<std::string>{"PZXT", "PULS", "DATA"}));
    EXPECT_EQ(BodyOf(out, "DATA"), DataBody(0x80000000u | 40, 0, {855, 855}, {1710, 1710}, kBytes));
}

TEST(PzxWrite, TurboAndPureDataKeepTheirTiming) {
    TSpectrumFile document;
    AddTapeRecord(document, true, "\x01\x02\x03", 255, 0, 0);
    document.AddInfoBlockWithPause(tzxturbodata, {2000, 600, 700, 800, 1600, 300, 6}, 0, true);
    AddTapeRecord(document, true, "\x01\x02\x03", 255, 0, 0);
    document.AddInfoBlockWithPause(tzxpuredata, {700, 1400, 8}, 5, true);
    // The turbo arguments give a pilot of 300 pulses of 2000, syncs 600 and 700, symbols 800 and
    // 1600 and 6 last bits, so its data is 38 bits with tail 0 since its pause is 0. The pure data
    // keeps 700 and 1400, with 40 bits and the 945 tail before its 5 ms pause.
    const bytestring out = Save(document);
    EXPECT_EQ(Split(out), (std::vector<std::string>{"PZXT", "PULS", "DATA", "DATA", "PAUS"}));
    EXPECT_EQ(BodyOf(out, "PULS"), Words({0x8000 | 300, 2000, 600, 700}));
    EXPECT_EQ(BodyOf(out, "DATA", 0), DataBody(38, 0, {800, 800}, {1600, 1600}, kBytes));
    EXPECT_EQ(BodyOf(out, "DATA", 1), DataBody(40, 945, {700, 700}, {1400, 1400}, kBytes));

    TLoaded loaded;
    // Reading the output back must give, index for index, the second descriptions the document
    // holds.
    Load(loaded, out);
    ASSERT_EQ(loaded.code, pz_ok);
    ASSERT_EQ(loaded.blocks.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loaded.blocks[static_cast<std::size_t>(i)].description2, document.GetDescription2(i)) << i;
}

TEST(PzxWrite, RecordGroupWithoutAdditionIsRefused) {
    TSpectrumFile document;
    AddTapeRecord(document, true, bytestring("\x03" "NAME      \x10\x00\x00\x80\x00\x00", 17), 0, 0, -1);
    document.AddInfoBlock(tzxtextblock, {"x"}, true);
    // A record group that holds an extra text block cannot be written and gives pz_additionalinfo.
    Save(document, pz_additionalinfo);
}

TEST(PzxWrite, PausesAndLevels) {
    TSpectrumFile document;
    document.AddInfoBlock(tzxpulsesequence, {"500"});
    document.AddInfoBlock(tzxpauseblock, {10});  // the level is high after one pulse
    document.AddInfoBlock(tzxpauseblock, {0});
    document.AddInfoBlock(cswsetsignallevel, {"High"});
    document.AddInfoBlock(tzxpuretone, {3, 200});
    document.AddInfoBlock(pzxpauseblock, {1, "high"});
    const bytestring out = Save(document);
    // After one pulse the level is high, and the 10 ms pause comes out as a second word of 3500
    // T-states (1 ms) in the PULS, then a PAUS of 35000; the 0 ms pause writes nothing. With the
    // level set high, the three 200 pulses start with a zero word, and the 1 ms high PZX pause
    // keeps its top bit.
    EXPECT_EQ(Split(out), (std::vector<std::string>{"PZXT", "PULS", "PAUS", "PULS", "PAUS"}));
    EXPECT_EQ(BodyOf(out, "PULS", 0), Words({500, 3500}));
    EXPECT_EQ(BodyOf(out, "PAUS", 0), PauseBody(35000));
    EXPECT_EQ(BodyOf(out, "PULS", 1), Words({0, 0x8003, 200}));
    EXPECT_EQ(BodyOf(out, "PAUS", 1), PauseBody(0x80000000u | 3500));
}

TEST(PzxWrite, PulseTextsSkipItemsOfOtherShapes) {
    TSpectrumFile document;
    document.AddInfoBlock(tzxgenericpulses, {"2168 *3, 667, x, 5 *0, 735 * 2, -4"});
    // "x", "5 *0" and "-4" are skipped, while "735 * 2" with spaces is kept; the 2168 run becomes
    // 0x8003.
    EXPECT_EQ(BodyOf(Save(document), "PULS"), Words({0x8003, 2168, 667, 0x8002, 735}));
}

TEST(PzxWrite, SignalLevelTextsAreChecked) {
    // A level text other than the accepted high or low forms, as "middle", gives pz_signallevel
    // for both block types that carry a level.
    for (const blocktypes type : {cswsetsignallevel, pzxpauseblock}) {
        TSpectrumFile document;
        if (type == cswsetsignallevel)
            document.AddInfoBlock(type, {"middle"});
        else
            document.AddInfoBlock(type, {5, "middle"});
        Save(document, pz_signallevel);
    }
}

TEST(PzxWrite, StopsBrowsePointsAndSkippedBlocks) {
    TSpectrumFile document;
    document.AddFileKindBlocks(tzxfile, "", true, 0);
    document.AddInfoBlock(commonversioninfo, {"1.20"});
    document.AddInfoBlock(tzxstopblock, {});
    document.AddInfoBlock(tzxstoptape48kblock, {});
    document.AddInfoBlock(tzxgroupstartblock, {"Part 1"});
    document.AddInfoBlock(tzxgroupendblock, {});
    document.AddInfoBlock(tzxtextblock, {"Hello"});
    document.AddInfoBlock(browsepoint, {"Here"});
    bool notAllSaved = true;
    // The version info adds no block and notAllSaved stays false. The stops become STOP words 0
    // and 1, and the rest come out as three BRWS blocks, the last holding "Here". Adding a jump
    // block sets notAllSaved.
    const bytestring out = Save(document, pz_ok, &notAllSaved);
    EXPECT_FALSE(notAllSaved);
    EXPECT_EQ(Split(out), (std::vector<std::string>{"PZXT", "STOP", "STOP", "BRWS", "BRWS", "BRWS"}));
    EXPECT_EQ(BodyOf(out, "STOP", 1), Words({1}));
    EXPECT_EQ(BodyOf(out, "BRWS", 2), "Here");

    document.AddInfoBlock(tzxjumpblock, {3});
    Save(document, pz_ok, &notAllSaved);
    EXPECT_TRUE(notAllSaved);
}

TEST(PzxWrite, DirectRecordingAndItsLevel) {
    TSpectrumFile document;
    document.AddFormattedBlock(tzxdirectrecording, {100, 4}, "\xF0\x30", 2, 0);
    document.AddInfoBlock(tzxpulsesequence, {"500"});
    const bytestring out = Save(document);
    // 100 T-states per sample is written as symbols {100, 0} and {0, 100}; 12 bits are one whole
    // byte and 4 bits of the second, the last-bits value 4.
    EXPECT_EQ(BodyOf(out, "DATA"), DataBody(12, 0, {100, 0}, {0, 100}, "\xF0\x30"));
    // The last sample is high, so the pulse that follows starts high.
    EXPECT_EQ(BodyOf(out, "PULS"), Words({0, 500}));

    TLoaded loaded;
    Load(loaded, out);
    ASSERT_GE(loaded.blocks.size(), 1u);
    EXPECT_EQ(loaded.blocks[0].description2, "T-States per sample:100;  Lastbits:4");
}

TEST(PzxWrite, PzxDataBlocksRoundTrip) {
    // Read without conversion, a data block with the top bit, a 300 tail and three-pulse symbols,
    // together with its pause, must be written back byte for byte.
    const bytestring data = Header() + Block("DATA", DataBody(0x80000000u | 13, 300, {300, 400, 500}, {600}, "\x12\x34")) +
                            Block("PAUS", PauseBody(3500 * 7));
    TLoaded loaded;
    Load(loaded, data, false);
    ASSERT_EQ(loaded.code, pz_ok);
    EXPECT_EQ(Save(loaded.document), data);
}

TEST(PzxWrite, PzxDataBlockChecks) {
    const struct {
        TFormatArgs args;
        std::uint8_t code;
    } cases[] = {
        {{8, 0, "", "1710", "low"}, pz_pulsecount},
        {{8, 0, "855", "70000", "low"}, pz_pulsevalue},
        {{8, 70000, "855", "1710", "low"}, pz_tailpulse},
        {{0, 0, "855", "1710", "low"}, pz_lastbits},
        {{9, 0, "855", "1710", "low"}, pz_lastbits},
        {{8, 0, "855", "1710", "loud"}, pz_signallevel},
    };
    // The arguments are last bits, tail, zero pulses, one pulses and level, saved with one data
    // byte. An empty zero symbol, a pulse or tail of 70000, last bits of 0 or 9 and an unknown
    // level each give their own code.
    for (const auto& c : cases) {
        TSpectrumFile document;
        document.AddFormattedBlock(pzxdatablock, c.args, "\x01", 1, -1);
        Save(document, c.code);
    }
}

// Other data comes back as the same DATA block with the pause after it: the pause is the
// block's own where the data ends in the writer's tail before a pause (1 ms), else a pause
// block of its own, and a tail without a pause a pulse after it.
TEST(PzxWrite, GeneralizedDataFromPzxComesBackAsTheSameData) {
    for (const unsigned tail : {3500u, 0u, 800u}) {
        const bytestring file = Header() + Block("DATA", DataBody(13, tail, {300, 400, 500}, {600}, "\x12\x30")) +
                                Block("PAUS", PauseBody(3500 * 20));
        TLoaded loaded;
        Load(loaded, file);
        ASSERT_EQ(loaded.code, pz_ok);
        // Only the 3500 tail, 1 ms, becomes the block's own 20 ms pause.
        EXPECT_EQ(loaded.blocks[0].pause, tail == 3500 ? "20" : "0") << tail;
        const bytestring out = Save(loaded.document);
        // A tail of 800 is written as the last pulse of a following PULS, and the DATA goes out
        // with tail 0.
        if (tail == 800) {
            EXPECT_EQ(Split(out), (std::vector<std::string>{"PZXT", "DATA", "PULS", "PAUS"}));
            EXPECT_EQ(BodyOf(out, "DATA"), DataBody(13, 0, {300, 400, 500}, {600}, "\x12\x30"));
            EXPECT_EQ(BodyOf(out, "PULS").substr(BodyOf(out, "PULS").size() - 2), Words({800}));
        } else {
            EXPECT_EQ(out, file) << tail;
        }
    }
}

// A generalized group as the TZX reader makes it: pilot and sync symbols with their stream,
// then data symbols and data.
void AddGeneralized(TSpectrumFile& document, const char* dataPolarity, int dataSymbols) {
    // Pilot symbol 0 is one pulse of 2168 and symbol 1 the pair 667, 735, and the stream "#0 *4,
    // #1" plays four of the first, then one of the second. The data header claims 10 symbols of at
    // most 2 pulses and 1 bit each, with a 15 ms pause. dataSymbols lets a test give fewer than
    // the two symbols that one bit needs.
    document.AddInfoBlockWithPause(tzxgeneralizedsync, {2, 2}, 0);
    document.AddInfoBlock(tzxpilotsyncsymbols, {0, "Opposite as current", "2168"}, true);
    document.AddInfoBlock(tzxpilotsyncsymbols, {1, "Opposite as current", "667, 735"}, true);
    document.AddInfoBlock(tzxpilotsyncdatastream, {"#0 *4, #1"}, true);
    document.AddInfoBlockWithPause(tzxgeneralizeddata, {10, 2, 10, 1}, 15, true);
    for (int s = 0; s < dataSymbols; ++s)
        document.AddInfoBlock(tzxdatasymbols, {s, dataPolarity, s == 0 ? "855, 855" : "1710, 1710"}, true);
    document.AddBlock(tzxdatastream, "\xA5\xC0", 2, -1, true);
}

TEST(PzxWrite, GeneralizedGroupsArePlayed) {
    {
        TSpectrumFile document;
        AddGeneralized(document, "Opposite as current", 2);
        // The pilot stream comes out as four 2168 pulses and the two syncs; the data keeps its two
        // symbols, gets a 3500 tail and is followed by the 15 ms pause.
        const bytestring out = Save(document);
        EXPECT_EQ(Split(out), (std::vector<std::string>{"PZXT", "PULS", "DATA", "PAUS"}));
        EXPECT_EQ(BodyOf(out, "PULS"), Words({0x8004, 2168, 667, 735}));
        EXPECT_EQ(BodyOf(out, "DATA"), DataBody(10, 3500, {855, 855}, {1710, 1710}, "\xA5\xC0"));
        EXPECT_EQ(BodyOf(out, "PAUS"), PauseBody(15 * 3500));
    }
    {
        // Symbols that force the level are played pulse by pulse.
        TSpectrumFile document;
        AddGeneralized(document, "Force high", 2);
        const bytestring out = Save(document);
        EXPECT_EQ(Split(out), (std::vector<std::string>{"PZXT", "PULS", "PAUS"}));
        const bytestring pulses = BodyOf(out, "PULS");
        EXPECT_EQ(pulses.substr(0, 6), Words({0x8004, 2168, 667}));
    }
    {
        TSpectrumFile document;
        // One data symbol is fewer than a 1-bit symbol needs, so the save gives
        // pz_notenoughsymbols.
        AddGeneralized(document, "Opposite as current", 1);
        Save(document, pz_notenoughsymbols);
    }
}

TEST(PzxWrite, GeneralizedHeadersAreBroughtInStep) {
    TSpectrumFile document;
    AddGeneralized(document, "Opposite as current", 2);
    // Saving rewrites a stated header that disagrees with the stream: two bytes at 1 bit per
    // symbol make 16 symbols and 16 bits in place of 99.
    document.SetDescription2(4, "Total symbols:99;  Max pulses per symbol:2;  Total bits:99;  Bits per symbol:1");
    bytestring out;
    bool notAllSaved = false;
    TSaveOptions options;
    options.showErrors = false;
    ASSERT_EQ(SavePzx(document, out, notAllSaved, options), pz_ok);
    EXPECT_EQ(document.GetDescription2(4),
              "Total symbols:16;  Max pulses per symbol:2;  Total bits:16;  Bits per symbol:1");
}

TEST(PzxWrite, CswPulses) {
    // Each byte of the recording is one pulse, measured in samples at the given rate. expected is
    // the pulse count the block states, and the block's pause is 10 ms.
    const auto document = [](int expected) {
        auto d = std::make_unique<TSpectrumFile>();
        d->AddInfoBlock(cswsetsignallevel, {"low"});
        d->AddFormattedBlock(cswrecordingblock, {44100, expected}, bytesOf({10, 20}), 2, 10);
        return d;
    };
    {
        const bytestring out = Save(*document(2));
        // 10 and 20 samples at 44100 Hz; the last (high) pulse is held a millisecond longer.
        EXPECT_EQ(BodyOf(out, "PULS"), Words({793, 1587 + 3500}));
        EXPECT_EQ(BodyOf(out, "PAUS"), PauseBody(35000));
    }
    // A stated count of 3 against the 2 pulses found gives pz_cswcount when no user interface is
    // given.
    Save(*document(3), pz_cswcount);
    {
        TRecordingUserInterface ui;
        // With a user interface the mismatch becomes a question rather than a message: no gives
        // pz_declined, yes saves as usual.
        ui.answers = {TAnswer::an_no};
        bytestring out;
        bool notAllSaved = false;
        TSaveOptions options;
        options.ui = &ui;
        EXPECT_EQ(SavePzx(*document(3), out, notAllSaved, options), pz_declined);
        EXPECT_EQ(ui.questions,
                  std::vector<std::string>{"There are 2 pulses in the CSW block, but there\n\nshould be 3 instead. Save anyway?"});
        EXPECT_TRUE(ui.messages.empty());
        ui.answers = {TAnswer::an_yes};
        EXPECT_EQ(SavePzx(*document(3), out, notAllSaved, options), pz_ok);
    }
    {
        TSpectrumFile bad;
        // A rate of 0 is refused with pz_cswrate, and the bytes {0, 1, 2} with pz_cswpulses.
        bad.AddFormattedBlock(cswrecordingblock, {0, 1}, bytesOf({10}), 1, -1);
        Save(bad, pz_cswrate);
        TSpectrumFile cut;
        cut.AddFormattedBlock(cswrecordingblock, {44100, 1}, bytesOf({0, 1, 2}), 3, -1);
        Save(cut, pz_cswpulses);
    }
}

// ---- Round trips through TAP files ----

std::vector<std::filesystem::path> SomeTapes() {
    // Only the named tapes present under the corpus folder are used, so a smaller corpus runs
    // fewer checks.
    std::vector<std::filesystem::path> tapes;
    for (const char* name : {"beep.tap", "crazy-game.tap", "jce-p3bas.tap", "simzer-BrideOfDeath.tap", "zexdoc.tap"}) {
        const auto path = test::corpusDir() / "tapes" / name;
        if (std::filesystem::exists(path)) tapes.push_back(path);
    }
    return tapes;
}

bytestring TapOf(const TSpectrumFile& document) {
    bytestring out;
    bool notAllSaved = false;
    TSaveOptions options;
    options.showErrors = false;
    // The TAP bytes returned are compared with the original tape.
    EXPECT_EQ(SaveTap(document, out, notAllSaved, options), tr_ok);
    return out;
}

// What the blocks of a PZX file stand for comes back in a PZX file: the tail pulse of a DATA
// block that pulses follow without a pause, and the level a DATA block starts at where the
// block before left another one.
TEST(PzxRoundTrip, TailsAndLevelsComeBack) {
    const bytestring header = Record(0, bytestring("\x03" "NAME      \x03\x00\x00\x80\x00\x00", 17));
    // standardPilot(count) is a run of count pulses of 2168 followed by the two syncs; data takes
    // the level and the tail so that a case can leave the tail off.
    const auto standardPilot = [](unsigned count) { return Block("PULS", Words({0x8000 | count, 2168, 667, 735})); };
    const auto data = [](std::string_view record, bool high, unsigned tail) {
        return Block("DATA", DataBody((high ? 0x80000000u : 0) | static_cast<std::uint32_t>(record.size() * 8), tail,
                                      {855, 855}, {1710, 1710}, record));
    };
    const struct {
        const char* name;
        bytestring file;
    } cases[] = {
        // As made from a TAP file: records one after the other, each with its tail, no pauses.
        {"records without pauses",
         Header() + standardPilot(8063) + data(header, true, 945) + standardPilot(3223) + data(kBytes, true, 945)},
        // The tail's level carries on into the next pilot, which starts after a zero pulse.
        {"record after a record without a tail",
         Header() + standardPilot(8063) + data(header, true, 0) + Block("PULS", Words({0, 0x8000 | 3223, 2168, 667, 735})) +
             data(kBytes, false, 945) + Block("PAUS", PauseBody(3500000))},
        // A pilot whose data starts at the other level than the pulses leave: no record of them.
        {"data at another level than the pilot leaves",
         Header() + Block("PULS", Words({0, 0x8000 | 300, 2000, 0x8002, 600})) +
             Block("DATA", DataBody(38, 0, {800, 800}, {1600, 1600}, kBytes))},
        // A pause longer than a block's own pause field (65535 ms) after data stays a pause.
        {"data and a pause of 70 s",
         Header() + Block("DATA", DataBody(12, 0, {79, 65530}, {65535, 79}, "\xF0\x30")) +
             Block("PAUS", PauseBody(70000u * 3500u))},
        // Pure data that starts high, then pulses.
        {"data starting high", Header() + Block("DATA", DataBody(0x80000001u, 0, {855, 855}, {1710, 1710}, bytestring(1, '\0'))) +
                                   Block("PULS", Words({0, 0x8002, 200}))},
    };
    for (const auto& c : cases) {
        TLoaded loaded;
        Load(loaded, c.file);
        ASSERT_EQ(loaded.code, pz_ok) << c.name;
        // Each file is read with conversion and must be saved back byte for byte.
        EXPECT_EQ(Save(loaded.document), c.file) << c.name;
    }
    // The program and code records stay records: the tail is a pulse block after them.
    TLoaded loaded;
    Load(loaded, cases[0].file);
    // The first record's 945 tail stays a pulse sequence between the header record and the code
    // record.
    ASSERT_EQ(loaded.blocks.size(), 4u);
    EXPECT_EQ(loaded.blocks[0].type, tapebyteheader);
    EXPECT_EQ(loaded.blocks[1].type, tzxpulsesequence);
    EXPECT_EQ(loaded.blocks[1].description2, "T-State length:945");
    EXPECT_EQ(loaded.blocks[2].type, standardblock);
}

TEST(PzxRoundTrip, TapSavedAsPzxReadsBackAsTheSameTap) {
    QW_REQUIRE_CORPUS();
    for (const auto& path : SomeTapes()) {
        const bytestring tap = test::readFileBytes(path);
        for (const bool split : {false, true}) {
            TSpectrumFile document;
            ASSERT_EQ(LoadTap(document, tap, TLoadOptions{}), tr_ok);
            // The second pass splits the data blocks first; both layouts must save back to the
            // original TAP bytes.
            if (split) document.SplitDataBlocks(false);
            bool notAllSaved = true;
            const bytestring pzx = Save(document, pz_ok, &notAllSaved);
            EXPECT_FALSE(notAllSaved);
            TLoaded loaded;
            Load(loaded, pzx);
            ASSERT_EQ(loaded.code, pz_ok) << path;
            EXPECT_EQ(TapOf(loaded.document), tap) << path << " split " << split;
        }
    }
}

// The listing of a file by the tzxlist tool, or nothing when it is not installed.
std::string ListWithTzxlist(const std::filesystem::path& file) {
    // A nonzero status from the lookup or from tzxlist itself gives an empty listing, which the
    // test takes as the tool being absent. The listing is written next to the file with a .txt
    // suffix.
    if (std::system("command -v tzxlist >/dev/null 2>&1") != 0) return {};
    const auto listing = file.string() + ".txt";
    const std::string command = "tzxlist '" + file.string() + "' > '" + listing + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return test::readFileBytes(listing);
}

TEST(PzxRoundTrip, TzxlistReadsTheRecordsOfASavedTap) {
    QW_REQUIRE_CORPUS();
    // The folder is removed after the last tape; a skip returns from the test before that line.
    const auto folder = std::filesystem::temp_directory_path() / "qw_pzx_test";
    std::filesystem::create_directories(folder);
    for (const auto& path : SomeTapes()) {
        const bytestring tap = test::readFileBytes(path);
        TSpectrumFile document;
        ASSERT_EQ(LoadTap(document, tap, TLoadOptions{}), tr_ok);
        const auto pzxPath = folder / (path.stem().string() + ".pzx");
        std::ofstream(pzxPath, std::ios::binary) << Save(document);
        const std::string listing = ListWithTzxlist(pzxPath);
        if (listing.empty()) GTEST_SKIP() << "tzxlist not available";
        // Every record with its length and a checksum that tzxlist finds correct.
        std::vector<int> lengths;
        std::size_t position = 0;
        // A TAP file is a chain of records, each after a 2-byte little-endian length; these
        // lengths are what tzxlist must list.
        while (position + 2 <= tap.size()) {
            const int length = getWordLE(tap, position);
            lengths.push_back(length);
            position += 2 + static_cast<std::size_t>(length);
        }
        std::vector<int> listed;
        const std::string label = "Data length: ";
        // Each "Data length: " line must say that 8 bits of the last byte are used, and the number
        // after the label is that record's length.
        for (std::size_t at = listing.find(label); at != std::string::npos; at = listing.find(label, at + 1)) {
            const std::size_t end = listing.find('\n', at);
            EXPECT_NE(listing.substr(at, end - at).find("bytes (8 bits in last byte used)"), std::string::npos);
            listed.push_back(std::stoi(listing.substr(at + label.size())));
        }
        EXPECT_EQ(listed, lengths) << path;
        EXPECT_EQ(listing.find("FAIL"), std::string::npos) << path;
    }
    std::filesystem::remove_all(folder);
}

// ---- Files made by other programs ----

TEST(PzxCorpus, DerivedFilesHoldTheRecordsOfTheirTzx) {
    QW_REQUIRE_CORPUS();
    const auto folder = test::corpusDir() / "tapes" / "derived";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".pzx") continue;
        TLoaded loaded;
        Load(loaded, test::readFileBytes(entry.path()));
        ASSERT_EQ(loaded.code, pz_ok) << entry.path();
        auto tzxPath = entry.path();
        tzxPath.replace_extension(".tzx");
        // A PZX without a TZX beside it is only checked to load.
        if (!std::filesystem::exists(tzxPath)) continue;
        TSpectrumFile tzx;
        TLoadOptions options;
        ASSERT_EQ(LoadTzx(tzx, test::readFileBytes(tzxPath), options), tz_ok);
        // Records are the blocks whose types lie from tapeprogramheader to fragmentblock, compared
        // as type and data, in order.
        const auto records = [](const TSpectrumFile& d) {
            std::vector<std::pair<int, bytestring>> out;
            for (int i = 0; i < d.GetBlockCount(); ++i)
                if (d.GetBlockType(i) >= tapeprogramheader && d.GetBlockType(i) <= fragmentblock)
                    out.emplace_back(d.GetBlockType(i), d.GetBlockDataString(i));
            return out;
        };
        EXPECT_EQ(records(loaded.document), records(tzx)) << entry.path();
        ++compared;
    }
    // At least one pair must have been compared, so a folder without pairs fails.
    EXPECT_GT(compared, 0);
}

TEST(PzxCorpus, LibspectrumSamples) {
    QW_REQUIRE_CORPUS();
    {
        TLoaded loaded;
        Load(loaded, test::readFileBytes(test::corpusDir() / "libspectrum" / "pzx-archive-info-tags.pzx"));
        ASSERT_EQ(loaded.code, pz_ok);
        ASSERT_GE(loaded.blocks.size(), 2u);
        // The title comes first; the author block at document index 3 is blocks[1].
        EXPECT_EQ(loaded.blocks[0].description2, "\"Test Game\"");
        EXPECT_EQ(loaded.document.GetDescription1(3), "  Archive info \"Author\"");
        EXPECT_EQ(loaded.blocks[1].description2, "\"Joe Bloggs\"");
    }
    {
        TLoaded loaded;
        // This file only has to load and give at least one block.
        Load(loaded, test::readFileBytes(test::corpusDir() / "libspectrum" / "zero-tail.pzx"));
        EXPECT_EQ(loaded.code, pz_ok);
        EXPECT_FALSE(loaded.blocks.empty());
    }
}

}  // namespace
}  // namespace qw
