#include "library/metafile.h"

#include <gtest/gtest.h>

#include "library/spectrumfile.h"
#include "support/recording_ui.h"

namespace qw {
namespace {

// ---- Building meta files by hand ----

bytestring FileHeader(std::int32_t version = kMetaFileVersion) {
    bytestring s(kMetaFileSignature);
    appendByte(s, 0x1A);
    appendDWordLE(s, static_cast<std::uint32_t>(version));
    s.append(16, '\0');
    return s;
}

struct TRecord {
    unsigned type = standardblock;
    std::int32_t dataLength = -1;
    std::int32_t pause = -1;
    std::string params;
    std::int32_t group = 0;
    bytestring data;
    std::string extra;
    std::int32_t paramLength = -2;  // -2: the length of params
};

bytestring Record(const TRecord& r) {
    bytestring s;
    appendWordLE(s, r.type);
    appendDWordLE(s, static_cast<std::uint32_t>(r.dataLength));
    appendDWordLE(s, static_cast<std::uint32_t>(r.pause));
    appendDWordLE(s, static_cast<std::uint32_t>(r.paramLength == -2 ? static_cast<std::int32_t>(r.params.size())
                                                                    : r.paramLength));
    appendDWordLE(s, static_cast<std::uint32_t>(r.group));
    appendByte(s, static_cast<unsigned>(r.extra.size()));
    s.append(15, '\0');
    return s + r.params + r.data + r.extra;
}

TRecord DataRecord(std::string data, std::int32_t group) {
    TRecord r;
    r.dataLength = static_cast<std::int32_t>(data.size());
    r.data = std::move(data);
    r.group = group;
    return r;
}

std::string P(std::initializer_list<std::string> values) { return JoinParams(values); }

// Descriptors of all blocks, for comparing documents.
std::vector<std::string> Descriptors(const TSpectrumFile& document) {
    std::vector<std::string> out;
    for (int i = 0; i < document.GetBlockCount(); ++i) out.push_back(document.GetDescriptor(i));
    return out;
}

std::vector<bytestring> Datas(const TSpectrumFile& document) {
    std::vector<bytestring> out;
    for (int i = 0; i < document.GetBlockCount(); ++i) out.emplace_back(document.GetBlockData(i));
    return out;
}

std::vector<int> Numbers(const TSpectrumFile& document) {
    std::vector<int> out;
    for (int i = 0; i < document.GetBlockCount(); ++i) out.push_back(document.GetBlockNumber(i));
    return out;
}

void ExpectSameBlocks(const TSpectrumFile& a, const TSpectrumFile& b) {
    EXPECT_EQ(Descriptors(a), Descriptors(b));
    EXPECT_EQ(Datas(a), Datas(b));
}

// A document with one of each kind of block the format has to carry.
void FillSample(TSpectrumFile& d) {
    d.AddFormattedBlock(tapeprogramheader, {"RUN\"ME", 5, 3}, bytesOf({0, 0, 'R', 'U', 'N'}), 5, -1);
    d.AddBlock(programblock, bytesOf({0x00, 0x0A, 0x01, 0x00, 0xEA}), 5, -1, true);
    d.AddBlock(varsblock, bytesOf({0x80, 0x00, 0xFF}), 3, 1000, true);
    d.AddEmptyBlock(tzxgroupendblock);                                    // no data, no length, no pause
    d.AddBlock(standardblock, {}, 0, 0);                                  // empty data, pause 0
    d.AddInfoBlock(tzxtextblock, {std::string("\xB4\x7F\r\xFE\"", 5)});  // odd bytes in a description
    d.AddInfoBlock(tzxarchiveblock, {"a;b", "x\"y"});
    d.AddInfoBlock(tzxtextblock, {""});                                   // a single empty %s value
    d.AddInfoBlock(tzxpauseblock, {-1});                                  // a negative %d value
    d.AddInfoBlock(tzxexceptionruleblock, {5});                           // "ID: 5": a padded %2x value
    d.AddInfoBlock(pcinfo, {0x0A});                                       // "%4.4x"
    d.AddFormattedBlock(screensblock, {}, bytestring(6912, '\x55'), 6912, -1);
    d.SetLoadAddress(d.GetBlockCount() - 1, 16384);
    d.SetExpand(d.GetBlockCount() - 1, 6912);
    d.AddBlock(standardblock, "ABC", 3, -1);
    d.SetSkip(d.GetBlockCount() - 1, -7);
    d.AddFormattedBlock(tzxturbodata, {2168, 667, 735, 855, 1710, 3223, 8}, "T", 1, -1, true);
}

// ---- Messages ----

TEST(MetaFileMessage, TextsByCode) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, ""},
        {1, "File write error!"},
        {2, "Unexpected end of file!"},
        {3, "File read error!"},
        {4, "Bad THM signature!"},
        {5, "Unknown block or newer THM version!"},
        {6, "Internal error!"},
        {7, ""},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(MetaFileMessage(static_cast<std::uint8_t>(code)), text) << code;
}

