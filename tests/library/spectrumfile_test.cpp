/*
 * Checks the TSpectrumFile block document with GoogleTest: how blocks are numbered and grouped,
 * how their NUL-separated descriptors read and write, when changes are reported, and how data
 * blocks are split, merged and copied. Each test builds a small document through the public add
 * and insert calls, with the helpers at the top supplying deterministic bytes and tape headers. It
 * then compares block types, numbers, texts and data against values worked out by hand. The
 * meta-block tests install a process-wide codec in SetUp and remove it in TearDown, so every other
 * test, including NothingHappensWithoutACodec, runs with no codec installed.
 */
#include "library/spectrumfile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "library/crc32.h"

namespace qw {
namespace {

// Deterministic filler bytes, so data can be compared after a round trip: byte i is (i * 7 + seed)
// & 0xFF, so n = 3 with seed 1 gives 1, 8, 15. Different seeds give different contents, which lets
// a test tell pages or blocks apart by their bytes.
bytestring Pattern(std::size_t n, unsigned seed = 1) {
    bytestring s(n, '\0');
    // The mask keeps each value within one byte before the narrowing cast, so the pattern simply
    // wraps every 256 steps of i * 7.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return s;
}

// The 17 bytes of a Spectrum tape header.
bytestring TapeHeader(unsigned type, std::string name, unsigned length, unsigned param1, unsigned param2) {
    // Pads the name with spaces to exactly ten bytes, and cuts longer names, so the three
    // little-endian words that follow always start at offsets 11, 13 and 15. The getWordLE checks
    // further down read these offsets.
    name.resize(10, ' ');
    bytestring h;
    // Layout is 1 type byte, 10 name bytes and three 16-bit words, which makes 17 bytes, the
    // record length passed with every tape header here.
    appendByte(h, type);
    h += name;
    appendWordLE(h, length);
    appendWordLE(h, param1);
    appendWordLE(h, param2);
    return h;
}

// Lists the block numbers in row order, so one vector comparison can check a whole document's
// grouping; joined blocks show up as repeated numbers such as 1, 2, 2, 3.
std::vector<int> Numbers(const TSpectrumFile& doc) {
    std::vector<int> numbers;
    for (int i = 0; i < doc.GetBlockCount(); ++i) numbers.push_back(doc.GetBlockNumber(i));
    return numbers;
}

// Lists the block types in row order, the other half of most structural checks.
std::vector<blocktypes> Types(const TSpectrumFile& doc) {
    std::vector<blocktypes> types;
    for (int i = 0; i < doc.GetBlockCount(); ++i) types.push_back(doc.GetBlockType(i));
    return types;
}

// Appends a tape program header and its data block of prog + vars bytes.
void AddTapeProgram(TSpectrumFile& doc, int prog, int vars, int dataLength) {
    // The header announces prog + vars bytes, a start parameter of 32768 and the program length as
    // its second parameter, as the split pass expects. The formatted arguments carry the same name
    // and lengths for the description.
    doc.AddFormattedBlock(tapeprogramheader, {"PROG", prog, vars},
                          TapeHeader(0, "PROG", static_cast<unsigned>(prog + vars), 32768, static_cast<unsigned>(prog)),
                          17, -1);
    // The data length is separate from prog + vars, so a caller can pass a mismatching size and
    // check that the split pass refuses it (350 against 351 below).
    doc.AddBlock(standardblock, Pattern(static_cast<std::size_t>(dataLength)), dataLength, -1);
}

// ---------------------------------------------------------------------------------------------
// Adding and numbering

TEST(BlockNumbers, AppendingStartsAtOneAndJoiningKeepsTheNumber) {
    TSpectrumFile doc;
    // A plain append opens a new group. The joined append returns the number of the block before
    // it, and the next plain append continues at 2.
    EXPECT_EQ(doc.AddEmptyBlock(standardblock), 1);
    EXPECT_EQ(doc.AddEmptyBlock(tzxturbodata, true), 1);
    EXPECT_EQ(doc.AddEmptyBlock(standardblock), 2);
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(doc.HighestBlockNumber(), 2);
    // NextBlockNumber is one beyond the highest number in use: 2 + 1 = 3.
    EXPECT_EQ(doc.NextBlockNumber(), 3);

    TSpectrumFile empty;
    // With no earlier block to join, the joined append is expected to return 0, not 1.
    EXPECT_EQ(empty.AddEmptyBlock(standardblock, true), 0);
}

TEST(BlockNumbers, InsertingBeforeAGroupRenumbersTheRest) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(standardblock);
    // Inserting at index 0, before the group numbered 1, gives the new block number 1 and pushes
    // the old block up to 2.
    EXPECT_EQ(doc.InsertDataBlock(0, programblock, {}, 0, -1), 1);
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2}));
    EXPECT_EQ(doc.GetBlockType(0), programblock);
    EXPECT_EQ(doc.HighestBlockNumber(), 2);
}

TEST(BlockNumbers, InsertingIntoAGroupTakesItsNumber) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(standardblock);
    doc.AddEmptyBlock(programblock);
    doc.AddEmptyBlock(varsblock, true);
    doc.AddEmptyBlock(standardblock);
    // Index 2 is the joined varsblock inside group 2 (indices 1 and 2), so the inserted block
    // takes number 2. Only the later group keeps its own number: 1, 2, 2, 2, 3.
    EXPECT_EQ(doc.InsertDataBlock(2, mcodeblock, {}, 0, -1), 2);
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 2, 2, 3}));
}

TEST(BlockNumbers, InsertingJoinedAtAGroupStartJoinsTheGroupBefore) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(standardblock);
    doc.AddEmptyBlock(standardblock);
    // Index 1 starts group 2, but the joined flag attaches the new block to the group before it,
    // so it gets number 1 and the old second block keeps 2.
    EXPECT_EQ(doc.InsertBlock(1, tzxpuredata, {100, 200, 8}, -1, {}, -1, true), 1);
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 1, 2}));
}

TEST(BlockNumbers, DeletingTheOnlyBlockOfAGroupLowersTheRest) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(standardblock);
    doc.AddEmptyBlock(programblock);
    doc.AddEmptyBlock(varsblock, true);
    doc.AddEmptyBlock(standardblock);

    // Removes the programblock; its joined varsblock survives and keeps group 2, so the numbers
    // only close up from 1, 2, 2, 3 to 1, 2, 3.
    doc.DeleteBlock(1);  // one block of a two-block group
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 3}));
    // Removing the only member of group 1 lowers every later number by one: 1, 2, 3 becomes 1, 2.
    doc.DeleteBlock(0);  // a group of its own
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2}));
    EXPECT_EQ(doc.HighestBlockNumber(), 2);
}

TEST(BlockNumbers, JoinLastBlockNeedsTwoBlocks) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(standardblock);
    // With a single block there is nothing to join to, so the number stays 1.
    doc.JoinLastBlock();
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1}));
    doc.AddEmptyBlock(standardblock);
    doc.JoinLastBlock();
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 1}));
    // The second block now shares number 1 and counts as joined; the variant with true as its
    // second argument answers false for it, and the first block never counts as joined.
    EXPECT_TRUE(doc.IsJoinedToPrevious(1));
    EXPECT_FALSE(doc.IsJoinedToPrevious(1, true));
    EXPECT_FALSE(doc.IsJoinedToPrevious(0));
}

TEST(BlockNumbers, DeleteBlocksOfTypesRenumbersOnce) {
    TSpectrumFile doc;
    doc.AddInfoBlock(commonfiletypeinfo, {"Simple tape files "});
    doc.AddEmptyBlock(standardblock);
    doc.AddInfoBlock(commonfileinfo, {"TAP", "", 0});
    doc.AddEmptyBlock(programblock);
    doc.AddEmptyBlock(varsblock, true);
    // All listed types are removed in one call. The header info blocks take numbers too, so the
    // survivors go from numbers 2 and 4 down to 1 and 2.
    doc.DeleteBlocksOfTypes({commonfiletypeinfo, commonfileinfo, varsblock});
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{standardblock, programblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2}));
}

// ---------------------------------------------------------------------------------------------
// Descriptor fields

TEST(Descriptor, InfoBlockHasNeitherLengthNorCrc) {
    TSpectrumFile doc;
    doc.AddInfoBlock(tzxtextblock, {"hello"});
    // Info blocks leave the length and CRC fields empty, and GetBlockLength reports -1 for them
    // rather than 0.
    EXPECT_EQ(doc.GetDescriptorField(0, df_length), "");
    EXPECT_EQ(doc.GetDescriptorField(0, df_crc), "");
    EXPECT_EQ(doc.GetBlockLength(0), -1);
    EXPECT_FALSE(doc.HasLengthField(0));
    using namespace std::string_literals;
    // Ten NUL-separated fields: type code, number text, then the eight row columns, here the first
    // description, the quoted text as the second description and six empty fields.
    EXPECT_EQ(doc.GetDescriptor(0), "51\0" "0001\0" "  Text\0" "\"hello\"\0\0\0\0\0\0"s);
}

TEST(Descriptor, DataBlockHasLengthCrcAndPause) {
    TSpectrumFile doc;
    // The CRC field of "123456789" is CBF43926, the standard CRC-32 check value, written as eight
    // upper-case hex digits.
    doc.AddBlock(standardblock, "123456789", 9, 1000);
    doc.AddBlock(programblock, {}, 0, 0);
    EXPECT_EQ(doc.GetBlockRow(0).columns,
              (std::array<std::string, 8>{"  Standard data", "", "9", "", "", "", "CBF43926", "1000"}));
    EXPECT_EQ(doc.GetBlockRow(0).caption, "0001");
    EXPECT_EQ(doc.GetBlockRow(0).type, standardblock);
    // An empty data block has a length but no CRC.
    EXPECT_EQ(doc.GetDescriptorField(1, df_length), "0");
    EXPECT_EQ(doc.GetDescriptorField(1, df_crc), "");
    EXPECT_EQ(doc.GetPause(1), 0);
}

