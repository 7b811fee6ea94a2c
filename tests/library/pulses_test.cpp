// The pulse sequence editor's core: pulse blocks read as (length, count) pairs and written
// back as the readers make them, so that a saved tape reads back with the same pulses.
#include "library/pulses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/blocklist.h"
#include "library/dispatch.h"
#include "library/spectrumfile.h"
#include "support/recording_ui.h"

namespace qw {
namespace {

using Pairs = std::vector<TPulsePair>;

// A pilot tone and two sync pulses.
void AddPilot(TSpectrumFile& document) {
    // The tone's arguments run count then length, 3000 pulses of 2168, so reading it back gives
    // the pair {2168, 3000} followed by {667, 1} and {735, 1} from the generic text.
    document.AddInfoBlock(tzxpuretone, {3000, 2168});
    document.AddInfoBlock(tzxgenericpulses, {"667, 735"});
}

// The pulse blocks of a document from the first pulse block to the last, as pairs.
Pairs AllPulses(const TSpectrumFile& document) {
    // first and last stay -1 when no block is a pulse block; the read is then skipped and an empty
    // list comes back. Non-pulse blocks between the first and last are handed to ReadPulseBlocks
    // with the rest, and reading such a block fails, as the pause case in
    // ReadPairsOfEveryPulseBlockType shows.
    int first = -1;
    int last = -1;
    for (int i = 0; i < document.GetBlockCount(); ++i) {
        if (!IsPulseBlock(document.GetBlockType(i))) continue;
        if (first < 0) first = i;
        last = i;
    }
    Pairs pairs;
    std::string error;
    EXPECT_TRUE(first < 0 || ReadPulseBlocks(document, first, last, pairs, error)) << error;
    return pairs;
}

// The document saved as `fileName`'s kind and read back as the block list reads it.
void SaveAndReload(const TSpectrumFile& document, const std::string& fileName, TSpectrumFile& reloaded) {
    // SaveToBytes and LoadContainerDocument both take the file kind from the name. An ASSERT
    // failing here marks the test failed and returns from this helper only, so the caller carries
    // on with whatever `reloaded` holds.
    test::TRecordingUserInterface ui;
    bytestring bytes;
    bool notAllSaved = false;
    ASSERT_TRUE(SaveToBytes(document, fileName, bytes, notAllSaved, ui));
    TContainerLoadOptions options;
    options.convertSamples = true;
    ASSERT_NE(LoadContainerDocument(reloaded, bytes, fileName, ui, options), invalidfile);
}

// The tone's arguments (8063, 2168) come back as length 2168 with count 8063, and the two sequence
// blocks, the second grouped with the first, give one pair of count 1 each. The pulse total sums
// the counts, 8063 + 1 + 2 + 1 + 1 + 1 = 8069, with the last two ones written here as 2. The
// T-state total sums length times count, and the zero pulse adds nothing to it.
TEST(PulseBlocks, ReadPairsOfEveryPulseBlockType) {
    TSpectrumFile document;
    document.AddInfoBlock(tzxpuretone, {8063, 2168});
    document.AddInfoBlock(tzxgenericpulses, {"667, 735 *2, 0"});
    document.AddInfoBlock(tzxpulsesequence, {500});
    document.AddInfoBlock(tzxpulsesequence, {600}, true);
    Pairs pairs;
    std::string error;
    ASSERT_TRUE(ReadPulseBlocks(document, 0, 3, pairs, error)) << error;
    EXPECT_EQ(pairs, (Pairs{{2168, 8063}, {667, 1}, {735, 2}, {0, 1}, {500, 1}, {600, 1}}));
    const TPulseTotals totals = PulseTotals(pairs);
    EXPECT_EQ(totals.pulses, 8063 + 1 + 2 + 1 + 2);
    EXPECT_EQ(totals.tstates, 2168LL * 8063 + 667 + 2 * 735 + 500 + 600);

    // Block 4 holds a text that does not parse, and the error names it as a four-digit block
    // number. Block 5, a pause, is no pulse block, so reading it fails as well.
    document.AddInfoBlock(tzxgenericpulses, {"12, x"});
    EXPECT_FALSE(ReadPulseBlocks(document, 4, 4, pairs, error));
    EXPECT_NE(error.find("Block 0004"), std::string::npos) << error;
    document.AddInfoBlockWithPause(tzxpauseblock, {10}, -1);
    EXPECT_FALSE(ReadPulseBlocks(document, 5, 5, pairs, error));
}

TEST(PulseBlocks, PulseTextsParseAndPrint) {
    struct Case {
        std::string text;
        bool ok;
        Pairs pairs;
    };
    // A count follows a '*', with spaces allowed around it. An empty text parses to no pairs,
    // while an empty item, a minus sign, a '*' without a count or a word fails. On failure the
    // pairs stay empty, even where an item before the bad one was good, and an error text is set;
    // on success the error stays empty.
    const Case cases[] = {
        {"2168 *3, 667, 735", true, {{2168, 3}, {667, 1}, {735, 1}}},
        {" 70000*2 ,0", true, {{70000, 2}, {0, 1}}},
        {"", true, {}},
        {"12,,13", false, {}},
        {"-5", false, {}},
        {"10 *", false, {}},
        {"ten", false, {}},
    };
    for (const Case& c : cases) {
        Pairs pairs;
        std::string error;
        EXPECT_EQ(ParsePulsePairs(c.text, pairs, error), c.ok) << c.text;
        EXPECT_EQ(pairs, c.pairs) << c.text;
        EXPECT_EQ(error.empty(), c.ok) << c.text;
    }
    // The count is left out where it is 1, so {667, 1} prints as the bare 667.
    EXPECT_EQ(PulsePairsText({{2168, 3}, {667, 1}}), "2168 *3, 667");
}

// Blocks 2 and 3 form one group, so selecting 3 alone widens the run to 2..3.
TEST(PulseBlocks, SelectionBecomesAWholeRunOfPulseBlocks) {
    TSpectrumFile document;
    document.AddInfoBlock(tzxtextblock, {"start"});     // 0
    document.AddInfoBlock(tzxpuretone, {300, 2168});    // 1
    document.AddInfoBlock(tzxpulsesequence, {667});     // 2
    document.AddInfoBlock(tzxpulsesequence, {735}, true);  // 3, one group with 2
    document.AddInfoBlock(tzxgenericpulses, {"1, 2"});  // 4
    struct Case {
        std::vector<int> selection;
        bool ok;
        int first, last;
    };
    // Selections may come in any order. A selection fails when it takes in the text block 0,
    // leaves 2 and 3 out between 1 and 4, is empty, or names block 9 past the end.
    const Case cases[] = {
        {{1}, true, 1, 1}, {{3}, true, 2, 3}, {{1, 2, 3, 4}, true, 1, 4}, {{4, 1, 2, 3}, true, 1, 4},
        {{0, 1}, false, 0, 0}, {{1, 4}, false, 0, 0}, {{}, false, 0, 0}, {{9}, false, 0, 0},
    };
    for (const Case& c : cases) {
        int first = -1;
        int last = -1;
        ASSERT_EQ(PulseBlockRun(document, c.selection, first, last), c.ok);
        if (c.ok) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
}

// A TZX pulse length stops at 65535, while PZX takes 70000. For both kinds the count must lie in
// 1..65535 and an empty list is refused. Entries in the messages count from 1, so the second pair
// is entry 2.
TEST(PulseBlocks, PairsAreCheckedForTheFileKind) {
    EXPECT_EQ(CheckPulsePairs({}, tzxfile), "The pulse sequence holds no pulses");
    EXPECT_TRUE(CheckPulsePairs({{65535, 65535}, {0, 1}}, tzxfile).empty());
    EXPECT_EQ(CheckPulsePairs({{5, 1}, {65536, 1}}, tzxfile), "Pulse entry 2: the pulse length must lie in 0..65535");
    EXPECT_TRUE(CheckPulsePairs({{70000, 2}}, pzxfile).empty());
    EXPECT_EQ(CheckPulsePairs({{100, 0}}, pzxfile), "Pulse entry 1: the count must lie in 1..65535");
    EXPECT_EQ(CheckPulsePairs({{100, 65536}}, tzxfile), "Pulse entry 1: the count must lie in 1..65535");
}

// Edited pulses saved and read back: the same pulses, in the blocks the readers make.
TEST(PulseBlocks, WrittenPulsesReadBackTheSame) {
    struct Case {
        const char* fileName;
        Pairs pairs;
        std::vector<blocktypes> blocks;
    };
    // 300 single pulses of lengths 100 to 399, which the TZX writer spreads over two generic pulse
    // blocks.
    Pairs many;
    for (int k = 0; k < 300; ++k) many.push_back({100 + k, 1});
    // For TZX the expected list names the blocks ReplacePulseBlocks makes. For PZX it names the
    // pulse blocks read back after saving: {1, 40000} comes back as two pure tones, since a PZX
    // run count holds at most 0x7FFF = 32767.
    const Case cases[] = {
        {"t.tzx", {{2000, 3000}, {600, 1}, {700, 1}}, {tzxpuretone, tzxgenericpulses}},
        {"t.tzx", {{1000, 300}, {500, 100}, {600, 200}}, {tzxpuretone, tzxgenericpulses, tzxgenericpulses}},
        {"t.tzx", many, {tzxgenericpulses, tzxgenericpulses}},
        {"t.tzx", {{100, 65535}, {200, 254}, {300, 1}}, {tzxpuretone, tzxgenericpulses}},
        {"t.tzx", {{0, 1}, {5, 2}}, {tzxgenericpulses}},
        // PZX keeps longer pulses and counts runs in 15 bits.
        {"t.pzx", {{2000, 3000}, {70000, 2}, {5, 8}}, {tzxpuretone, tzxgenericpulses}},
        {"t.pzx", {{1, 40000}}, {tzxpuretone, tzxpuretone}},
    };
    for (const Case& c : cases) {
        // The trace is cut to 60 characters so that the 300-pair case stays readable.
        SCOPED_TRACE(c.fileName + (" " + PulsePairsText(c.pairs)).substr(0, 60));
        TSpectrumFile document;
        document.AddFileKindBlocks(KindFromFileName(c.fileName), "", false, 0);
        AddPilot(document);
        const int first = document.FindBlockOfType(0, tzxpuretone);
        // first and first + 1 cover the tone and the generic block of AddPilot. The result is the
        // number of blocks put in their place, and these are read from first onwards.
        const int made = ReplacePulseBlocks(document, first, first + 1, c.pairs, KindFromFileName(c.fileName));
        std::vector<blocktypes> types;
        for (int k = 0; k < made; ++k) types.push_back(document.GetBlockType(first + k));
        if (KindFromFileName(c.fileName) == tzxfile) {
            EXPECT_EQ(types, c.blocks);
        }
        EXPECT_EQ(AllPulses(document), c.pairs);

        TSpectrumFile reloaded;
        SaveAndReload(document, c.fileName, reloaded);
        // After the round trip the pulses are compared through JoinedPulses rather than pair by
        // pair.
        EXPECT_EQ(JoinedPulses(AllPulses(reloaded)), JoinedPulses(c.pairs));
        if (KindFromFileName(c.fileName) == pzxfile) {
            std::vector<blocktypes> reread;
            for (int i = 0; i < reloaded.GetBlockCount(); ++i)
                if (IsPulseBlock(reloaded.GetBlockType(i))) reread.push_back(reloaded.GetBlockType(i));
            EXPECT_EQ(reread, c.blocks);
        }
    }
}

TEST(PulseBlocks, OnePairKeepsAPureToneAPureTone) {
    TSpectrumFile document;
    AddPilot(document);
    document.AddInfoBlockWithPause(tzxpauseblock, {1000}, -1);
    // Replacing only the tone with one pair keeps it a pure tone, with its description rebuilt
    // from the new count and length.
    ASSERT_EQ(ReplacePulseBlocks(document, 0, 0, {{2168, 20}}, tzxfile), 1);
    EXPECT_EQ(document.GetBlockType(0), tzxpuretone);
    EXPECT_EQ(document.GetDescription2(0), "Pulses count:20;  T-State length:2168");
    // Block numbers stay in order: the new blocks take the place of the old ones.
    ASSERT_EQ(ReplacePulseBlocks(document, 0, 1, {{1, 1}, {2, 1}, {3, 300}}, tzxfile), 2);
    // Indexes count from 0 while block numbers count from 1.
    for (int i = 0; i < document.GetBlockCount(); ++i) EXPECT_EQ(document.GetBlockNumber(i), i + 1);
    // Refused pairs change nothing.
    EXPECT_EQ(ReplacePulseBlocks(document, 0, 1, {{70000, 1}}, tzxfile), 0);
    EXPECT_EQ(ReplacePulseBlocks(document, 1, 2, {{1, 1}}, tzxfile), 0);  // block 2 is a pause
    // Both refusals leave the two pulse blocks and the pause, 3 blocks in all.
    EXPECT_EQ(document.GetBlockCount(), 3);
}

// ChangePulses replaces blocks 0..1 as one history step captioned "Edit pulses", and one Undo
// brings back the tone's descriptor and the three original pairs. A refused change returns false
// and shows the CheckPulsePairs message once through the user interface.
TEST(PulseBlocks, TheBlockListChangesPulsesAsOneUndoStep) {
    test::TRecordingUserInterface ui;
    TBlockListControl control(ui);
    // The pairs are checked for the kind this callback gives, so under TZX a length of 70000 is
    // refused.
    control.OnGetFileKind = [] { return tzxfile; };
    AddPilot(control.Document());
    const std::string before = control.Document().GetDescriptor(0);
    ASSERT_TRUE(control.ChangePulses(0, 1, {{2168, 10}, {1, 1}}));
    EXPECT_EQ(control.History().UndoCaption(), "Edit pulses");
    EXPECT_EQ(AllPulses(control.Document()), (Pairs{{2168, 10}, {1, 1}}));
    ASSERT_TRUE(control.Undo());
    EXPECT_EQ(control.Document().GetDescriptor(0), before);
    EXPECT_EQ(AllPulses(control.Document()), (Pairs{{2168, 3000}, {667, 1}, {735, 1}}));

    EXPECT_FALSE(control.ChangePulses(0, 1, {{70000, 1}}));
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_EQ(ui.texts()[0], "Pulse entry 1: the pulse length must lie in 0..65535");
}

}  // namespace
}  // namespace qw