struct TBadFileCase {
    const char* name;
    bytestring bytes;
    std::uint8_t code;
    int blocksKept;  // blocks of the file that stay in the document
};

class BadMetaFileTest : public ::testing::TestWithParam<TBadFileCase> {};

TEST_P(BadMetaFileTest, StopsWithCodeAndMessageKeepingEarlierBlocks) {
    const auto& c = GetParam();
    TSpectrumFile d;
    test::TRecordingUserInterface ui;
    TLoadOptions options;
    options.ui = &ui;
    options.showErrors = true;
    EXPECT_EQ(LoadMetaFile(d, c.bytes, options), c.code);
    ASSERT_EQ(ui.texts(), std::vector<std::string>{MetaFileMessage(c.code)});
    // The information blocks come first; the version block only after a valid header.
    const int info = c.code == mf_badsignature || c.bytes.size() < kMetaFileHeaderSize ? 2 : 3;
    EXPECT_EQ(d.GetBlockCount(), info + c.blocksKept);
}

const bytestring kGood1 = Record(DataRecord("ONE", 0));
const bytestring kGood2 = Record(DataRecord("TWO", 1));

bytestring WithByte(bytestring s, std::size_t at, unsigned value) {
    s[at] = static_cast<char>(value);
    return s;
}

bytestring Cut(const bytestring& s, std::size_t drop) { return s.substr(0, s.size() - drop); }