TEST(Descriptor, StringArgumentsAreCleaned) {
    TSpectrumFile doc;
    // Line feed and control byte 1 become '?', carriage return is kept, and the text is quoted in
    // the second description.
    doc.AddInfoBlock(tzxtextblock, {std::string("a\nb\rc\x01")});
    EXPECT_EQ(doc.GetDescription2(0), "\"a?b\rc?\"");
    // An embedded NUL would split the descriptor into an extra field, so it is replaced by '?' as
    // well.
    doc.SetDescription1(0, std::string("x\0y", 3));
    EXPECT_EQ(doc.GetDescription1(0), "x?y");
}

TEST(Descriptor, GetBlockReadsTheParametersOfTheDescription) {
    TSpectrumFile doc;
    doc.AddFormattedBlock(tapebyteheader, {"NAME", 32768, 100}, TapeHeader(3, "NAME", 100, 32768, 0), 17, -1);
    // The first description is built from the type and the formatted arguments as name, start and
    // length.
    EXPECT_EQ(doc.GetDescription1(0), "BYTES \"NAME\" CODE 32768,100");
    TBlockContent block;
    ASSERT_TRUE(doc.GetBlock(0, block));
    EXPECT_EQ(block.type, tapebyteheader);
    // GetBlock rebuilds the parameters by parsing the first description and joins them with byte
    // 1; the record length and pause come back as given.
    EXPECT_EQ(block.params, std::string("NAME\x01") + "32768\x01" + "100");
    EXPECT_EQ(block.length, 17);
    EXPECT_EQ(block.pause, -1);
    EXPECT_EQ(block.data, TapeHeader(3, "NAME", 100, 32768, 0));

    // Once the description can no longer be parsed, GetBlock and GetBlockParams both fail, which
    // shows the parameters come from that text and not from stored arguments.
    doc.SetDescription1(0, "garbage");
    EXPECT_FALSE(doc.GetBlock(0, block));
    blocktypes type;
    std::string params;
    EXPECT_FALSE(doc.GetBlockParams(0, type, params));
}

TEST(Descriptor, NamesHoldingQuotesReadBackWhole) {
    TSpectrumFile doc;
    doc.AddFormattedBlock(tapeprogramlineheader, {"A\"B\" LINE 1", 10, 5, 0}, {}, -1, -1);
    blocktypes type;
    std::string params;
    ASSERT_TRUE(doc.GetBlockParams(0, type, params));
    // Arguments are name, line, program length and variables length; the whole name comes back as
    // one parameter.
    EXPECT_EQ(SplitParams(params), (std::vector<std::string>{"A\"B\" LINE 1", "10", "5", "0"}));
    int prog = 0;
    int vars = 0;
    // ReadProgramLengths takes the third and fourth parameters: program 5 and variables 0.
    ASSERT_TRUE(doc.ReadProgramLengths(0, prog, vars));
    EXPECT_EQ(prog, 5);
    EXPECT_EQ(vars, 0);
}

TEST(Descriptor, InfoBlockWithoutLengthUsesDefaultLength) {
    TSpectrumFile doc;
    doc.AddInfoBlockWithPause(tzxpauseblock, {500}, 500);
    TBlockContent block;
    // The third argument supplies the length used when the block has none, so the pause block
    // reports -1 here, its parameter "500" and its pause.
    ASSERT_TRUE(doc.GetBlock(0, block, -1));
    EXPECT_EQ(block.length, -1);
    EXPECT_EQ(block.params, "500");
    EXPECT_EQ(block.pause, 500);
    int pause = 0;
    blocktypes type;
    std::string params;
    // The overload with a pause output reports the same 500.
    ASSERT_TRUE(doc.GetBlockParams(0, type, params, pause));
    EXPECT_EQ(pause, 500);
}

TEST(Descriptor, ReplaceBlockKeepsTheNumberAndSurvivesAnyBytes) {
    TSpectrumFile source;
    source.AddBlock(standardblock, Pattern(10), 10, 200);
    source.SetLoadAddress(0, 30000);
    source.SetExpand(0, 6912);
    source.SetSkip(0, -3);

    TSpectrumFile target;
    target.AddEmptyBlock(standardblock);
    target.AddEmptyBlock(standardblock);
    // Descriptor and bytes come from another document. The target keeps its own block number 2,
    // while the address, expand, skip, pause and CRC fields travel with the descriptor.
    target.ReplaceBlock(1, source.GetDescriptor(0), source.GetBlockDataString(0));
    EXPECT_EQ(target.GetBlockNumber(1), 2);
    EXPECT_EQ(target.GetLoadAddress(1), 30000);
    EXPECT_EQ(target.GetExpand(1), 6912);
    EXPECT_EQ(target.GetSkip(1), -3);
    EXPECT_EQ(target.GetPauseText(1), "200");
    EXPECT_EQ(target.GetCrcText(1), source.GetCrcText(0));
    EXPECT_EQ(target.GetBlockData(1), Pattern(10));

    // Damaged descriptors never crash; unreadable fields count as empty.
    for (unsigned seed = 0; seed < 200; ++seed) {
        // Junk descriptors of 0 to 36 bytes; every third byte becomes NUL or '9', so the junk
        // holds field separators and digits that the parser must take apart.
        bytestring junk = Pattern(seed % 37, seed);
        for (std::size_t i = 0; i < junk.size(); i += 3) junk[i] = static_cast<char>(i % 2 ? 0 : '9');
        target.ReplaceBlock(0, junk, Pattern(seed % 5, seed));
        // Whatever the descriptor holds, the block number stays the target's 1 and the type stays
        // inside the enum range.
        EXPECT_EQ(target.GetBlockNumber(0), 1);
        EXPECT_LT(static_cast<int>(target.GetBlockType(0)), blocktypeCount);
    }
    // Type 999 is out of range and reads as noblock; the negative length and address fields read
    // back as -1, their unset value.
    target.ReplaceBlock(0, std::string("999\0x\0\0\0-5\0-7\0", 14), {});
    EXPECT_EQ(target.GetBlockType(0), noblock);
    EXPECT_EQ(target.GetBlockLength(0), -1);
    EXPECT_EQ(target.GetLoadAddress(0), -1);
}

TEST(Descriptor, SetBlockDataRewritesLengthAndCrc) {
    TSpectrumFile doc;
    doc.AddBlock(standardblock, Pattern(10), 10, -1);
    // SetBlockData rewrites the length field from the new size and the CRC from the new bytes.
    doc.SetBlockData(0, "123456789");
    EXPECT_EQ(doc.GetBlockLength(0), 9);
    EXPECT_EQ(doc.GetCrcText(0), "CBF43926");
    // Empty data leaves length 0 and no CRC, and HasBlockData turns false.
    doc.SetBlockData(0, {});
    EXPECT_EQ(doc.GetBlockLength(0), 0);
    EXPECT_EQ(doc.GetCrcText(0), "");
    EXPECT_FALSE(doc.HasBlockData(0));
}

TEST(Descriptor, DataHandOverKeepsTheFields) {
    TSpectrumFile a;
    TSpectrumFile b;
    a.AddBlock(standardblock, Pattern(100), 100, -1);
    b.AddBlock(standardblock, Pattern(100), 100, -1);
    // TakeBlockData moves the bytes out of a: a keeps its length field of 100 but has no data, and
    // b now holds those bytes.
    b.SetBlockDataPointer(0, a.TakeBlockData(0));
    EXPECT_FALSE(a.HasBlockData(0));
    EXPECT_EQ(a.GetBlockLength(0), 100);
    EXPECT_EQ(b.GetBlockData(0), Pattern(100));
}

// The CRC of a block is made when it is first asked for; handing the bytes over before that
// must still leave each block the CRC of the bytes it had.
TEST(Descriptor, CrcFollowsTheBytesAtTheTimeOfTheHandOver) {
    TSpectrumFile a;
    TSpectrumFile b;
    a.AddBlock(standardblock, "123456789", 9, -1);
    b.AddBlock(standardblock, Pattern(9), 9, -1);
    // At this point neither block has had its CRC asked for, so the hand-over must settle each CRC
    // from the bytes each block held before.
    b.SetBlockDataPointer(0, a.TakeBlockData(0));
    EXPECT_EQ(a.GetCrcText(0), "CBF43926");
    // b's CRC stays that of its old Pattern(9) even though its data is now "123456789".
    EXPECT_EQ(b.GetCrcText(0), CrcText(Pattern(9)));
    EXPECT_EQ(b.GetBlockData(0), "123456789");
}

// A pause field as a descriptor brought it (from the clipboard or another tool) comes back as
// it was, whether or not it is a number as the store writes it; the CRC is that of the bytes.
TEST(Descriptor, ReplacedPauseComesBackVerbatim) {
    using namespace std::string_literals;
    // Covers a normal number, a leading zero, a negative value, a word, zero and an empty field.
    // Each must come back unchanged, which rules out any parse and rewrite.
    for (const std::string pause : {"1000", "01000", "-5", "pause", "0", ""}) {
        TSpectrumFile doc;
        doc.AddEmptyBlock(standardblock);
        // "0000000G" is not hex, so the stored CRC must come from the data and not from this
        // field.
        const std::string descriptor = "18\0" "0001\0" "  Standard data\0\0" "9\0\0\0\0" "0000000G\0"s + pause;
        doc.ReplaceBlock(0, descriptor, "123456789");
        EXPECT_EQ(doc.GetPauseText(0), pause);
        EXPECT_EQ(doc.GetCrcText(0), "CBF43926");
        // The whole descriptor round-trips except the CRC, which is now the computed CBF43926.
        EXPECT_EQ(doc.GetDescriptor(0), "18\0" "0001\0" "  Standard data\0\0" "9\0\0\0\0" "CBF43926\0"s + pause);
    }
}

