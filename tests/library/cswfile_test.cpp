#include "library/cswfile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/blocktypes.h"
#include "library/csw.h"
#include "library/spectrumfile.h"
#include "support/corpus.h"
#include "support/recording_ui.h"

namespace qw {
namespace {

using test::TRecordingUserInterface;

bytestring Signature(int major, int minor) {
    bytestring file(kCswSignature);
    appendByte(file, 0x1A);
    appendByte(file, static_cast<unsigned>(major));
    appendByte(file, static_cast<unsigned>(minor));
    return file;
}

bytestring Version1(int minor, int rate, int compression, int flags, std::string_view stream) {
    bytestring file = Signature(1, minor);
    appendWordLE(file, static_cast<unsigned>(rate));
    appendByte(file, static_cast<unsigned>(compression));
    appendByte(file, static_cast<unsigned>(flags));
    file += bytesOf({0, 0, 0});
    return file + bytestring(stream);
}

bytestring Version2(std::uint32_t rate, std::uint32_t pulses, int compression, int flags, std::string_view description,
                    std::string_view extension, std::string_view stream) {
    bytestring file = Signature(2, 0);
    appendDWordLE(file, rate);
    appendDWordLE(file, pulses);
    appendByte(file, static_cast<unsigned>(compression));
    appendByte(file, static_cast<unsigned>(flags));
    appendByte(file, static_cast<unsigned>(extension.size()));
    bytestring text(description.substr(0, 16));
    text.resize(16, '\0');
    return file + text + bytestring(extension) + bytestring(stream);
}

// An RLE stream of n pulses of 10 samples.
bytestring Pulses(int n) { return bytestring(static_cast<std::size_t>(n), '\x0A'); }

struct TResult {
    std::uint8_t code;
    std::vector<blocktypes> types;  // after the file information blocks
    std::vector<std::string> descriptions;
    TSpectrumFile document;
};

void Load(TResult& result, std::string_view bytes, TUserInterface* ui = nullptr) {
    TLoadOptions options;
    options.ui = ui;
    options.showErrors = ui != nullptr;
    result.code = LoadCsw(result.document, bytes, options);
    for (int i = 2; i < result.document.GetBlockCount(); ++i) {
        result.types.push_back(result.document.GetBlockType(i));
        result.descriptions.push_back(result.document.GetDescription2(i));
    }
}

TEST(CswFile, Version1) {
    TResult result;
    Load(result, Version1(1, 22050, kCswRle, 1, bytesOf({5, 0, 0x10, 0x27, 0, 0, 7})));
    ASSERT_EQ(result.code, cs_ok);
    EXPECT_EQ(result.types, (std::vector<blocktypes>{commonversioninfo, cswsetsignallevel, cswrecordingblock}));
    EXPECT_EQ(result.descriptions,
              (std::vector<std::string>{"1.1", "Signal level:high", "Sampling rate:22050;  Pulses:3"}));
    EXPECT_EQ(result.document.GetBlockDataString(4), bytesOf({5, 0, 0x10, 0x27, 0, 0, 7}));
    EXPECT_EQ(result.document.GetPauseText(4), "");
}

TEST(CswFile, Version1WithZrleIsRefused) {
    TRecordingUserInterface ui;
    TResult result;
    Load(result, Version1(1, 44100, kCswZrle, 0, Pulses(3)), &ui);
    EXPECT_EQ(result.code, cs_compression);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Illegal compression type!"});
    EXPECT_EQ(result.types, std::vector<blocktypes>{commonversioninfo});
}

TEST(CswFile, Version2InBothCompressions) {
    const bytestring stream = bytesOf({1, 2, 3, 0, 0, 1, 0, 0});
    int compression = 0;
    std::int64_t pulses = 0;
    bytestring packed;
    ASSERT_EQ(PackCswPulses(stream, compression, pulses, packed), cs_ok);
    ASSERT_EQ(compression, kCswZrle);
    for (const auto& [type, body] : {std::pair{kCswRle, stream}, std::pair{kCswZrle, packed}}) {
        TResult result;
        Load(result, Version2(44100, 4, type, 0, "Encoder 1.0", "xyz", body));
        ASSERT_EQ(result.code, cs_ok) << type;
        EXPECT_EQ(result.types, (std::vector<blocktypes>{commonversioninfo, commondescription, cswsetsignallevel,
                                                         cswrecordingblock}));
        EXPECT_EQ(result.descriptions, (std::vector<std::string>{"2.0", "\"Encoder 1.0\"", "Signal level:low",
                                                                  "Sampling rate:44100;  Pulses:4"}));
        EXPECT_EQ(result.document.GetBlockDataString(5), stream);
    }
}

TEST(CswFile, PacksRleStreamOfThreePulses) {
    int compression = 0;
    std::int64_t pulses = 0;
    bytestring packed;
    ASSERT_EQ(PackCswPulses(bytesOf({1, 2, 3}), compression, pulses, packed), cs_ok);
    EXPECT_EQ(compression, kCswZrle);
    TResult result;
    Load(result, Version2(44100, 3, compression, 0, "", "", packed));
    ASSERT_EQ(result.code, cs_ok);
    EXPECT_EQ(result.document.GetBlockDataString(5), bytesOf({1, 2, 3}));
}

TEST(CswFile, DescriptionStopsAtZeroAndTakes16Characters) {
    TResult result;
    Load(result, Version2(44100, 1, kCswRle, 0, std::string("ABC\0DEF", 7), "", Pulses(1)));
    EXPECT_EQ(result.descriptions[1], "\"ABC\"");
    TResult full;
    Load(full, Version2(44100, 1, kCswRle, 0, "0123456789ABCDEF", "", Pulses(1)));
    EXPECT_EQ(full.descriptions[1], "\"0123456789ABCDEF\"");
}

TEST(CswFile, PulseCountDifferingFromTheHeader) {
    {
        TResult result;
        Load(result, Version2(44100, 1000, kCswRle, 0, "", "", Pulses(999)));
        EXPECT_EQ(result.code, cs_pulsecount);
        EXPECT_EQ(result.types.back(), cswsetsignallevel);
    }
    {
        TRecordingUserInterface ui;
        ui.answers = {TAnswer::an_no};
        TResult result;
        Load(result, Version2(44100, 1000, kCswRle, 0, "", "", Pulses(999)), &ui);
        EXPECT_EQ(result.code, cs_declined);
        EXPECT_EQ(ui.questions, std::vector<std::string>{
                                    "There are 999 pulses in the CSW file, but there\n\nshould be 1000 instead. Load anyway?"});
        EXPECT_TRUE(ui.messages.empty());
    }
    {
        TRecordingUserInterface ui;
        ui.answers = {TAnswer::an_yes};
        TResult result;
        Load(result, Version2(44100, 1000, kCswRle, 0, "", "", Pulses(999)), &ui);
        EXPECT_EQ(result.code, cs_ok);
        EXPECT_EQ(result.descriptions.back(), "Sampling rate:44100;  Pulses:999");
    }
    {
        // A header that gives the length of the stream instead of its pulses, as libspectrum
        // writes it: 1000 stream bytes hold 996 pulses.
        TResult result;
        Load(result, Version2(44100, 1000, kCswRle, 0, "", "", Pulses(995) + bytesOf({0, 1, 0, 0, 0})));
        EXPECT_EQ(result.code, cs_ok);
        EXPECT_EQ(result.descriptions.back(), "Sampling rate:44100;  Pulses:996");
    }
}

// A Z-RLE stream that unpacks to more than its header's pulse count allows (5 bytes a pulse)
// is refused as soon as it gets there, without a question: the rest is never unpacked.
TEST(CswFile, ZrleStreamIsUnpackedNoFurtherThanTheHeaderAllows) {
    int compression = 0;
    std::int64_t pulses = 0;
    bytestring packed;
    ASSERT_EQ(PackCswPulses(Pulses(8 << 20), compression, pulses, packed), cs_ok);
    ASSERT_EQ(compression, kCswZrle);
    TRecordingUserInterface ui;
    ui.answers = {TAnswer::an_yes};
    TResult result;
    Load(result, Version2(44100, 1000, kCswZrle, 0, "", "", packed), &ui);
    EXPECT_EQ(result.code, cs_pulsecount);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Count of pulses does not match to header info!"});
    // Within the limit, a stream with too many pulses is still offered.
    ASSERT_EQ(PackCswPulses(Pulses(4000), compression, pulses, packed), cs_ok);
    TRecordingUserInterface asked;
    asked.answers = {TAnswer::an_yes};
    TResult offered;
    Load(offered, Version2(44100, 1000, kCswZrle, 0, "", "", packed), &asked);
    EXPECT_EQ(offered.code, cs_ok);
    EXPECT_EQ(asked.questions.size(), 1u);
}

TEST(CswFile, EmptyStreamWithZeroPulses) {
    for (const int compression : {kCswRle, kCswZrle}) {
        TResult result;
        Load(result, Version2(44100, 0, compression, 0, "", "", ""));
        ASSERT_EQ(result.code, cs_ok);
        EXPECT_EQ(result.descriptions.back(), "Sampling rate:44100;  Pulses:0");
        EXPECT_EQ(result.document.GetBlockLength(5), 0);
    }
}

TEST(CswFile, BadFiles) {
    const bytestring good = Version2(44100, 1, kCswRle, 0, "", "", Pulses(1));
    bytestring badSignature = good;
    badSignature[25 - 3] = 0x1B;
    bytestring badName = good;
    badName[0] = 'c';
    const struct {
        const char* name;
        bytestring file;
        std::uint8_t code;
        std::size_t blocks;
    } cases[] = {
        {"shorter than the signature", good.substr(0, 24), cs_unexpectedend, 0},
        {"no 1Ah", badSignature, cs_badsignature, 0},
        {"other text", badName, cs_badsignature, 0},
        {"version 2 header cut", good.substr(0, 40), cs_unexpectedend, 1},
        {"version 1 header cut", Version1(0, 44100, 1, 0, "").substr(0, 30), cs_unexpectedend, 1},
        {"extension past the end", Version2(44100, 1, kCswRle, 0, "", "xyz", "").substr(0, 53), cs_unexpectedend, 1},
        {"unknown compression", Version2(44100, 1, 3, 0, "", "", Pulses(1)), cs_compression, 1},
        {"long pulse cut", Version2(44100, 1, kCswRle, 0, "", "", bytesOf({0, 1, 2, 3})), cs_badpulses, 3},
        {"broken zlib stream", Version2(44100, 1, kCswZrle, 0, "", "", "\x78\x9C\x01\x02"), cs_uncompress, 3},
        // Pulses without samples per second have no length.
        {"rate 0 (version 2)", Version2(0, 1, kCswRle, 0, "", "", Pulses(1)), cs_badrate, 1},
        {"rate 0 (version 1)", Version1(1, 0, kCswRle, 0, Pulses(1)), cs_badrate, 1},
    };
    for (const auto& c : cases) {
        TRecordingUserInterface ui;
        TResult result;
        Load(result, c.file, &ui);
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.types.size(), c.blocks) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{std::string(CswErrorMessage(c.code))}) << c.name;
    }
}