TRecord TypedRecord(unsigned type, std::string params) {
    TRecord r;
    r.type = type;
    r.params = std::move(params);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadMetaFileTest,
    ::testing::Values(
        TBadFileCase{"Empty", "", mf_unexpectedend, 0},
        TBadFileCase{"ShortHeader", Cut(FileHeader(), 1), mf_unexpectedend, 0},
        TBadFileCase{"NoEndOfText", WithByte(FileHeader(), 20, 0x1B), mf_badsignature, 0},
        TBadFileCase{"SignatureCase", WithByte(FileHeader(), 0, 't'), mf_badsignature, 0},
        TBadFileCase{"CutRecordHeader", FileHeader() + kGood1 + Cut(kGood2, 3 + 33), mf_unexpectedend, 1},
        TBadFileCase{"CutInData", FileHeader() + kGood1 + Cut(kGood2, 1), mf_unexpectedend, 1},
        TBadFileCase{"CutInParams",
                     FileHeader() + kGood1 + Cut(Record(TypedRecord(tzxtextblock, "hello")), 2), mf_unexpectedend,
                     1},
        TBadFileCase{"CutInExtra", FileHeader() + kGood1 + Cut(Record([] {
                                                                  TRecord r = DataRecord("X", 1);
                                                                  r.extra = P({"1", "0", "-1"});
                                                                  return r;
                                                              }()),
                                                              1),
                     mf_unexpectedend, 1},
        TBadFileCase{"NegativeParamLength", FileHeader() + kGood1 + Record([] {
                                                TRecord r = DataRecord("X", 1);
                                                r.paramLength = -1;
                                                return r;
                                            }()),
                     mf_unexpectedend, 1},
        TBadFileCase{"HugeDataLength", FileHeader() + Record([] {
                                           TRecord r = DataRecord("X", 0);
                                           r.dataLength = 0x7FFFFFFF;
                                           return r;
                                       }()),
                     mf_unexpectedend, 0},
        TBadFileCase{"TypeBeyondCatalogue", FileHeader() + kGood1 + Record(TypedRecord(294, "")) + kGood2,
                     mf_unknownblock, 1},
        TBadFileCase{"TypeFFFF", FileHeader() + Record(TypedRecord(0xFFFF, "")), mf_unknownblock, 0},
        TBadFileCase{"TooFewValues", FileHeader() + Record(TypedRecord(tapeprogramheader, P({"NAME", "1"}))),
                     mf_unknownblock, 0},
        TBadFileCase{"TooManyValues",
                     FileHeader() + Record(TypedRecord(tapeprogramheader, P({"NAME", "1", "2", "3"}))),
                     mf_unknownblock, 0},
        TBadFileCase{"ValueForFormatWithout", FileHeader() + Record(TypedRecord(tzxgroupendblock, "x")),
                     mf_unknownblock, 0},
        TBadFileCase{"NotDecimal", FileHeader() + Record(TypedRecord(tapeprogramheader, P({"N", "1A", "2"}))),
                     mf_unknownblock, 0},
        TBadFileCase{"NotHex", FileHeader() + Record(TypedRecord(pcinfo, "12G4")), mf_unknownblock, 0},
        // Values the descriptions would not give back as they are.
        TBadFileCase{"LowerCaseHex", FileHeader() + Record(TypedRecord(pcinfo, "be0f")), mf_unknownblock, 0},
        TBadFileCase{"HexTooLong", FileHeader() + Record(TypedRecord(pcinfo, "123456789")), mf_unknownblock, 0},
        TBadFileCase{"ControlCharInText", FileHeader() + Record(TypedRecord(tzxtextblock, "a\x02" "b")),
                     mf_unknownblock, 0},
        TBadFileCase{"ZeroByteInText", FileHeader() + Record(TypedRecord(tzxtextblock, std::string("a\0b", 3))),
                     mf_unknownblock, 0},
        // A version after ours, and group offsets that name no group of the file.
        TBadFileCase{"NewerVersion", FileHeader(105) + kGood1, mf_unknownblock, 0},
        TBadFileCase{"Version255", FileHeader(255) + kGood1, mf_unknownblock, 0},
        TBadFileCase{"FirstGroupNotZero", FileHeader() + Record(DataRecord("X", 5)), mf_unknownblock, 0},
        TBadFileCase{"NegativeGroup", FileHeader() + kGood1 + Record(DataRecord("X", -1)), mf_unknownblock, 1},
        TBadFileCase{"GroupPastTheRecords", FileHeader() + kGood1 + Record(DataRecord("X", 7)), mf_unknownblock, 1},
        TBadFileCase{"GroupGoingBack", FileHeader() + kGood1 + kGood2 + Record(DataRecord("X", 0)), mf_unknownblock,
                     2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveMetaFile, UnreadableDescriptionIsInternalError) {
    TSpectrumFile d;
    d.AddBlock(standardblock, "AB", 2, -1);
    d.AddFormattedBlock(tapeprogramheader, {"N", 1, 2}, bytestring(17, '\0'), 17, -1);
    d.SetDescription2(1, "no numbers here");
    test::TRecordingUserInterface ui;
    TSaveOptions options;
    options.ui = &ui;
    bytestring out = "old";
    bool notAllSaved = true;
    EXPECT_EQ(SaveMetaFile(d, out, notAllSaved, options), mf_internalerror);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Internal error!"});
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(notAllSaved);

    bytestring appended = "keep";
    EXPECT_EQ(WriteMetaFile(d, appended, true), mf_internalerror);
    EXPECT_EQ(appended, "keep");
}

// ---- Layout ----

TEST(MetaFileLayout, EmptyDocumentIsTheHeaderAlone) {
    TSpectrumFile empty;
    bytestring out;
    bool notAllSaved = false;
    ASSERT_EQ(SaveMetaFile(empty, out, notAllSaved, {}), mf_ok);
    EXPECT_EQ(out, FileHeader(104));

    TSpectrumFile d;
    TLoadOptions options;
    options.crcText = "12345678";
    options.fileSize = 41;
    ASSERT_EQ(LoadMetaFile(d, out, options), mf_ok);
    ASSERT_EQ(d.GetBlockCount(), 3);
    EXPECT_EQ(d.GetBlockType(0), commonfiletypeinfo);
    EXPECT_EQ(d.GetBlockType(1), commonfileinfo);
    EXPECT_EQ(d.GetBlockType(2), commonversioninfo);
    blocktypes type;
    std::string params;
    ASSERT_TRUE(d.GetBlockParams(2, type, params));
    EXPECT_EQ(params, "1.04");
}

TEST(MetaFileLayout, VersionTextHasTwoDecimals) {
    for (const auto& [version, text] : std::vector<std::pair<std::int32_t, std::string>>{
             {104, "1.04"}, {100, "1.00"}, {7, "0.07"}, {-250, "-2.50"}}) {
        TSpectrumFile d;
        ASSERT_EQ(ReadMetaFile(d, FileHeader(version), true), mf_ok);
        blocktypes type;
        std::string params;
        ASSERT_TRUE(d.GetBlockParams(2, type, params));
        EXPECT_EQ(params, text);
    }
}

TEST(MetaFileLayout, RecordBytes) {
    TSpectrumFile d;
    d.AddEmptyBlock(tzxgroupendblock);
    d.AddFormattedBlock(tapebyteheader, {"CODE", 32768, 2}, "XY", 2, 250);
    d.SetLoadAddress(1, 600);
    bytestring out;
    ASSERT_EQ(WriteMetaFile(d, out, true), mf_ok);

    TRecord none;
    none.type = tzxgroupendblock;
    TRecord bytes = TypedRecord(tapebyteheader, P({"CODE", "32768", "2"}));
    bytes.dataLength = 2;
    bytes.pause = 250;
    bytes.group = 1;
    bytes.data = "XY";
    bytes.extra = P({"600", "0", "-1"});
    EXPECT_EQ(out, FileHeader() + Record(none) + Record(bytes));
}

TEST(MetaFileLayout, GroupOffsetsCountFromTheFirstWrittenBlock) {
    TSpectrumFile d;
    for (int i = 0; i < 4; ++i) d.AddBlock(standardblock, "x", 1, -1);  // numbers 1 to 4
    d.AddBlock(standardblock, "a", 1, -1);
    d.AddBlock(standardblock, "b", 1, -1, true);
    d.AddBlock(standardblock, "c", 1, -1);
    TSpectrumFile part;
    part.AppendBlocksFrom(d, 4, 6);
    part.SetBlockNumber(0, 40);
    part.SetBlockNumber(1, 40);
    part.SetBlockNumber(2, 41);
    bytestring out;
    ASSERT_EQ(WriteMetaFile(part, out, true), mf_ok);
    const std::size_t recordSize = kMetaRecordHeaderSize + 1;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(getDWordLE(out, kMetaFileHeaderSize + k * recordSize + 14), (k == 2 ? 1u : 0u)) << k;

    // Read into a document whose highest number is 7: the groups get the next numbers.
    TSpectrumFile target;
    for (int i = 0; i < 7; ++i) target.AddBlock(standardblock, "x", 1, -1);
    ASSERT_EQ(ReadMetaFile(target, out, false), mf_ok);
    EXPECT_EQ(Numbers(target), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 8, 9}));
}