// A block's descriptions stay its own when its type changes, also when they were the texts of
// its old type; copies of a block do not share changes of its texts.
TEST(Descriptor, DescriptionsStayWhenTheTypeChanges) {
    TSpectrumFile doc;
    doc.AddBlock(standardblock, Pattern(4), 4, -1);
    // Changing the type keeps the first description the block had, even though it is the text of
    // its old type.
    doc.SetBlockType(0, programblock);
    EXPECT_EQ(doc.GetDescription1(0), "  Standard data");
    doc.AddBlock(standardblock, Pattern(4), 4, -1);
    doc.SetDescription1(1, "mine");
    TSpectrumFile copy;
    // CopyBlocksFrom copies the texts, so edits in the copy leave the original's "mine" and its
    // empty pause alone.
    copy.CopyBlocksFrom(doc);
    copy.SetDescription1(1, "changed");
    copy.SetPauseText(1, "x");
    EXPECT_EQ(doc.GetDescription1(1), "mine");
    EXPECT_EQ(doc.GetPauseText(1), "");
    EXPECT_EQ(copy.GetDescription1(1), "changed");
}

TEST(BlockNumbers, NumberTextHasAtLeastFourDigits) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(standardblock);
    // The number is zero-padded to at least four digits with the sign in front of the padding (-5
    // gives "-0005"); wider numbers are shown whole.
    for (const auto& [number, text] : std::vector<std::pair<int, std::string>>{
             {1, "0001"}, {0, "0000"}, {9999, "9999"}, {12345, "12345"}, {-5, "-0005"}, {-12345, "-12345"}}) {
        doc.SetBlockNumber(0, number);
        EXPECT_EQ(doc.GetBlockNumberText(0), text);
        EXPECT_EQ(doc.GetBlockRow(0).caption, text);
    }
}

// Every read answers an index out of range with its neutral value, every change ignores it.
TEST(OutOfRange, IsToleratedEverywhere) {
    TSpectrumFile doc;
    doc.AddBlock(standardblock, Pattern(4), 4, -1);
    int calls = 0;
    // Counts change notifications; the final check expects none, so no call on a bad index may
    // change the document.
    doc.OnModified = [&] { ++calls; };
    // Covers below range, exactly one past the last index and far past it.
    for (int index : {-1, 1, 1000}) {
        EXPECT_EQ(doc.GetBlockType(index), noblock);
        blocktypes type = standardblock;
        EXPECT_FALSE(doc.GetBlockType(index, type));
        TBlockContent content;
        EXPECT_FALSE(doc.GetBlock(index, content));
        std::string params;
        EXPECT_FALSE(doc.GetBlockParams(index, type, params));
        EXPECT_EQ(doc.GetBlockNumber(index), -1);
        EXPECT_EQ(doc.GetBlockNumberText(index), "");
        EXPECT_TRUE(doc.GetBlockData(index).empty());
        EXPECT_EQ(doc.GetBlockDataString(index), "");
        // Out of range a length reads 0, not the -1 of an info block; skip reads 0 while expand
        // and load address read -1.
        EXPECT_EQ(doc.GetBlockLength(index), 0);
        EXPECT_EQ(doc.GetLoadAddress(index, true), -1);
        EXPECT_EQ(doc.GetSkip(index), 0);
        EXPECT_EQ(doc.GetExpand(index), -1);
        EXPECT_EQ(doc.GetPauseText(index), "");
        EXPECT_EQ(doc.GetDescription1(index), "");
        EXPECT_EQ(doc.GetDescriptor(index), "");
        EXPECT_EQ(doc.GetBlockRow(index).caption, "");
        int first = 0;
        int last = 0;
        EXPECT_FALSE(doc.GetGroupRange(index, first, last));
        TDataPartRun run;
        EXPECT_FALSE(doc.GetDataPartRun(index, run));
        EXPECT_FALSE(doc.GetEnclosingTzxGroup(index, first, last));
        EXPECT_FALSE(doc.CanJoinPrevious(index));
        EXPECT_FALSE(doc.IsJoinedToPrevious(index));
        EXPECT_FALSE(doc.MergeDataPartRun(index, true));
        EXPECT_EQ(doc.GetMergedData(index), "");
        EXPECT_EQ(doc.ExpandMetaBlock(index), -1);
        EXPECT_FALSE(doc.CollapseTzxGroup(index));

        doc.SetBlockType(index, programblock);
        doc.SetBlockNumber(index, 7);
        doc.SetBlockData(index, "x");
        doc.SetBlockDataPointer(index, "x");
        EXPECT_EQ(doc.TakeBlockData(index), "");
        doc.ReplaceBlock(index, "1", "x");
        doc.SetLoadAddress(index, 1);
        doc.SetDescription1(index, "x");
        doc.SetDescription2(index, "x");
        doc.ResetDescription1(index);
        doc.SetSkip(index, 1);
        doc.SetExpand(index, 1);
        doc.SetPauseText(index, "1");
        doc.UpdateCrc(index);
        doc.DeleteBlock(index);
        EXPECT_FALSE(doc.UpdateHeaderForData(index, 0));
        EXPECT_FALSE(doc.SplitByMemoryMap(index, 16384));
        EXPECT_FALSE(doc.SplitProgramData(index, 1, 1));
        // Copying a missing block, even onto the document's own first block, must change nothing.
        doc.CopyBlockTo(index, doc, 0);
    }
    // No block carries number 99, so no load address is set.
    doc.SetLoadAddressOfNumber(99, 5);
    // Neither index exists, so the count of deleted blocks is 0.
    EXPECT_EQ(doc.DeleteBlocks({-1, 5}), 0);
    // Moving five blocks from index 0 runs past the single block, and moving the first block
    // towards the start has no room, so neither call moves anything.
    EXPECT_FALSE(doc.MoveBlocks(0, 5, true).moved);
    EXPECT_FALSE(doc.MoveBlocks(0, 1, false).moved);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(doc.GetBlockCount(), 1);
    // The one real block keeps its original bytes after all the ignored writes.
    EXPECT_EQ(doc.GetBlockData(0), Pattern(4));
}

// ---------------------------------------------------------------------------------------------
// Update brackets and notification

TEST(Notification, OneCallPerChangeAndOnePerBatch) {
    TSpectrumFile doc;
    int calls = 0;
    doc.OnModified = [&] { ++calls; };
    // Outside any bracket, each change calls OnModified once and marks the document modified.
    doc.AddEmptyBlock(standardblock);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(doc.Modified());

    std::vector<bool> brackets;
    doc.OnUpdateBracket = [&](bool opened) { brackets.push_back(opened); };
    // Nested BeginUpdate calls. The bracket callback fires true at the outermost open and false at
    // the matching close, and OnModified is expected not to fire for the changes inside, so calls
    // stays at 1.
    doc.BeginUpdate();
    doc.BeginUpdate();
    doc.AddEmptyBlock(standardblock);
    doc.SetLoadAddress(0, 5);
    doc.EndUpdate();
    doc.AddEmptyBlock(standardblock);
    doc.EndUpdate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(brackets, (std::vector<bool>{true, false}));
    doc.OnUpdateBracket = nullptr;
    // SetModified notifies again even though the document is already modified.
    doc.SetModified();
    EXPECT_EQ(calls, 2);

    // A bulk delete reports once, and so does Clear.
    doc.DeleteBlocksOfTypes({standardblock});
    EXPECT_EQ(calls, 3);
    doc.Clear();
    EXPECT_EQ(calls, 4);

    doc.ClearModified();
    EXPECT_FALSE(doc.Modified());
    // An EndUpdate with no open bracket is ignored, and the depth stays at 0 instead of going
    // negative.
    doc.EndUpdate();  // unbalanced: ignored
    EXPECT_EQ(doc.UpdateCount(), 0);
}

TEST(Notification, ChangesTellWhichRowsMoved) {
    TSpectrumFile doc;
    for (int i = 0; i < 5; ++i) doc.AddEmptyBlock(standardblock);
    // Drops the changes recorded while the five blocks were added, so only the next edits count.
    doc.TakeChanges();
    doc.SetLoadAddress(3, 100);
    doc.SetExpand(1, 6912);
    // The change range spans the lowest and highest touched rows, 1 to 3, and editing fields only
    // is not structural.
    TBlockChanges changes = doc.TakeChanges();
    EXPECT_EQ(changes.first, 1);
    EXPECT_EQ(changes.last, 3);
    EXPECT_FALSE(changes.structural);
    // TakeChanges also clears what is pending.
    EXPECT_FALSE(doc.PendingChanges().Any());

    doc.DeleteBlock(2);
    // A delete is structural and starts at the removed row.
    changes = doc.TakeChanges();
    EXPECT_EQ(changes.first, 2);
    EXPECT_TRUE(changes.structural);
}

// ---------------------------------------------------------------------------------------------
// Searching and groups