// A recording cut short keeps the whole pulses read before the cut.
TEST(CswFile, CutRecordingKeepsThePulsesBeforeTheCut) {
    bytestring rle;
    for (int k = 0; k < 3000; ++k) AppendCswPulse(rle, static_cast<std::uint32_t>(k % 200 + (k % 7 == 0 ? 300 : 1)));
    int compression = 0;
    std::int64_t pulses = 0;
    bytestring packed;
    ASSERT_EQ(PackCswPulses(rle, compression, pulses, packed), cs_ok);
    ASSERT_EQ(compression, kCswZrle);
    TRecordingUserInterface ui;
    TResult result;
    Load(result, Version2(44100, 3000, kCswZrle, 0, "", "", packed.substr(0, packed.size() / 2)), &ui);
    EXPECT_EQ(result.code, cs_uncompress);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Uncompressing error!"});
    ASSERT_EQ(result.types.back(), cswrecordingblock);
    const bytestring kept = result.document.GetBlockDataString(result.document.GetBlockCount() - 1);
    ASSERT_GT(kept.size(), 0u);
    EXPECT_EQ(kept, rle.substr(0, kept.size()));
    std::int64_t keptPulses = 0;
    EXPECT_EQ(CountCswPulses(kept, keptPulses), cs_ok) << "whole pulses only";
    EXPECT_LT(keptPulses, 3000);
}