// Blocks a saved meta file leaves out leave no gap in the group offsets, so that the file reads
// back.
TEST(MetaFileLayout, GroupOffsetsSkipBlocksLeftOut) {
    TSpectrumFile d;
    d.AddBlock(standardblock, "a", 1, -1);
    d.AddInfoBlock(commonfileinfo, {"TAP/BLK/ZX", "", 1});
    d.AddBlock(standardblock, "b", 1, -1);
    bytestring out;
    bool notAllSaved = false;
    ASSERT_EQ(SaveMetaFile(d, out, notAllSaved, TSaveOptions{}), mf_ok);
    const std::size_t recordSize = kMetaRecordHeaderSize + 1;
    EXPECT_EQ(getDWordLE(out, kMetaFileHeaderSize + 14), 0u);
    EXPECT_EQ(getDWordLE(out, kMetaFileHeaderSize + recordSize + 14), 1u);
    TSpectrumFile again;
    ASSERT_EQ(ReadMetaFile(again, out, false), mf_ok);
    EXPECT_EQ(Datas(again), (std::vector<bytestring>{"a", "b"}));
}

TEST(MetaFileLayout, FirstRecordNeverJoinsABlockAlreadyThere) {
    TSpectrumFile d;
    d.AddBlock(standardblock, "x", 1, -1);
    ASSERT_EQ(ReadMetaFile(d, FileHeader() + Record(DataRecord("A", 0)) + Record(DataRecord("B", 0)), false), mf_ok);
    EXPECT_EQ(Numbers(d), (std::vector<int>{1, 2, 2}));
}