TEST(Groups, RangesRunsAndTzxGroups) {
    TSpectrumFile doc;
    // Layout: outer group 0..7 holds inner group 1..3 (one data block), then group 4..6, in which
    // the varsblock and a turbo-data block are joined to the programblock.
    doc.AddInfoBlock(tzxgroupstartblock, {"outer"});      // 0
    doc.AddInfoBlock(tzxgroupstartblock, {"inner"});      // 1
    doc.AddBlock(standardblock, Pattern(3), 3, -1);       // 2
    doc.AddInfoBlock(tzxgroupendblock, {});               // 3
    doc.AddBlock(programblock, Pattern(2), 2, -1);        // 4
    doc.AddBlock(varsblock, Pattern(2), 2, -1, true);     // 5
    doc.AddInfoBlock(tzxturbodata, {1, 2, 3, 4, 5, 6, 8}, true);  // 6
    doc.AddInfoBlock(tzxgroupendblock, {});               // 7

    int first = 0;
    int last = 0;
    // Block 5 shares its number with 4 and 6, so its group spans those rows. Block 2 is alone in
    // its number, and the call answers false for it.
    EXPECT_TRUE(doc.GetGroupRange(5, first, last));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 6);
    EXPECT_FALSE(doc.GetGroupRange(2, first, last));

    TDataPartRun run;
    // The data-part run covers the data blocks 4 and 5 only. The joined turbo block at 6 is not a
    // part but is marked as following the run, and asking from 6 itself fails.
    ASSERT_TRUE(doc.GetDataPartRun(4, run));
    EXPECT_EQ(run.first, 4);
    EXPECT_EQ(run.last, 5);
    EXPECT_TRUE(run.followedByAddition);
    EXPECT_TRUE(doc.IsDataPartRun(5));
    EXPECT_FALSE(doc.IsDataPartRun(2));
    EXPECT_FALSE(doc.GetDataPartRun(6, run));

    // The innermost enclosing group wins: block 2 lies in 1..3, block 5 only in the outer 0..7.
    EXPECT_TRUE(doc.GetEnclosingTzxGroup(2, first, last));
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(1, 3));
    EXPECT_TRUE(doc.GetEnclosingTzxGroup(5, first, last));
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 7));
    // A start or end block counts as inside its own group: the end at 3 gives 1..3, the start at 0
    // gives 0..7.
    EXPECT_TRUE(doc.GetEnclosingTzxGroup(3, first, last));
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(1, 3));
    EXPECT_TRUE(doc.GetEnclosingTzxGroup(0, first, last));
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 7));

    // Without its end block the outer group is open, so block 5 has no enclosing group.
    doc.DeleteBlock(7);
    EXPECT_FALSE(doc.GetEnclosingTzxGroup(5, first, last));
}

TEST(Groups, FindOperations) {
    TSpectrumFile doc;
    doc.AddInfoBlock(commonfiletypeinfo, {"x"});
    doc.AddInfoBlock(commonfileinfo, {"TAP", "", 1});
    doc.AddEmptyBlock(standardblock);
    doc.AddEmptyBlock(programblock);
    doc.AddEmptyBlock(volumelabel);
    // The two info blocks take numbers 1 and 2, so number 3 is the standard block at index 2.
    EXPECT_EQ(doc.FindBlockByNumber(3), 2);
    EXPECT_EQ(doc.FindBlockByNumber(9), -1);
    EXPECT_EQ(doc.FindBlockOfType(0, programblock), 3);
    EXPECT_EQ(doc.FindBlockOfType(4, programblock), -1);
    // A negative start index is expected to begin the search at 0 and find the first block of
    // either type.
    EXPECT_EQ(doc.FindBlockOfTypes(-5, {varsblock, standardblock}), 2);
    // The bool argument decides whether a volumelabel after the other blocks is found: index 4
    // with true, -1 without.
    EXPECT_EQ(doc.FindLeadingBlockOfType(standardblock, false), 2);
    EXPECT_EQ(doc.FindLeadingBlockOfType(volumelabel, false), -1);
    EXPECT_EQ(doc.FindLeadingBlockOfType(volumelabel, true), 4);
    // Number 4 belongs to the programblock at index 3, which receives the address.
    doc.SetLoadAddressOfNumber(4, 23755);
    EXPECT_EQ(doc.GetLoadAddress(3), 23755);
}

// One row of the join table: the type of the earlier block, the type of the later block and
// whether the later may join the earlier.
struct JoinCase {
    blocktypes previous;
    blocktypes block;
    bool joinable;
};

class CanJoinPreviousTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(CanJoinPreviousTest, FollowsTheTypeRules) {
    const auto& c = GetParam();
    TSpectrumFile doc;
    // Two separate groups, so only the type pair decides the first answer.
    doc.AddEmptyBlock(c.previous);
    doc.AddEmptyBlock(c.block);
    EXPECT_EQ(doc.CanJoinPrevious(1), c.joinable);
    // JoinLastBlock is called whatever the expectation; afterwards block 1 is already joined, and
    // block 0 can never join anything.
    doc.JoinLastBlock();
    EXPECT_FALSE(doc.CanJoinPrevious(1));  // already joined
    EXPECT_FALSE(doc.CanJoinPrevious(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, CanJoinPreviousTest,
                         ::testing::Values(JoinCase{programblock, varsblock, true},
                                           JoinCase{standardblock, romblock, true},
                                           JoinCase{reg1info, iff2info, true},
                                           JoinCase{standardblock, tzxturbodata, true},
                                           JoinCase{tapecustomheader, tzxpuredata, true},
                                           JoinCase{mdrprintheader, tzxpuredata, false},
                                           JoinCase{tzxcallblock, tzxselectionblock, true},
                                           JoinCase{tzxpilotsyncdatastream, tzxgeneralizeddata, true},
                                           JoinCase{tapeprogramheader, standardblock, false},
                                           JoinCase{customblock, varsblock, false}));

// Screens, system variables and channels form one group; the standard block starts another.
TEST(Groups, LoadAddressIsInheritedWithinTheGroup) {
    TSpectrumFile doc;
    doc.AddBlock(screensblock, Pattern(6912), 6912, -1);
    doc.AddBlock(sysvarblock, Pattern(438), 438, -1, true);
    doc.AddBlock(channelblock, Pattern(21), 21, -1, true);
    doc.AddBlock(standardblock, Pattern(5), 5, -1);
    // With no address in the group there is nothing to inherit from.
    EXPECT_EQ(doc.GetLoadAddress(2, true), -1);
    doc.SetLoadAddress(0, 16384);
    // The third block inherits the group's start plus the lengths of the blocks before it: 16384 +
    // 6912 + 438 = 23734. Without inheritance it reads -1.
    EXPECT_EQ(doc.GetLoadAddress(2, true), 16384 + 6912 + 438);
    EXPECT_EQ(doc.GetLoadAddress(2, false), -1);
    EXPECT_EQ(doc.GetLoadAddress(3, true), -1);  // another group
    // A negative address is not stored and reads back as -1.
    doc.SetLoadAddress(1, -5);
    EXPECT_EQ(doc.GetLoadAddress(1), -1);
}

// ---------------------------------------------------------------------------------------------
// The analysis pass

TEST(SplitDataBlocks, ProgramDataBecomesProgramAndVariablesOfOneGroup) {
    TSpectrumFile doc;
    // Header announces 300 + 50 bytes, and the data block holds exactly 350.
    AddTapeProgram(doc, 300, 50, 350);
    doc.AddEmptyBlock(standardblock);
    const bytestring data = doc.GetBlockDataString(1);
    // The data block becomes a programblock of 300 bytes and a varsblock of 50, both numbered 2;
    // the later standard block keeps 3.
    EXPECT_EQ(doc.SplitDataBlocks(false), 1);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapeprogramheader, programblock, varsblock, standardblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(doc.GetBlockData(1), data.substr(0, 300));
    EXPECT_EQ(doc.GetBlockData(2), data.substr(300));
    // Each part gets its own CRC, and merging the run gives back the original 350 bytes.
    EXPECT_EQ(doc.GetCrcText(2), CrcText(data.substr(300)));
    EXPECT_EQ(doc.GetMergedData(2), data);
}

TEST(SplitDataBlocks, ProgramWithoutVariablesGivesOneProgramBlock) {
    TSpectrumFile doc;
    AddTapeProgram(doc, 20, 0, 20);
    // A header of 0 and 0 with an empty data block still produces a programblock, of length 0.
    AddTapeProgram(doc, 0, 0, 0);
    doc.SplitDataBlocks(false);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapeprogramheader, programblock, tapeprogramheader, programblock}));
    EXPECT_EQ(doc.GetBlockLength(3), 0);
}

TEST(SplitDataBlocks, LengthMismatchLeavesTheBlockWhole) {
    TSpectrumFile doc;
    AddTapeProgram(doc, 300, 50, 351);
    int calls = 0;
    doc.OnModified = [&] { ++calls; };
    // 350 announced against 351 held: the pass returns -1, leaves the blocks as they were and
    // sends no notification.
    EXPECT_EQ(doc.SplitDataBlocks(false), -1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapeprogramheader, standardblock}));
}

TEST(SplitDataBlocks, CustomFlagDataStaysWhole) {
    // Its flag byte lives only in its description; the parts could not keep it.
    TSpectrumFile doc;
    doc.AddFormattedBlock(tapeprogramheader, {"PROG", 10, 0}, TapeHeader(0, "PROG", 10, 32768, 10), 17, -1);
    // A customblock with its argument 7 follows the program header.
    doc.AddFormattedBlock(customblock, {7}, Pattern(10), 10, -1);
    doc.SplitDataBlocks(false);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapeprogramheader, customblock}));
}