TEST(CswFile, StreamEndingInCutLongPulseIsBadPulseData) {
    TRecordingUserInterface ui;
    TResult result;
    Load(result, Version1(1, 44100, kCswRle, 0, bytesOf({10, 0, 1, 2, 3})), &ui);
    EXPECT_EQ(result.code, cs_badpulses);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Bad pulse data!"});
}

TEST(CswCorpus, FilesOfOtherProgramsLoad) {
    QW_REQUIRE_CORPUS();
    std::vector<std::filesystem::path> files = {test::corpusDir() / "libspectrum" / "empty.csw"};
    for (const auto& entry : std::filesystem::directory_iterator(test::corpusDir() / "tapes" / "derived"))
        if (entry.path().extension() == ".csw") files.push_back(entry.path());
    for (const auto& path : files) {
        TResult result;
        Load(result, test::readFileBytes(path));
        ASSERT_EQ(result.code, cs_ok) << path;
        EXPECT_EQ(result.types.back(), cswrecordingblock) << path;
    }
}

TEST(CswCorpus, TapConvertedByTapeconvHasTheRecordPulses) {
    QW_REQUIRE_CORPUS();
    if (std::system("command -v tapeconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "tapeconv not available";
    const auto folder = std::filesystem::temp_directory_path() / "qw_cswfile_test";
    std::filesystem::create_directories(folder);
    const auto tapPath = test::corpusDir() / "tapes" / "beep.tap";
    const auto cswPath = folder / "beep.csw";
    const std::string command = "tapeconv '" + tapPath.string() + "' '" + cswPath.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TResult result;
    Load(result, test::readFileBytes(cswPath));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(result.code, cs_ok);
    ASSERT_EQ(std::count(result.types.begin(), result.types.end(), cswrecordingblock), 1);
    // Each record: its pilot tone, two sync pulses, two pulses per bit and the pause after it.
    const bytestring tap = test::readFileBytes(tapPath);
    std::int64_t expected = 0;
    for (std::size_t position = 0; position + 2 < tap.size();) {
        const std::size_t length = getWordLE(tap, position);
        const int pilot = byteAt(tap, position + 2) < 128 ? 8063 : 3223;
        expected += pilot + 2 + 16 * static_cast<std::int64_t>(length) + 1;
        position += 2 + length;
    }
    EXPECT_EQ(result.descriptions.back(), "Sampling rate:44100;  Pulses:" + std::to_string(expected));
}

}  // namespace
}  // namespace qw