TEST(MetaFileLayout, ExtraTextSetsOnlyValidParts) {
    struct TCase {
        std::string extra;
        int loadAddress, skip, expand;
    };
    const std::vector<TCase> cases = {
        {P({"16384", "0", "6912"}), 16384, 0, 6912},
        {P({"-1", "-3", "-1"}), -1, -3, -1},
        {P({"abc", "12", "x"}), -1, 12, -1},
        {P({" 7 "}), 7, 0, -1},
        {P({"", "", "99999999999"}), -1, 0, -1},
    };
    for (const auto& c : cases) {
        TRecord r = DataRecord("D", 0);
        r.extra = c.extra;
        TSpectrumFile d;
        ASSERT_EQ(ReadMetaFile(d, FileHeader() + Record(r), false), mf_ok);
        EXPECT_EQ(d.GetLoadAddress(0), c.loadAddress) << c.extra;
        EXPECT_EQ(d.GetSkip(0), c.skip) << c.extra;
        EXPECT_EQ(d.GetExpand(0), c.expand) << c.extra;
    }
}

TEST(MetaFileLayout, LengthAndPauseFieldsComeBackEmpty) {
    TRecord info;  // data length -1, pause -1
    TRecord empty = DataRecord("", 1);
    empty.pause = 0;
    TSpectrumFile d;
    ASSERT_EQ(ReadMetaFile(d, FileHeader() + Record(info) + Record(empty), false), mf_ok);
    EXPECT_FALSE(d.HasLengthField(0));
    EXPECT_EQ(d.GetPauseText(0), "");
    EXPECT_TRUE(d.HasLengthField(1));
    EXPECT_EQ(d.GetBlockLength(1), 0);
    EXPECT_EQ(d.GetPauseText(1), "0");
}

// ---- Round trips ----

TEST(MetaFileRoundTrip, DocumentComesBackBlockForBlock) {
    TSpectrumFile original;
    FillSample(original);
    bytestring bytes;
    ASSERT_EQ(WriteMetaFile(original, bytes, true), mf_ok);
    TSpectrumFile copy;
    ASSERT_EQ(ReadMetaFile(copy, bytes, false), mf_ok);
    ExpectSameBlocks(original, copy);

    // And once more through the copy: the bytes are stable.
    bytestring again;
    ASSERT_EQ(WriteMetaFile(copy, again, true), mf_ok);
    EXPECT_EQ(again, bytes);
}

TEST(MetaFileRoundTrip, SaveLeavesOutFileInformation) {
    TSpectrumFile tape;
    tape.AddFileKindBlocks(luntertapefile, "0BADF00D", true, 100);
    tape.AddInfoBlock(commonversioninfo, {"1.20"});
    tape.AddBlock(standardblock, "AB", 2, -1);

    TSpectrumFile disk;
    disk.AddInfoBlock(commonfiletypeinfo, {"extended DSK"});
    disk.AddInfoBlock(commonfileinfo, {"DSK", "0BADF00D", 100});
    disk.AddInfoBlock(commonfiletypeinfo, {"Extended DSK image"});
    disk.AddBlock(standardblock, "AB", 2, -1);

    const std::vector<std::pair<const TSpectrumFile*, std::vector<blocktypes>>> cases = {
        {&tape, {standardblock}},
        {&disk, {commonfiletypeinfo, standardblock}},
    };
    for (const auto& [document, kept] : cases) {
        bytestring out;
        bool notAllSaved = true;
        ASSERT_EQ(SaveMetaFile(*document, out, notAllSaved, {}), mf_ok);
        EXPECT_FALSE(notAllSaved);
        TSpectrumFile back;
        ASSERT_EQ(ReadMetaFile(back, out, false), mf_ok);
        std::vector<blocktypes> types;
        for (int i = 0; i < back.GetBlockCount(); ++i) types.push_back(back.GetBlockType(i));
        EXPECT_EQ(types, kept);
    }
    // With include all nothing is left out.
    bytestring all;
    ASSERT_EQ(WriteMetaFile(tape, all, true), mf_ok);
    TSpectrumFile back;
    ASSERT_EQ(ReadMetaFile(back, all, false), mf_ok);
    ExpectSameBlocks(tape, back);
}