TEST(SplitDataBlocks, SplitInsideAGroupKeepsTheDataAddition) {
    TSpectrumFile doc;
    doc.AddFormattedBlock(tapeprogramheader, {"PROG", 10, 5}, TapeHeader(0, "PROG", 15, 32768, 10), 17, -1);
    doc.AddBlock(standardblock, Pattern(15), 15, 1000);
    // A joined turbo-data block follows the program data inside its group and must stay after the
    // split parts.
    doc.AddInfoBlockWithPause(tzxturbodata, {2168, 667, 735, 855, 1710, 3223, 8}, 1000, true);
    doc.AddEmptyBlock(standardblock);
    doc.SplitDataBlocks(false);
    EXPECT_EQ(Types(doc),
              (std::vector<blocktypes>{tapeprogramheader, programblock, varsblock, tzxturbodata, standardblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 2, 2, 3}));
    // The pause of the split block, 1000, moves to the last part; the programblock gets none.
    EXPECT_EQ(doc.GetPauseText(1), "");
    EXPECT_EQ(doc.GetPauseText(2), "1000");
    TDataPartRun run;
    ASSERT_TRUE(doc.GetDataPartRun(1, run));
    // The run still reports the turbo block as following it.
    EXPECT_TRUE(run.followedByAddition);
}

// A 48K memory image from 16384 whose system variables describe every region.
bytestring MemoryImage() {
    // 49152 filler bytes standing for addresses 16384 to 65535; poke writes a little-endian word
    // at a memory address.
    bytestring memory = Pattern(49152, 3);
    const auto poke = [&](unsigned address, unsigned value) {
        memory[address - 16384] = static_cast<char>(value & 0xFF);
        memory[address - 16383] = static_cast<char>(value >> 8);
    };
    // These words set the region borders the split pass is expected to read: program at 23755,
    // variables at 23855 and the edit line at 23905, with RAMTOP, UDG and P_RAMT above them.
    poke(23635, 23755);  // PROG
    poke(23627, 23855);  // VARS
    poke(23641, 23905);  // E_LINE
    poke(23730, 32767);  // RAMTOP
    poke(23675, 65000);  // UDG
    poke(23732, 65535);  // P_RAMT
    return memory;
}

TEST(SplitDataBlocks, MemoryImageIsCutByTheSystemVariables) {
    TSpectrumFile doc;
    const bytestring memory = MemoryImage();
    // A bytes header announcing 49152 bytes from 16384, followed by the matching data block with
    // pause 500.
    doc.AddFormattedBlock(tapebyteheader, {"MEMORY", 16384, 49152}, TapeHeader(3, "MEMORY", 49152, 16384, 0), 17, -1);
    doc.AddBlock(standardblock, memory, 49152, 500);
    doc.SplitDataBlocks(false);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapebyteheader, screensblock, sysvarblock, channelblock,
                                                   programblock, varsblock, stacksblock, mcodeblock, udgblock,
                                                   standardblock}));
    // Borders: screen 16384, system variables 23296, channels 23734, program 23755, variables
    // 23855 and the stack area from 23904, one below the edit line, up to 32767. Machine code runs
    // 32768 to 64999, UDGs 65000 to 65167 and the rest 65168 to 65535. The nine lengths add up to
    // 49152.
    const std::vector<int> lengths = {6912, 438, 21, 100, 49, 32768 - 23904, 65000 - 32768, 168, 368};
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        const int index = static_cast<int>(k) + 1;
        EXPECT_EQ(doc.GetBlockLength(index), lengths[k]) << k;
        EXPECT_EQ(doc.GetBlockNumber(index), 2) << k;
    }
    // Only the first part gets the load address; inherited addresses give 23755 for the program
    // and 65168 for the last part.
    EXPECT_EQ(doc.GetLoadAddress(1), 16384);
    EXPECT_EQ(doc.GetLoadAddress(4, true), 23755);
    EXPECT_EQ(doc.GetLoadAddress(9, true), 65168);
    // The pause of the split block goes to the last part.
    EXPECT_EQ(doc.GetPauseText(9), "500");

    // Without replacing, the merge returns the original bytes, start and pause and leaves all ten
    // blocks in place.
    const auto merged = doc.MergeDataPartRun(4, false);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->data, memory);
    EXPECT_EQ(merged->loadAddress, 16384);
    EXPECT_EQ(merged->pause, 500);
    EXPECT_EQ(doc.GetBlockCount(), 10);

    // With replacing, the nine parts become one standard block at index 1, numbered 2 like the
    // parts, with a fresh CRC and the pause kept.
    const auto replaced = doc.MergeDataPartRun(4, true);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->newIndex, 1);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapebyteheader, standardblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2}));
    EXPECT_EQ(doc.GetBlockData(1), memory);
    EXPECT_EQ(doc.GetCrcText(1), CrcText(memory));
    EXPECT_EQ(doc.GetPauseText(1), "500");
}

TEST(SplitDataBlocks, SnapshotMemoryWithLoadAddressIsCutToo) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(reg1info);
    // No header precedes this block; the address set by hand is enough for the pass to cut it by
    // the system variables.
    doc.AddBlock(standardblock, MemoryImage(), 49152, -1);
    doc.SetLoadAddress(1, 16384);
    doc.SplitDataBlocks(false);
    // The header info block plus the nine parts give ten blocks.
    EXPECT_EQ(doc.GetBlockCount(), 10);
    EXPECT_EQ(doc.GetBlockType(4), programblock);
}

TEST(SplitDataBlocks, InconsistentSystemVariablesOnlyRecordTheAddress) {
    bytestring memory = MemoryImage();
    // Sets VARS to 0x5000 (20480), below PROG at 23755, so the regions no longer line up.
    memory[23627 - 16384] = 0;  // VARS before PROG
    memory[23628 - 16384] = 0x50;
    TSpectrumFile doc;
    doc.AddFormattedBlock(tapebyteheader, {"MEMORY", 16384, 49152}, TapeHeader(3, "MEMORY", 49152, 16384, 0), 17, -1);
    doc.AddBlock(standardblock, memory, 49152, -1);
    doc.AddFormattedBlock(tapebyteheader, {"CODE", 32768, 100}, TapeHeader(3, "CODE", 100, 32768, 0), 17, -1);
    doc.AddBlock(standardblock, Pattern(100), 100, -1);
    int calls = 0;
    doc.OnModified = [&] { ++calls; };
    // Neither block is split, but each data block gets the start address from its header. The two
    // changes are reported as one notification.
    doc.SplitDataBlocks(false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapebyteheader, standardblock, tapebyteheader, standardblock}));
    EXPECT_EQ(doc.GetLoadAddress(1), 16384);
    EXPECT_EQ(doc.GetLoadAddress(3), 32768);
}

TEST(SplitDataBlocks, ScreenHeaderMakesAScreensBlock) {
    TSpectrumFile doc;
    // A screen header: its data becomes a screensblock with load address 16384, in the same group
    // as before.
    doc.AddFormattedBlock(tapescreensheader, {"PIC"}, TapeHeader(3, "PIC", 6912, 16384, 0), 17, -1);
    doc.AddBlock(standardblock, Pattern(6912), 6912, -1);
    doc.SplitDataBlocks(false);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapescreensheader, screensblock}));
    EXPECT_EQ(doc.GetLoadAddress(1), 16384);
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2}));
}

TEST(InsertParts, RefusesSizesThatDoNotAddUp) {
    TSpectrumFile doc;
    doc.AddBlock(standardblock, Pattern(10), 10, -1);
    doc.AddBlock(standardblock, Pattern(10), 10, -1);
    const bytestring data = Pattern(10);
    // Part sizes 4 + 5 = 9 do not match the total of 10, and 4 + 6 = 10 matches but the data holds
    // only 9 bytes; both calls are refused and nothing is inserted.
    EXPECT_FALSE(doc.InsertParts(1, {4, 5}, {programblock, varsblock}, false, "", -1, 10, data));
    EXPECT_FALSE(doc.InsertParts(1, {4, 6}, {programblock, varsblock}, false, "", -1, 10, data.substr(0, 9)));
    EXPECT_EQ(doc.GetBlockCount(), 2);

    // The caller inserts after the split block and deletes it, bringing the parts to its number.
    ASSERT_TRUE(doc.InsertParts(1, {4, -1, 6}, {programblock, udgblock, varsblock}, false, "300", 23755, 10, data));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 2, 3}));
    doc.DeleteBlock(0);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{programblock, varsblock, standardblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 1, 2}));
    // The load address goes to the first part and the pause "300" to the last.
    EXPECT_EQ(doc.GetLoadAddress(0), 23755);
    EXPECT_EQ(doc.GetPauseText(1), "300");
}

// ---------------------------------------------------------------------------------------------
// Header helpers

TEST(UpdateHeaderForData, ProgramAndVariablesLengthsFollowTheData) {
    TSpectrumFile doc;
    AddTapeProgram(doc, 300, 50, 350);
    doc.SplitDataBlocks(false);

    // Shortens the program from 300 to 280 bytes; 300 is passed as its former length.
    doc.SetBlockData(1, Pattern(280));
    ASSERT_TRUE(doc.UpdateHeaderForData(1, 300));
    // The header becomes total 280 + 50 = 330 at offset 11 and program 280 at offset 15, and its
    // description and CRC follow.
    EXPECT_EQ(doc.GetDescription2(0), "Prog:280;  Vars:50");
    EXPECT_EQ(getWordLE(doc.GetBlockData(0), 11), 330);
    EXPECT_EQ(getWordLE(doc.GetBlockData(0), 15), 280);
    EXPECT_EQ(doc.GetCrcText(0), CrcText(doc.GetBlockData(0)));

    doc.SetBlockData(2, Pattern(60));
    ASSERT_TRUE(doc.UpdateHeaderForData(2, 50));
    EXPECT_EQ(doc.GetDescription2(0), "Prog:280;  Vars:60");
    // The variables grow to 60, so the total becomes 280 + 60 = 340.
    EXPECT_EQ(getWordLE(doc.GetBlockData(0), 11), 340);

    // The header follows the parts, whatever it announced before.
    doc.SetBlockData(2, Pattern(70));
    // The former length 50 passed here no longer matches the header's 60, but the header is still
    // rebuilt from the parts.
    EXPECT_TRUE(doc.UpdateHeaderForData(2, 50));
    EXPECT_EQ(doc.GetDescription2(0), "Prog:280;  Vars:70");

    // More than 65535 bytes in all is refused.
    doc.SetBlockData(1, Pattern(65500));
    // 65500 + 70 bytes exceed what a 16-bit length can hold, so the update fails.
    EXPECT_FALSE(doc.UpdateHeaderForData(1, 280));
}

