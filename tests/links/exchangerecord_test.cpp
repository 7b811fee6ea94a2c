// The records the family's tools exchange: their frames, decoding as outside data, and what the
// editor makes of a received block.
#include "links/exchangerecord.h"

#include <gtest/gtest.h>

#include <string>

#include "common/format.h"
#include "library/spectrumfile.h"

namespace qw {
namespace {

// The descriptor a one-block document gives a block.
std::string descriptorOf(blocktypes type, const bytestring& data, const TFormatArgs& args = {}) {
    TSpectrumFile file;
    file.AddFormattedBlock(type, args, data, static_cast<int>(data.size()), -1);
    return file.GetDescriptor(0);
}

TEST(ExchangeRecord, BlockRecordKeepsTheCopyDataLayout) {
    const bytestring data = bytesOf({0, 10, 2, 0, 0xF5, 13});
    const std::string descriptor = descriptorOf(programblock, data);
    const TExchangeRecord record = BlockRecord(descriptor, data);
    EXPECT_EQ(record.word, 0x00010002u);  // command 1, kind 2
    bytestring expected;
    appendDWordLE(expected, static_cast<std::uint32_t>(descriptor.size()));
    expected += descriptor + data;
    EXPECT_EQ(record.payload, expected);

    // On the wire: the word, the payload length, the payload.
    const bytestring frame = EncodeFrame(record);
    EXPECT_EQ(frame.substr(0, 8), bytesOf({2, 0, 1, 0}) + bytestring(1, static_cast<char>(expected.size())) +
                                      bytesOf({0, 0, 0}));
    EXPECT_EQ(frame.substr(8), expected);

    TDecodedRecord decoded;
    ASSERT_TRUE(DecodeRecord(record, decoded));
    EXPECT_EQ(decoded.command, kBlockTransferCommand);
    EXPECT_EQ(decoded.text, descriptor);
    EXPECT_EQ(decoded.stream, data);

    EXPECT_EQ(EncodeFrame(ControlRecord(kControlClose)), bytesOf({0xEC, 0x03, 5, 0, 0, 0, 0, 0}));
}

TEST(ExchangeRecord, FramesArriveInAnyPiecesAndOversizedOnesAreRefused) {
    const TExchangeRecord first = BlockRecord("13", "abc");
    const TExchangeRecord second = ControlRecord(kControlSave);
    const bytestring wire = EncodeFrame(first) + EncodeFrame(second);
    for (std::size_t piece : {1u, 3u, 8u, 1000u}) {
        TFrameReader reader;
        std::vector<TExchangeRecord> got;
        for (std::size_t at = 0; at < wire.size(); at += piece) {
            reader.Append(std::string_view(wire).substr(at, piece));
            TExchangeRecord record;
            while (reader.Next(record) == TFrameReader::fs_record) got.push_back(record);
        }
        EXPECT_EQ(got, (std::vector<TExchangeRecord>{first, second})) << piece;
        EXPECT_EQ(reader.Pending(), 0u);
    }
    TFrameReader reader;
    bytestring huge;
    appendDWordLE(huge, 0x00010001);
    appendDWordLE(huge, kMaxFramePayload + 1);
    reader.Append(huge);
    TExchangeRecord record;
    EXPECT_EQ(reader.Next(record), TFrameReader::fs_toobig);
}

TEST(ExchangeRecord, PayloadsThatDoNotFitTheirKindAreRejected) {
    const struct {
        std::uint32_t word;
        bytestring payload;
        bool ok;
        std::string text;
        bytestring stream;
    } cases[] = {
        {0x00010000, "hello", true, "hello", ""},
        {0x00020001, "\x01\x02", true, "", "\x01\x02"},
        {0x00010002, bytesOf({2, 0, 0, 0}) + "abXY", true, "ab", "XY"},
        {0x00010002, bytesOf({5, 0, 0, 0}) + "abc", false, "", ""},      // text runs past the end
        {0x00010002, bytesOf({0xFF, 0xFF, 0xFF, 0xFF}), false, "", ""},  // length near 2^32
        {0x00010002, bytesOf({1, 0}), false, "", ""},                    // no room for the length
        {0x00010007, "x", false, "", ""},                                // unknown kind
        {0x00090007, "x", true, "", ""},                                 // unknown command: nothing filled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TDecodedRecord decoded;
        EXPECT_EQ(DecodeRecord({c.word, c.payload}, decoded), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.stream, c.stream);
    }
}

TEST(ExchangeRecord, ReceivedBlocksBecomeObjectsListingsOrNothing) {
    const struct {
        blocktypes type;
        std::size_t length;
        TReceiveAction action;
        std::string kind;  // of an object
    } cases[] = {
        {screensblock, 6912, ra_object, "SCR"},
        {screensblock, 6913, ra_ignore, ""},
        {timexhicolorscreensblock, 12289, ra_object, "SCR"},
        {screensblock, 9216, ra_object, "SCR"},
        {mltscreensblock, 6912, ra_ignore, ""},
        {mltscreensblock, 12288, ra_object, "MLT"},
        {programblock, 6, ra_program, ""},
        {varsblock, 6, ra_variables, ""},
        {standardblock, 6912, ra_ignore, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(BlockTypeName(c.type)) + " " + std::to_string(c.length));
        const bytestring data(c.length, '\x07');
        TReceivedBlock block;
        ASSERT_TRUE(ParseReceivedBlock(descriptorOf(c.type, data), data, block));
        EXPECT_EQ(block.type, c.type);
        EXPECT_EQ(ReceiveActionOf(block), c.action);
        if (c.action != ra_object) continue;
        const bytestring object = ReceivedObjectText(block);
        EXPECT_EQ(object.substr(0, 4), "\x17" + c.kind);
        EXPECT_EQ(getDWordLE(object, 4), c.length);
        EXPECT_EQ(object.substr(8), data);
    }
}

TEST(ExchangeRecord, DescriptorsWithoutAValidTypeAreIgnored) {
    TReceivedBlock block;
    for (const char* descriptor : {"", "abc", "294", "-1", "99999999999", "1x"})
        EXPECT_FALSE(ParseReceivedBlock(std::string(descriptor) + '\0' + "1", "data", block)) << descriptor;
    EXPECT_TRUE(ParseReceivedBlock("13", "data", block));  // the other fields may be missing
    EXPECT_EQ(block.type, programblock);
}

}  // namespace
}  // namespace qw