TEST(MetaFileRoundTrip, DataShorterThanItsLengthFieldIsWrittenAsItIs) {
    TSpectrumFile d;
    d.AddBlock(standardblock, "ABCDEF", 6, -1);
    d.SetBlockDataPointer(0, "ABC");  // length field still says 6
    bytestring bytes;
    ASSERT_EQ(WriteMetaFile(d, bytes, true), mf_ok);
    TSpectrumFile back;
    ASSERT_EQ(ReadMetaFile(back, bytes, false), mf_ok);
    EXPECT_EQ(back.GetBlockData(0), "ABC");
    EXPECT_EQ(back.GetBlockLength(0), 3);
}

TEST(MetaFileRoundTrip, ProgressFollowsTheBytesAndTheBlocks) {
    TSpectrumFile d;
    d.AddBlock(standardblock, "AB", 2, -1);
    d.AddBlock(standardblock, "CDE", 3, -1);
    test::TRecordingUserInterface writeUi;
    bytestring bytes;
    ASSERT_EQ(WriteMetaFile(d, bytes, true, &writeUi), mf_ok);
    EXPECT_EQ(writeUi.progressMaximum, 1);
    EXPECT_EQ(writeUi.positions, (std::vector<std::int64_t>{1, 2}));

    test::TRecordingUserInterface readUi;
    TLoadOptions options;
    options.ui = &readUi;
    options.showProgress = true;
    TSpectrumFile back;
    ASSERT_EQ(LoadMetaFile(back, bytes, options), mf_ok);
    EXPECT_EQ(readUi.progressMaximum, static_cast<std::int64_t>(bytes.size()));
    const auto first = static_cast<std::int64_t>(kMetaFileHeaderSize + kMetaRecordHeaderSize + 2);
    EXPECT_EQ(readUi.positions, (std::vector<std::int64_t>{first, static_cast<std::int64_t>(bytes.size())}));
}

// ---- FormatFromParameters ----

struct TFormatCase {
    std::string params;
    std::string format;
    std::optional<std::string> text;
};