// A header made for an empty program and then moved above a program written into the block
// while the header stood below it: the header takes the block's length.
TEST(UpdateHeaderForData, ProgramHeaderTakesTheLengthsOfTheDataAfterIt) {
    TSpectrumFile doc;
    // The header announces 0 and 0, and the program block after it holds 16 bytes.
    doc.AddFormattedBlock(tapeprogramheader, {"hello", 0, 0}, TapeHeader(0, "hello", 0, 32768, 0), 17, -1);
    doc.AddBlock(programblock, Pattern(16), 16, -1);
    doc.ClearModified();
    // Both words become 16: the total at 11 and the program length at 15.
    ASSERT_TRUE(doc.UpdateHeaderForData(1, 16));
    EXPECT_EQ(doc.GetDescription2(0), "Prog:16;  Vars:0");
    EXPECT_EQ(getWordLE(doc.GetBlockData(0), 11), 16);
    EXPECT_EQ(getWordLE(doc.GetBlockData(0), 15), 16);
    EXPECT_TRUE(doc.Modified());

    // A header that already fits is left alone.
    doc.ClearModified();
    // Nothing to change: the call still succeeds but leaves the document unmodified.
    EXPECT_TRUE(doc.UpdateHeaderForData(1, 16));
    EXPECT_FALSE(doc.Modified());

    // A program block without a program header before it has nothing to update.
    doc.AddBlock(programblock, Pattern(3), 3, -1);
    // The block before index 2 is a programblock, not a program header, so the update fails.
    EXPECT_FALSE(doc.UpdateHeaderForData(2, 0));
}

TEST(UpdateHeaderForData, BytesHeaderGetsTheNewLengthInItsDescription) {
    TSpectrumFile doc;
    doc.AddFormattedBlock(tapebyteheader, {"CODE", 32768, 100}, TapeHeader(3, "CODE", 100, 32768, 0), 17, -1);
    doc.AddBlock(standardblock, Pattern(100), 100, -1);
    // The code grows from 100 to 200 bytes; the start address at 13 is kept.
    doc.SetBlockData(1, Pattern(200));
    ASSERT_TRUE(doc.UpdateHeaderForData(1, 100));
    EXPECT_EQ(doc.GetDescription1(0), "BYTES \"CODE\" CODE 32768,200");
    EXPECT_EQ(getWordLE(doc.GetBlockData(0), 11), 200);
    EXPECT_EQ(getWordLE(doc.GetBlockData(0), 13), 32768);
    int start = 0;
    int length = 0;
    // ReadCodeParameters reads the new length back from the rewritten description.
    ASSERT_TRUE(doc.ReadCodeParameters(0, start, length));
    EXPECT_EQ(length, 200);
}

TEST(UpdateHeaderForData, PlusThreeHeaderGetsItsChecksum) {
    // A 12-byte name record followed by a 128-byte header with the PLUS3DOS signature makes the
    // 140-byte record.
    bytestring record = "PROG    .   ";
    bytestring plus3 = "PLUS3DOS\x1A\x01\x00";
    plus3.resize(128, '\0');
    // The file size at 11 is the 128-byte header plus 30 data bytes; the word at 16 holds the
    // total of 30, and the word at 20 the program length of 20.
    putDWordLE(plus3, 11, 128 + 30);
    plus3[15] = 0;
    plus3[16] = 30;
    plus3[18] = 0;
    plus3[19] = static_cast<char>(0x80);
    plus3[20] = 20;
    record += plus3;
    TSpectrumFile doc;
    doc.AddFormattedBlock(dskprogramheader, {"PROG", 20, 10, "..."}, record, 140, -1);
    doc.AddBlock(programblock, Pattern(20), 20, -1);
    doc.AddBlock(varsblock, Pattern(10), 10, -1, true);
    doc.SetBlockData(1, Pattern(25));
    // Program 20 → 25 with variables 10: file size 128 + 35, total 35, program 25.
    ASSERT_TRUE(doc.UpdateHeaderForData(1, 20));
    const std::string_view header = doc.GetBlockData(0);
    EXPECT_EQ(getDWordLE(header, 12 + 11), 128u + 35u);
    EXPECT_EQ(getWordLE(header, 12 + 16), 35);
    EXPECT_EQ(getWordLE(header, 12 + 20), 25);
    unsigned sum = 0;
    // The last byte of the 128-byte header is the low byte of the sum of the 127 bytes before it,
    // so it must be recomputed after the lengths change.
    for (int i = 12; i < 12 + 127; ++i) sum += byteAt(header, i);
    EXPECT_EQ(byteAt(header, 139), sum & 0xFF);
    // The attribute argument "..." is kept in the rebuilt description.
    EXPECT_EQ(doc.GetDescription2(0), "Prog:25;  Vars:10;  Attr:\"...\"");
}

// One header family: its type, formatted arguments, record size and where it stores the total and
// program lengths, plus the expected second description.
struct HeaderLayoutCase {
    const char* name;
    blocktypes type;
    TFormatArgs args;  // Prog 20 and Vars 10 among them
    std::size_t size;
    std::size_t totalAt;
    std::size_t progAt;
    const char* description2;
};

class HeaderLayoutTest : public ::testing::TestWithParam<HeaderLayoutCase> {};

TEST_P(HeaderLayoutTest, ProgramLengthGoesWhereTheFormatKeepsIt) {
    const auto& c = GetParam();
    TSpectrumFile doc;
    // An all-zero record of the family's size; the update must write total 35 and program 25 at
    // the family's offsets.
    doc.AddFormattedBlock(c.type, c.args, bytestring(c.size, '\0'), static_cast<int>(c.size), -1);
    doc.AddBlock(programblock, Pattern(20), 20, -1);
    doc.AddBlock(varsblock, Pattern(10), 10, -1, true);
    doc.SetBlockData(1, Pattern(25));
    ASSERT_TRUE(doc.UpdateHeaderForData(1, 20));
    EXPECT_EQ(getWordLE(doc.GetBlockData(0), c.totalAt), 35);
    EXPECT_EQ(getWordLE(doc.GetBlockData(0), c.progAt), 25);
    EXPECT_EQ(doc.GetDescription2(0), c.description2);

    // A header record too short for its layout is left alone.
    TSpectrumFile shortHeader;
    // Five bytes are shorter than any of these layouts, so the update is refused and the record is
    // not touched.
    shortHeader.AddFormattedBlock(c.type, c.args, bytestring(5, '\0'), 5, -1);
    shortHeader.AddBlock(programblock, Pattern(25), 25, -1);
    EXPECT_FALSE(shortHeader.UpdateHeaderForData(1, 20));
    EXPECT_EQ(shortHeader.GetBlockData(0), bytestring(5, '\0'));
}