class FormatFromParametersTest : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(FormatFromParametersTest, BuildsTheDescription) {
    const auto& c = GetParam();
    EXPECT_EQ(FormatFromParameters(c.params, c.format), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFromParametersTest,
    ::testing::Values(
        TFormatCase{P({"NAME", "10", "20"}), std::string("PROGR \"%s\"\0Prog:%d;  Vars:%d", 28),
                    std::string("PROGR \"NAME\"\0Prog:10;  Vars:20", 30)},
        TFormatCase{"", std::string("Group End\0", 10), std::string("Group End\0", 10)},
        TFormatCase{"", "\"%s\"", "\"\""},                       // one empty value
        TFormatCase{" x ", "[%s]", "[ x ]"},                     // %s unchanged
        TFormatCase{" 42 ", "[%d]", "[42]"},                     // %d trimmed
        TFormatCase{"-3", "%4.4d", "-0003"},                     // negative numbers come back
        TFormatCase{"7", "Jump %4.4d", "Jump 0007"},             // precision as Format has it
        TFormatCase{"5", "ID:%2x", "ID: 5"},                     // width as Format has it
        TFormatCase{"0a", "%2.2x", "0a"},
        TFormatCase{"1", "100% %d", "100% 1"},                   // "%" without a specifier is literal
        TFormatCase{"1", "%d%", "1%"},
        TFormatCase{"", "", ""},
        TFormatCase{"x", "", std::nullopt},                      // more values than specifiers
        TFormatCase{"", "%d", std::nullopt},                     // a number needs digits
        TFormatCase{"", "%s,%s", std::nullopt},                  // empty text is a single value
        TFormatCase{P({"1", "2"}), "%d", std::nullopt},
        TFormatCase{"1", "%d,%d", std::nullopt},
        TFormatCase{"+1", "%d", std::nullopt},
        TFormatCase{"1-2", "%d", std::nullopt},
        TFormatCase{"-", "%d", std::nullopt},
        TFormatCase{"1 2", "%d", std::nullopt},
        TFormatCase{"FG", "%x", std::nullopt},
        TFormatCase{"-1", "%x", std::nullopt},
        TFormatCase{"1", "%4.", std::nullopt},                   // the run ends in no type letter
        TFormatCase{"1", "%ds", "1"}));                          // the whole run is one specifier

TEST(FormatFromParameters, InvertsEveryCatalogueEntry) {
    // For every block type: the description of sample arguments, read back into parameters and
    // formatted again, is the description itself.
    for (int t = 0; t < blocktypeCount; ++t) {
        const auto type = static_cast<blocktypes>(t);
        const TBlockDescription entry = BlockTypeDescription(type);
        std::string format(entry.part1);
        format.push_back('\0');
        format.append(entry.part2);
        const auto conversions = DescriptionConversions(format);
        if (!conversions) continue;
        TFormatArgs args;
        int n = 0;
        for (char c : *conversions) {
            ++n;
            if (c == 's')
                args.emplace_back(n % 2 ? "Name" : "");
            else
                args.emplace_back(n % 3 == 0 ? 0 : 10 * n + 3);
        }
        const auto [d1, d2] = TSpectrumFile::FormatDescription(type, args);
        const auto params = TSpectrumFile::DescriptionParams(type, d1, d2);
        if (!params) continue;  // arguments this format cannot read back at all
        EXPECT_EQ(FormatFromParameters(*params, format), d1 + std::string(1, '\0') + d2) << BlockTypeName(type);
    }
}

// ---- Block clipboard payload ----

TEST(BlockClipboard, PayloadIsLengthWordAndMetaFile) {
    TSpectrumFile d;
    FillSample(d);
    bytestring payload;
    ASSERT_EQ(WriteBlockClipboardData(d, payload), mf_ok);
    bytestring file;
    ASSERT_EQ(WriteMetaFile(d, file, true), mf_ok);
    ASSERT_GE(payload.size(), 4u);
    EXPECT_EQ(getDWordLE(payload, 0), file.size());
    EXPECT_EQ(payload.substr(4), file);

    TSpectrumFile pasted;
    ASSERT_EQ(ReadBlockClipboardData(payload, pasted), mf_ok);
    ExpectSameBlocks(d, pasted);
}

TEST(BlockClipboard, CopyTakesDataAdditionsAndKeepsGroups) {
    TSpectrumFile d;
    d.AddBlock(standardblock, "A", 1, -1);                                     // 0: number 1
    d.AddBlock(programblock, "P", 1, -1);                                      // 1: number 2
    d.AddBlock(varsblock, "V", 1, -1, true);                                   // 2: number 2
    d.AddBlock(standardblock, "S", 1, -1);                                     // 3: number 3
    d.AddFormattedBlock(tzxturbodata, {1, 2, 3, 4, 5, 6, 7}, "T", 1, -1, true);  // 4: number 3
    bytestring payload;
    ASSERT_EQ(CopyBlocksToClipboardData(d, {3, 1, 2}, payload), mf_ok);
    TSpectrumFile pasted;
    ASSERT_EQ(ReadBlockClipboardData(payload, pasted), mf_ok);
    EXPECT_EQ(Datas(pasted), (std::vector<bytestring>{"P", "V", "S", "T"}));
    EXPECT_EQ(Numbers(pasted), (std::vector<int>{1, 1, 2, 2}));
}

TEST(BlockClipboard, DamagedPayloads) {
    TSpectrumFile d;
    d.AddBlock(standardblock, "AB", 2, -1);
    d.AddBlock(standardblock, "CD", 2, -1);
    bytestring payload;
    ASSERT_EQ(WriteBlockClipboardData(d, payload), mf_ok);

    struct TCase {
        const char* name;
        bytestring data;
        std::uint8_t code;
        int blocks;
    };
    bytestring negative = payload;
    putDWordLE(negative, 0, 0xFFFFFFFF);
    bytestring longer = payload;
    putDWordLE(longer, 0, static_cast<std::uint32_t>(payload.size()));  // one byte more than there is
    bytestring shorter = payload;
    putDWordLE(shorter, 0, static_cast<std::uint32_t>(payload.size() - 5));  // cuts the last block
    const std::vector<TCase> cases = {
        {"whole", payload, mf_ok, 2},
        {"trailing bytes beyond the length", payload + "junk", mf_ok, 2},
        {"negative length", negative, mf_ok, 0},
        {"length beyond the data", longer, mf_ok, 2},
        {"length inside the last block", shorter, mf_unexpectedend, 1},
        {"no length word", "\x01\x00", mf_unexpectedend, 0},
    };
    for (const auto& c : cases) {
        TSpectrumFile pasted;
        EXPECT_EQ(ReadBlockClipboardData(c.data, pasted), c.code) << c.name;
        EXPECT_EQ(pasted.GetBlockCount(), c.blocks) << c.name;
    }
}

// ---- Meta blocks in the block store ----

class MetaBlockTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterMetaFileCodec(); }
};