// Four families that store the lengths at different offsets; the lambda names each instance after
// its family.
INSTANTIATE_TEST_SUITE_P(
    Families, HeaderLayoutTest,
    ::testing::Values(
        HeaderLayoutCase{"tape", tapeprogramheader, {"N", 20, 10}, 17, 11, 15, "Prog:25;  Vars:10"},
        HeaderLayoutCase{"microdrive", mdrprogramlineheader, {"N", 1, 20, 10}, 9, 1, 5, "Prog:25;  Vars:10"},
        HeaderLayoutCase{"trdos", trdprogramheader, {"N", 20, 10}, 15, 9, 11, "Prog:25;  Vars:10"},
        HeaderLayoutCase{"mgt", mgtprogramheader, {"N", 20, 10, "R.", 23755}, 59, 15, 19,
                         "Prog:25;  Vars:10;  Attr:\"R.\";  Memory addr:23755"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindHeaderBefore, SkipsDataAdditionsOnly) {
    TSpectrumFile doc;
    // A header, then a data addition, then two standard blocks.
    doc.AddFormattedBlock(mgtbyteautostartheader, {"X", 1, 2, "..", 3}, {}, -1, -1);
    doc.AddInfoBlock(tzxpuredata, {1, 2, 3});
    doc.AddEmptyBlock(standardblock);
    doc.AddEmptyBlock(standardblock);
    // Looking back from 2 skips the tzxpuredata addition and finds the header at 0.
    const THeaderRef found = doc.FindHeaderBefore(2);
    EXPECT_EQ(found.type, mgtbyteautostartheader);
    EXPECT_EQ(found.index, 0);
    // From 3 the previous block is a standard block, which is not skipped, so no header is found;
    // from 0 there is nothing before.
    EXPECT_EQ(doc.FindHeaderBefore(3).index, -1);
    EXPECT_EQ(doc.FindHeaderBefore(0).type, noblock);
    int start = 0;
    int length = 0;
    // The start and length come from the second and third arguments, 1 and 2; a standard block has
    // no code parameters.
    ASSERT_TRUE(doc.ReadCodeParameters(0, start, length));
    EXPECT_EQ(std::make_pair(start, length), std::make_pair(1, 2));
    EXPECT_FALSE(doc.ReadCodeParameters(2, start, length));
}

// ---------------------------------------------------------------------------------------------
// Meta blocks through an installed codec

// A stand-in for the meta-file module: descriptors and data with a length before each.
class MetaCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The writer puts a 4-byte little-endian length before each block's descriptor and before
        // its data.
        SetMetaFileCodec({[](const TSpectrumFile& doc, bytestring& out) {
                              for (int i = 0; i < doc.GetBlockCount(); ++i) {
                                  const std::string descriptor = doc.GetDescriptor(i);
                                  appendDWordLE(out, static_cast<std::uint32_t>(descriptor.size()));
                                  out += descriptor;
                                  appendDWordLE(out, static_cast<std::uint32_t>(doc.GetBlockData(i).size()));
                                  out += doc.GetBlockData(i);
                              }
                              return true;
                          },
                          [](std::string_view bytes, TSpectrumFile& doc) {
                              // The reader walks the same layout; previous holds the last block
                              // number, so blocks sharing a number are added joined.
                              std::size_t pos = 0;
                              int previous = -1;
                              while (pos + 4 <= bytes.size()) {
                                  const std::uint32_t n = getDWordLE(bytes, pos);
                                  const std::string descriptor(bytes.substr(pos + 4, n));
                                  pos += 4 + n;
                                  const std::uint32_t m = getDWordLE(bytes, pos);
                                  const bytestring data(bytes.substr(pos + 4, m));
                                  pos += 4 + m;
                                  // The number is read as the four characters after the first NUL,
                                  // which is where the descriptor keeps the number text.
                                  const int number = std::stoi(descriptor.substr(descriptor.find('\0') + 1, 4));
                                  doc.AddEmptyBlock(noblock, number == previous);
                                  // An empty block is added first, then filled through
                                  // ReplaceBlock, which keeps the number just given.
                                  doc.ReplaceBlock(doc.GetBlockCount() - 1, descriptor, data);
                                  previous = number;
                              }
                              // Succeeds only when the bytes are used up exactly; a tail shorter
                              // than a length prefix makes the read fail.
                              return pos == bytes.size();
                          }});
    }
    // Removes the codec so that later tests run without one.
    void TearDown() override { SetMetaFileCodec({}); }
};

TEST_F(MetaCodecTest, CollapseAndExpandRoundTrip) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(standardblock);
    // The group title itself holds quotes.
    doc.AddInfoBlock(tzxgroupstartblock, {"My \"group\""});
    doc.AddBlock(standardblock, Pattern(10), 10, -1);
    doc.AddInfoBlock(tzxturbodata, {1, 2, 3, 4, 5, 6, 8}, true);
    doc.AddBlock(standardblock, Pattern(20), 20, -1);
    doc.AddInfoBlock(tzxgroupendblock, {});
    doc.AddEmptyBlock(varsblock);
    const std::vector<blocktypes> before = Types(doc);
    const std::vector<int> numbersBefore = Numbers(doc);

    // Collapsing from any block inside the group turns its five blocks (start, data, joined turbo,
    // data, end) into one metablock; numbers close up to 1, 2, 3.
    ASSERT_TRUE(doc.CollapseTzxGroup(2));
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{standardblock, metablock, varsblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 3}));
    // The title is shown quoted, with its own quotes kept inside.
    EXPECT_EQ(doc.GetDescription2(1), "Title:\"My \"group\"\"");

    // Expanding gives back the five blocks at indices 1 to 5 and returns 5; types, numbers and
    // data match the state before the collapse.
    EXPECT_EQ(doc.ExpandMetaBlock(1), 5);
    EXPECT_EQ(Types(doc), before);
    EXPECT_EQ(Numbers(doc), numbersBefore);
    EXPECT_EQ(doc.GetBlockData(4), Pattern(20));
}

TEST_F(MetaCodecTest, SplitDataBlocksExpandsMetaBlocksOnRequest) {
    TSpectrumFile inner;
    AddTapeProgram(inner, 5, 5, 10);
    bytestring bytes;
    // The inner document, a header with its data, is encoded through the installed codec.
    ASSERT_TRUE(MetaFileCodec().write(inner, bytes));

    TSpectrumFile doc;
    doc.AddFormattedBlock(metablock, {"G"}, bytes, static_cast<int>(bytes.size()), -1);
    doc.AddEmptyBlock(standardblock);
    // With false the metablock is left as it is.
    doc.SplitDataBlocks(false);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{metablock, standardblock}));
    // With true it is expanded first and its program data then split, and the blocks are numbered
    // into the outer document: 1, 2, 2, 3.
    doc.SplitDataBlocks(true);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapeprogramheader, programblock, varsblock, standardblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 2, 3}));
}

TEST_F(MetaCodecTest, UnreadableMetaBlockStays) {
    TSpectrumFile doc;
    // Two bytes cannot hold even one 4-byte length, so the reader uses nothing and reports
    // failure.
    doc.AddFormattedBlock(metablock, {"G"}, "xy", 2, -1);
    EXPECT_EQ(doc.ExpandMetaBlock(0), -1);
    EXPECT_EQ(doc.GetBlockCount(), 1);
}

TEST(MetaBlocks, NothingHappensWithoutACodec) {
    TSpectrumFile doc;
    doc.AddInfoBlock(tzxgroupstartblock, {"g"});
    doc.AddInfoBlock(tzxgroupendblock, {});
    doc.AddFormattedBlock(metablock, {"G"}, "xy", 2, -1);
    // Without a codec neither collapse nor expand changes anything.
    EXPECT_FALSE(doc.CollapseTzxGroup(0));
    EXPECT_EQ(doc.ExpandMetaBlock(2), -1);
    EXPECT_EQ(doc.GetBlockCount(), 3);
}

// ---------------------------------------------------------------------------------------------
// Snapshot helpers

TEST(Snapshots, RamPagesMergeIntoOneMemoryBlock) {
    TSpectrumFile doc;
    // Pages 0 to 63 have their own block types; 64 has none.
    EXPECT_EQ(TSpectrumFile::RamPageType(5), rampage5block);
    EXPECT_EQ(TSpectrumFile::RamPageType(8), rampage8block);
    EXPECT_EQ(TSpectrumFile::RamPageType(63), rampage63block);
    EXPECT_EQ(TSpectrumFile::RamPageType(64), noblock);
    EXPECT_EQ(TSpectrumFile::RamPageOfType(rampage40block), 40);

    // Two whole 16 KB pages and a 100-byte tail.
    std::istringstream stream(Pattern(16384, 5) + Pattern(16384, 2) + Pattern(100, 0));
    ASSERT_TRUE(doc.ReadRamPage(stream, 5));
    ASSERT_TRUE(doc.ReadRamPage(stream, 2));
    // The tail is shorter than a page, so no block is added for it.
    EXPECT_FALSE(doc.ReadRamPage(stream, 0));
    EXPECT_EQ(doc.GetBlockCount(), 2);
    // Merging needs every named page; page 0 is missing, and -1 as the fourth page means none.
    EXPECT_EQ(doc.MergeRamPages(5, 2, 0, -1, true), -1);  // page 0 missing

    TSpectrumFile fromBytes;
    const bytestring file = Pattern(16384, 5) + Pattern(100, 0);
    std::size_t pos = 0;
    // The byte-string reader advances pos by one page, and on a short read leaves pos where it
    // was.
    ASSERT_TRUE(fromBytes.ReadRamPage(file, pos, 5));
    EXPECT_EQ(pos, 16384u);
    EXPECT_FALSE(fromBytes.ReadRamPage(file, pos, 2));
    EXPECT_EQ(pos, 16384u);
    EXPECT_EQ(fromBytes.GetBlockType(0), rampage5block);

    doc.AddRamPage(0, Pattern(16384, 0));
    EXPECT_EQ(doc.GetDescription1(2), "  RAM page 0");
    EXPECT_EQ(doc.FindRamPage(2), 1);
    // The pages are placed in argument order from 16384 (5, 2, 0); with true they are replaced by
    // the merged block, which takes index 0 and number 1.
    const int index = doc.MergeRamPages(5, 2, 0, -1, true);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{standardblock}));
    EXPECT_EQ(doc.GetBlockNumber(0), 1);
    EXPECT_EQ(doc.GetLoadAddress(0), 16384);
    EXPECT_EQ(doc.GetBlockData(0), Pattern(16384, 5) + Pattern(16384, 2) + Pattern(16384, 0));
}

TEST(Snapshots, FourPagesMakeSixtyFourKilobytesFromZero) {
    TSpectrumFile doc;
    for (int page : {0, 1, 2, 3}) doc.AddRamPage(page, Pattern(16384, static_cast<unsigned>(page)));
    // With a fourth page, that page is placed at address 0 and the other three follow from 16384,
    // for 65536 bytes. With false the pages stay and the merged block is appended at index 4.
    const int index = doc.MergeRamPages(1, 2, 3, 0, false);
    ASSERT_EQ(index, 4);
    EXPECT_EQ(doc.GetLoadAddress(index), 0);
    EXPECT_EQ(doc.GetBlockLength(index), 65536);
    EXPECT_EQ(doc.GetBlockData(index).substr(0, 16384), Pattern(16384, 0));
    // The kept page blocks receive the addresses of their places in the merged memory.
    EXPECT_EQ(doc.GetLoadAddress(0), 0);
    EXPECT_EQ(doc.GetLoadAddress(1), 16384);
    EXPECT_EQ(doc.GetLoadAddress(3), 49152);
}