TEST_F(MetaBlockTest, NestedMetaBlocksExpandOneLevelAtATime) {
    TSpectrumFile inner;
    inner.AddBlock(programblock, "P", 1, -1);
    inner.AddBlock(varsblock, "V", 1, 500, true);
    bytestring innerBytes;
    ASSERT_EQ(WriteMetaFile(inner, innerBytes, true), mf_ok);

    TSpectrumFile middle;
    middle.AddBlock(standardblock, "M", 1, -1);
    middle.AddFormattedBlock(metablock, {"inner"}, innerBytes, 0, -1);
    bytestring middleBytes;
    ASSERT_EQ(WriteMetaFile(middle, middleBytes, true), mf_ok);

    TSpectrumFile d;
    d.AddBlock(standardblock, "A", 1, -1);
    d.AddFormattedBlock(metablock, {"outer"}, middleBytes, 0, -1);
    d.AddBlock(standardblock, "Z", 1, -1);

    EXPECT_EQ(d.ExpandMetaBlock(1), 2);
    ASSERT_EQ(d.GetBlockCount(), 4);
    EXPECT_EQ(d.GetBlockType(2), metablock);
    EXPECT_EQ(d.GetDescription2(2), "Title:\"inner\"");
    EXPECT_EQ(d.GetBlockData(2), innerBytes);

    EXPECT_EQ(d.ExpandMetaBlock(2), 2);
    EXPECT_EQ(Datas(d), (std::vector<bytestring>{"A", "M", "P", "V", "Z"}));
    EXPECT_EQ(Numbers(d), (std::vector<int>{1, 2, 3, 3, 4}));
    EXPECT_EQ(d.GetPauseText(3), "500");
}

TEST_F(MetaBlockTest, CollapseAndExpandRestoreTheGroup) {
    TSpectrumFile d;
    d.AddBlock(standardblock, "A", 1, -1);
    d.AddInfoBlock(tzxgroupstartblock, {""});  // a group without a name
    d.AddFormattedBlock(tapeprogramheader, {"PROG", 1, 0}, bytestring(17, '\0'), 17, -1);
    d.AddBlock(programblock, "P", 1, 1000, true);
    d.AddEmptyBlock(tzxgroupendblock);
    d.AddBlock(standardblock, "Z", 1, -1);
    TSpectrumFile original;
    original.AppendBlocksFrom(d, 0, d.GetBlockCount() - 1);

    ASSERT_TRUE(d.CollapseTzxGroup(2));
    ASSERT_EQ(d.GetBlockCount(), 3);
    EXPECT_EQ(d.GetBlockType(1), metablock);
    EXPECT_EQ(d.ExpandMetaBlock(1), 4);
    ExpectSameBlocks(original, d);
}

TEST_F(MetaBlockTest, DamagedMetaBlockStaysAsItIs) {
    bytestring bytes = FileHeader() + Record(DataRecord("A", 0)) + Record(TypedRecord(999, ""));
    TSpectrumFile d;
    d.AddFormattedBlock(metablock, {"bad"}, bytes, 0, -1);
    EXPECT_EQ(d.ExpandMetaBlock(0), -1);
    ASSERT_EQ(d.GetBlockCount(), 1);
    EXPECT_EQ(d.GetBlockData(0), bytes);
}

}  // namespace
}  // namespace qw