TEST(Snapshots, RenumberedPageGetsItsNewDescription) {
    TSpectrumFile doc;
    doc.AddRamPage(3, Pattern(16384));
    // Renumbering changes the type and rewrites the description.
    doc.RenumberRamPage(3, 12);
    EXPECT_EQ(doc.GetBlockType(0), rampage12block);
    EXPECT_EQ(doc.GetDescription1(0), "  RAM page 12");
    // Page 64 has no block type, so the block keeps page 12.
    doc.RenumberRamPage(12, 64);
    EXPECT_EQ(doc.GetBlockType(0), rampage12block);
}

TEST(Snapshots, RegisterBlocksFormOneGroup) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(commonfileinfo);
    TRegisterValues r;
    r.a = 0x12;
    r.f = 0x34;
    r.bc = 0x5678;
    r.de = 0x9ABC;
    r.hl = 0xDEF0;
    r.pc = 0x1234;
    r.im = 1;
    // The register blocks are appended as one group after the info block, so all of them share
    // number 2.
    doc.AddRegisterBlocks(r);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{commonfileinfo, reg1info, reg2info, reg3info, pcinfo, iminfo}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 2, 2, 2, 2}));
    // Register values are shown in upper-case hex, two digits for 8-bit and four for 16-bit
    // registers.
    EXPECT_EQ(doc.GetDescription2(1), "A :12  F :34  BC :5678  DE :9ABC  HL :DEF0");
    EXPECT_EQ(doc.GetDescription2(4), "PC:1234");
    EXPECT_EQ(doc.GetDescription2(5), "IM:1");
    TBlockContent block;
    ASSERT_TRUE(doc.GetBlock(2, block));
    // Fields of r that were not set come back as zero parameters.
    EXPECT_EQ(block.params, std::string("00\x01") + "00\x01" + "0000\x01" + "0000\x01" + "0000");
}

TEST(FileKindBlocks, DescribeTheKind) {
    TSpectrumFile doc;
    // The first call adds a type block and an info block with format, CRC and size; the second,
    // with false and an empty CRC, adds only the type block.
    doc.AddFileKindBlocks(luntertapefile, "1234ABCD", true, 100);
    doc.AddFileKindBlocks(z80file, "", false, 5);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{commonfiletypeinfo, commonfileinfo, commonfiletypeinfo}));
    EXPECT_EQ(doc.GetDescription2(0), "Simple tape files ");
    EXPECT_EQ(doc.GetDescription2(1), "Format:TAP/BLK/ZX,  CRC:1234ABCD,  Size:100");
    EXPECT_EQ(doc.GetDescription2(2), "Z80 snapshot files ");
}

// ---------------------------------------------------------------------------------------------
// Copying, inserting and moving

TEST(Documents, AppendAndInsertKeepGroups) {
    TSpectrumFile source;
    source.AddEmptyBlock(tapeprogramheader);
    source.AddEmptyBlock(programblock);
    source.AddEmptyBlock(varsblock, true);
    source.AddEmptyBlock(standardblock);

    TSpectrumFile doc;
    doc.AddEmptyBlock(screensblock);
    doc.AddEmptyBlock(udgblock);
    // Appends source blocks 1 and 2, the joined program and vars, as one new group numbered 3.
    EXPECT_EQ(doc.AppendBlocksFrom(source, 1, 2), 2);
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 3, 3}));

    // All four source blocks are inserted at index 1, before the udgblock, with fresh numbers 2 to
    // 5 that keep the source's join.
    EXPECT_EQ(doc.InsertDocument(source, 1), 4);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{screensblock, tapeprogramheader, programblock, varsblock,
                                                   standardblock, udgblock, programblock, varsblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 3, 3, 4, 5, 6, 6}));

    // Inserted inside a group, the blocks join that group.
    EXPECT_EQ(doc.InsertDocument(source, 3), 4);
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 3, 3, 3, 3, 3, 3, 4, 5, 6, 6}));
}

TEST(Documents, CopyBlockToKeepsTheTargetNumber) {
    TSpectrumFile source;
    source.AddBlock(programblock, Pattern(5), 5, -1);
    TSpectrumFile target;
    target.AddEmptyBlock(standardblock);
    target.AddEmptyBlock(standardblock);
    // Copying onto an existing block replaces its type and data but keeps the target's number 2.
    source.CopyBlockTo(0, target, 1);
    EXPECT_EQ(target.GetBlockType(1), programblock);
    EXPECT_EQ(target.GetBlockNumber(1), 2);
    // Index -1 appends the copy as a new group 3.
    source.CopyBlockTo(0, target, -1);
    EXPECT_EQ(Numbers(target), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(target.GetBlockData(2), Pattern(5));
}

TEST(Selections, DeleteTakesTheDataAdditionAlong) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(tapeprogramheader);
    doc.AddEmptyBlock(standardblock);
    doc.AddInfoBlock(tzxturbodata, {1, 2, 3, 4, 5, 6, 8}, true);
    doc.AddEmptyBlock(standardblock);
    // Selecting the turbo addition at 2 pulls in the data block it follows at 1.
    EXPECT_EQ(doc.ExtendToDataAdditions({2}), (std::vector<int>{1, 2}));
    // Deleting the data block deletes its addition too, two blocks in all.
    EXPECT_EQ(doc.DeleteBlocks({1}), 2);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapeprogramheader, standardblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2}));
}

TEST(Selections, MovePassesTheNeighbouringGroup) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(tapeprogramheader);  // 1
    doc.AddEmptyBlock(programblock);       // 2
    doc.AddEmptyBlock(varsblock, true);    // 2
    doc.AddEmptyBlock(standardblock);      // 3

    // true moves down: the header at 0 passes the two-block group after it as a whole, and
    // neighbourLength reports that group's size.
    TMoveResult moved = doc.MoveBlocks(0, 1, true);
    EXPECT_TRUE(moved.moved);
    EXPECT_EQ(moved.neighbourLength, 2);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{programblock, varsblock, tapeprogramheader, standardblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 1, 2, 3}));

    // false moves up: blocks 2 and 3 pass the two-block group before them.
    moved = doc.MoveBlocks(2, 2, false);
    EXPECT_EQ(moved.neighbourLength, 2);
    EXPECT_EQ(Types(doc), (std::vector<blocktypes>{tapeprogramheader, standardblock, programblock, varsblock}));
    EXPECT_EQ(Numbers(doc), (std::vector<int>{1, 2, 3, 3}));
}

TEST(Selections, CopyKeepsSharedNumbersJoined) {
    TSpectrumFile doc;
    doc.AddEmptyBlock(tapeprogramheader);
    doc.AddEmptyBlock(programblock);
    doc.AddEmptyBlock(varsblock, true);
    TSpectrumFile clip;
    clip.AddEmptyBlock(standardblock);
    // The indices are copied in document order whatever their order in the list; the vars block
    // stays joined in the clip.
    doc.CopyBlocksTo({2, 0, 1}, clip);
    EXPECT_EQ(Types(clip), (std::vector<blocktypes>{standardblock, tapeprogramheader, programblock, varsblock}));
    EXPECT_EQ(Numbers(clip), (std::vector<int>{1, 2, 3, 3}));
}

// ---------------------------------------------------------------------------------------------
// Screens

TEST(Screens, LengthsMarkAndFindScreens) {
    TSpectrumFile doc;
    doc.AddBlock(standardblock, Pattern(6912), 6912, -1);
    doc.AddBlock(standardblock, Pattern(100), 100, -1);
    doc.AddBlock(standardblock, Pattern(200), 200, -1);
    doc.AddBlock(screensblock, Pattern(10), 10, -1);
    // Block 2 already has an expand value, which marking must not overwrite.
    doc.SetExpand(2, 300);
    // The numbers 100 and 200 are picked out of loosely separated text; blocks of those lengths
    // are marked with 6912.
    doc.MarkScreenLengths("a100, 200;x");
    EXPECT_EQ(doc.GetExpand(1), 6912);
    EXPECT_EQ(doc.GetExpand(2), 300);  // already set
    // Without the flag one screen is counted, with it the marked 100-byte block too; listing
    // screensblock adds block 3.
    EXPECT_EQ(doc.CountScreens({}, false), 1);
    EXPECT_EQ(doc.CountScreens({}, true), 2);
    EXPECT_EQ(doc.CountScreens({screensblock}, true), 3);
    // Screens are counted from 1 in row order; 0 and a number beyond the count give -1.
    EXPECT_EQ(doc.FindScreen(1, true, {}), 0);
    EXPECT_EQ(doc.FindScreen(2, true, {}), 1);
    EXPECT_EQ(doc.FindScreen(3, true, {}), -1);
    EXPECT_EQ(doc.FindScreen(0, true, {}), -1);
}

TEST(SpectrumFileName, SettingTheNameSetsTheKind) {
    TSpectrumFileName name;
    int calls = 0;
    name.OnChange = [&] { ++calls; };
    // The kind comes from the extension, also after a Windows path; a name without an extension is
    // invalid.
    name.SetFileName("C:\\games\\GAME.TAP");
    EXPECT_EQ(name.Kind(), luntertapefile);
    name.SetFileName("disk.dsk");
    EXPECT_EQ(name.Kind(), dskfile);
    name.SetFileName("noextension");
    EXPECT_EQ(name.Kind(), invalidfile);
    // OnChange fires once per SetFileName, three times in all.
    EXPECT_EQ(calls, 3);
    // The constructor taking a name sets the kind too.
    EXPECT_EQ(TSpectrumFileName("x.tzx").Kind(), tzxfile);
}

}  // namespace
}  // namespace qw
