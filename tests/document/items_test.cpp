#include "document/items.h"

#include <gtest/gtest.h>

#include <limits>

namespace qw {
namespace {

bytestring withDWord(std::initializer_list<unsigned> head, std::uint32_t value, std::string_view tail = {}) {
    bytestring s = bytesOf(head);
    appendDWordLE(s, value);
    s += tail;
    return s;
}

struct LengthCase {
    const char* what;
    bytestring line;
    std::size_t expected;
};

TEST(ItemLength, FollowsTheTableOfFirstBytes) {
    const bytestring nine(9, 'x');
    const LengthCase cases[] = {
        {"NUL", bytesOf({0, 65}), 1},
        {"reserved 1", bytesOf({1, 9, 65}), 2},
        {"reserved 2", bytesOf({2, 9, 65}), 2},
        {"character set", bytesOf({3, 0, 65}), 2},
        {"reserved 4", bytesOf({4, 1, 2, 65}), 3},
        {"reserved 6", bytesOf({6, 1, 2, 65}), 3},
        {"style", bytesOf({27, 1, 1, 65}), 3},
        {"reserved 7", withDWord({7}, 3, "abcZ"), 8},
        {"reserved 11", withDWord({11}, 0, "Z"), 5},
        {"reserved 12", withDWord({12}, 1, "aZ"), 6},
        {"numerator", withDWord({31}, 9, nine), 14},
        {"backspace", bytesOf({8, 65}), 1},
        {"tab", bytesOf({9, 65}), 1},
        {"10", bytesOf({10, 65}), 1},
        {"enter", bytesOf({13, 65}), 1},
        {"number", bytesOf({14, 0, 0, 10, 0, 0, 65}), 6},
        {"literal", bytesOf({15, 24, 65}), 2},
        {"ink", bytesOf({16, 2}), 2},
        {"over", bytesOf({21, 1}), 2},
        {"token mode", bytesOf({22, 1}), 2},
        {"caret", bytesOf({24, 65}), 1},
        {"25", bytesOf({25, 65}), 1},
        {"26", bytesOf({26, 65}), 1},
        {"block", bytesOf({28, 1, 2, 3, 4, 5, 6, 7, 8, 65}), 9},
        {"coloured block", bytesOf({29, 1, 2, 3, 4, 5, 6, 7, 8, 56, 65}), 10},
        {"font", bytesOf({30, 16, 5, 'A', 'r', 'i', 'a', 'l', 65}), 8},
        {"font without name", bytesOf({30, 16, 0, 65}), 3},
        {"blank", " A", 1},
        {"token", bytesOf({245, 65}), 1},
        {"255", bytesOf({255}), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ItemLength(c.line, 1), c.expected) << c.what;
}

TEST(ItemLength, EmbeddedObjectFormsDifferByTheirMarker) {
    EXPECT_EQ(ItemLength(BuildPlainObject("TAP", "12345"), 1), 8u + 5u);
    EXPECT_EQ(ItemLength(BuildPreviewObject("SNA", "12345", "jpeg", 3), 1), 23u + 5u + 4u);
    // ":1" followed by something else is an ordinary plain object named ":1x".
    bytestring almost = bytesOf({23, ':', '1', 'x'});
    appendDWordLE(almost, 2);
    almost += "ab";
    EXPECT_EQ(ItemLength(almost, 1), 10u);
}

TEST(ItemLength, PositionsOutsideTheLineHaveNoItem) {
    EXPECT_EQ(ItemLength("AB", 0), 0u);
    EXPECT_EQ(ItemLength("AB", 3), 0u);
    EXPECT_EQ(ItemLength("", 1), 0u);
    EXPECT_EQ(ItemStep("AB", 3), 0u);
}

TEST(ItemLength, HugeLengthFieldsDoNotOverflow) {
    const bytestring reserved = withDWord({7}, 0xFFFFFFFFu, "ab");
    EXPECT_EQ(ItemLength(reserved, 1), 5ull + 0xFFFFFFFFull);
    EXPECT_EQ(ItemStep(reserved, 1), reserved.size());
    EXPECT_FALSE(ItemComplete(reserved, 1));

    bytestring preview = bytesOf({23, ':', '1', ':'});
    appendDWordLE(preview, 0xFFFFFFFFu);
    preview += "TAP";
    appendDWordLE(preview, 0xFFFFFFFFu);
    appendDWordLE(preview, 0);
    appendDWordLE(preview, 1);
    if constexpr (sizeof(std::size_t) >= 8) {
        EXPECT_EQ(ItemLength(preview, 1), 23ull + 2ull * 0xFFFFFFFFull);
    }
    EXPECT_EQ(ItemStep(preview, 1), preview.size());
}

TEST(ItemLength, TruncatedItemsAreSteppedOverAsAWhole) {
    struct Case {
        const char* what;
        bytestring line;
        std::size_t length;  // declared or header length
    };
    const Case cases[] = {
        {"ink without parameter", bytesOf({16}), 2},
        {"style with one byte", bytesOf({27, 4}), 3},
        {"number with 3 bytes", bytesOf({14, 0, 0, 10}), 6},
        {"block with 4 bytes", bytesOf({28, 1, 2, 3, 4}), 9},
        {"length field cut off", bytesOf({31, 9, 0}), 5},
        {"object header cut off", bytesOf({23, 'T', 'A', 'P', 5}), 8},
        {"preview header cut off", bytesOf({23, ':', '1', ':', 0, 0, 0, 0, 'S'}), 23},
        {"object data cut off", withDWord({23, 'T', 'A', 'P'}, 100, "abc"), 108},
        {"font name cut off", bytesOf({30, 16, 10, 'A'}), 13},
        {"font without name length", bytesOf({30, 16}), 3},
    };
    for (const auto& c : cases) {
        const bytestring line = "AB" + c.line;
        EXPECT_EQ(ItemLength(line, 3), c.length) << c.what;
        EXPECT_EQ(ItemStep(line, 3), c.line.size()) << c.what;
        EXPECT_FALSE(ItemComplete(line, 3)) << c.what;
        EXPECT_EQ(ItemCountBefore(line, line.size() + 1), 3u) << c.what;
    }
}

TEST(ItemScan, FindsItemStartsAndCounts) {
    // "A", INK 2, number, "B", caret, "C"
    const bytestring line = bytesOf({'A', 16, 2, 14, 0, 0, 10, 0, 0, 'B', 24, 'C'});
    EXPECT_EQ(PreviousItemPosition(line, 1), 0u);
    EXPECT_EQ(PreviousItemPosition(line, 2), 1u);
    EXPECT_EQ(PreviousItemPosition(line, 4), 2u);
    EXPECT_EQ(PreviousItemPosition(line, 10), 4u);
    EXPECT_EQ(PreviousItemPosition(line, 13), 12u);
    EXPECT_EQ(ItemCountBefore(line, 11), 4u);
    EXPECT_EQ(ItemCountBefore(line, 13), 6u);
}

TEST(ItemCodes, StateChangingCodes) {
    for (unsigned code = 0; code < 256; ++code) {
        const bool expected = code == 3 || (code >= 16 && code <= 22) || code == 27 || code == 30;
        EXPECT_EQ(IsStateChangingCode(static_cast<std::uint8_t>(code)), expected) << code;
    }
}

TEST(DisplayName, ControlCodes) {
    struct Case {
        bytestring item;
        const char* expected;
    };
    const Case cases[] = {
        {bytesOf({3, 0}), "cset ANSI"},
        {bytesOf({3, 1}), "cset Default"},
        {bytesOf({3, 238}), "cset East Europe"},
        {bytesOf({3, 255}), "cset OEM"},
        {bytesOf({3, 5}), "cset unknown"},
        {bytesOf({14, 0, 0, 10, 0, 0}), "int 10"},
        {bytesOf({14, 0, 0xFF, 0xF6, 0xFF, 0}), "int -10"},
        {bytesOf({14, 0x80, 0, 0, 0, 0}), "flp 0.5"},
        {bytesOf({15, 65}), "CHR$ 65"},
        {bytesOf({16, 2}), "ink 2"},
        {bytesOf({17, 8}), "pap 8"},
        {bytesOf({18, 1}), "fla 1"},
        {bytesOf({19, 0}), "bri 0"},
        {bytesOf({20, 1}), "inv 1"},
        {bytesOf({21, 0}), "ovr 0"},
        {bytesOf({22, 0}), "tok Win"},
        {bytesOf({22, 2}), "tok 128k"},
        {bytesOf({22, 4}), "tok Beta4"},
        {bytesOf({27, 127, 0}), "sty off"},
        {bytesOf({27, 127, 5}), "sty C1 U0 B1 H0 L0 W0 S0"},
        {bytesOf({27, 6, 4}), "sty U0 B1"},
        {bytesOf({27, 64, 64}), "sty S1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ItemDisplayName(c.item, 1), c.expected);
}

TEST(DisplayName, ItemsWithoutNameAndTruncatedItems) {
    for (const bytestring& item : {bytestring("A"), bytesOf({9}), bytesOf({24}), bytesOf({28, 0, 0, 0, 0, 0, 0, 0, 0}),
                                   BuildNumerator(nk_start, 10), bytesOf({16}), bytesOf({30, 10, 5, 'A'})})
        EXPECT_EQ(ItemDisplayName(item, 1), "");
}

TEST(DisplayName, ObjectsShowExtensionAndDataLength) {
    EXPECT_EQ(ItemDisplayName(BuildPlainObject("tap", bytestring(1234, 'x')), 1), "file TAP 1234");
    EXPECT_EQ(ItemDisplayName(BuildPreviewObject("z8", "abc", "jpegdata", 2), 1), "file Z8 3");
}

TEST(DisplayName, FontChangesShowTheResultingHeight) {
    const auto font = [](unsigned size, std::string_view name) {
        bytestring s = bytesOf({30, size, static_cast<unsigned>(name.size())});
        s += name;
        return s;
    };
    EXPECT_EQ(ItemDisplayName(font(8, "*QUILLWORK.CHR"), 1, 16, 2), "font *QUILLWORK.CHR (8)");
    EXPECT_EQ(ItemDisplayName(font(12, "Arial"), 1, 45, 3), "font Arial (15)");
    EXPECT_EQ(ItemDisplayName(font(12, "Arial "), 1, 12, 1), "font Arial (12)");
    EXPECT_EQ(ItemDisplayName(font(0, "Arial"), 1, 12, 1), "font Arial");
}

TEST(Names, TokenModesAndCharsets) {
    EXPECT_EQ(TokenModeName(0), "Win");
    EXPECT_EQ(TokenModeName(1), "48k");
    EXPECT_EQ(TokenModeName(3), "Beta3");
    EXPECT_EQ(TokenModeName(5), "");
    for (int number : charsetNumbers) EXPECT_NE(CharsetName(number), "unknown") << number;
    EXPECT_EQ(CharsetName(77), "MAC");
    EXPECT_EQ(CharsetName(136), "Chinesebig");
}

TEST(EmbeddedObject, PlainFormRoundTrip) {
    const bytestring data = bytesOf({0, 1, 2, 24, 13, 255});
    const bytestring item = BuildPlainObject("tzx", data);
    ASSERT_EQ(item.size(), 8u + data.size());
    EXPECT_EQ(item.substr(0, 4), bytesOf({23, 'T', 'Z', 'X'}));
    TEmbeddedObject object;
    ASSERT_TRUE(ParseEmbeddedObject("ab" + item + "cd", 3, object));
    EXPECT_FALSE(object.previewForm);
    EXPECT_EQ(object.extension, "TZX");
    EXPECT_EQ(object.data, data);
    EXPECT_EQ(BuildEmbeddedObject(object), item);
}

TEST(EmbeddedObject, PreviewFormRoundTrip) {
    const bytestring item = BuildPreviewObject("sna", "DATA", "JPEGBYTES", 4);
    ASSERT_EQ(item.size(), 23u + 4u + 9u);
    EXPECT_EQ(item.substr(0, 4), bytesOf({23, ':', '1', ':'}));
    EXPECT_EQ(getDWordLE(item, 4), 4u);
    EXPECT_EQ(item.substr(8, 3), "SNA");
    EXPECT_EQ(getDWordLE(item, 11), 9u);
    EXPECT_EQ(getDWordLE(item, 15), 4u);
    EXPECT_EQ(getDWordLE(item, 19), 1u);
    TEmbeddedObject object;
    ASSERT_TRUE(ParseEmbeddedObject(item, 1, object));
    EXPECT_TRUE(object.previewForm);
    EXPECT_TRUE(object.hasPreview);
    EXPECT_EQ(object.extension, "SNA");
    EXPECT_EQ(object.data, "DATA");
    EXPECT_EQ(object.preview, "JPEGBYTES");
    EXPECT_EQ(object.pictureIndex, 4);
    EXPECT_EQ(BuildEmbeddedObject(object), item);

    // Without a picture block: no preview, flag 0, index below 1.
    const bytestring bare = BuildPreviewObject("Z80", "D", "", -1);
    ASSERT_TRUE(ParseEmbeddedObject(bare, 1, object));
    EXPECT_FALSE(object.hasPreview);
    EXPECT_EQ(object.pictureIndex, -1);
    EXPECT_EQ(getDWordLE(bare, 19), 0u);

    // The reverse conversion keeps the file bytes.
    object.previewForm = false;
    EXPECT_EQ(BuildEmbeddedObject(object), BuildPlainObject("Z80", "D"));
}

TEST(EmbeddedObject, TruncatedOrForeignItemsAreRejected) {
    TEmbeddedObject object;
    const bytestring item = BuildPlainObject("TAP", "12345");
    EXPECT_FALSE(ParseEmbeddedObject(item.substr(0, item.size() - 1), 1, object));
    EXPECT_FALSE(ParseEmbeddedObject(item, 2, object));
    EXPECT_FALSE(ParseEmbeddedObject(item, 0, object));
    EXPECT_FALSE(ParseEmbeddedObject(bytesOf({23, ':', '1', ':'}), 1, object));
}

TEST(EmbeddedObject, ExtensionsAreThreeUpperCaseCharacters) {
    EXPECT_EQ(NormalizeObjectExtension("tap"), "TAP");
    EXPECT_EQ(NormalizeObjectExtension("jpeg"), "JPE");
    EXPECT_EQ(NormalizeObjectExtension("b"), "B  ");
    EXPECT_EQ(NormalizeObjectExtension(""), "   ");
    EXPECT_EQ(TrimmedExtension("B  "), "B");
}

TEST(Numerator, BuildsFourteenBytes) {
    const bytestring item = BuildNumerator(nk_increment, -5);
    EXPECT_EQ(item, bytesOf({31, 9, 0, 0, 0, 2, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    TNumeratorKind kind{};
    std::int32_t value = 0;
    ASSERT_TRUE(ReadNumerator(item + "text", kind, value));
    EXPECT_EQ(kind, nk_increment);
    EXPECT_EQ(value, -5);
}

TEST(Numerator, MalformedNumeratorsAreOrdinaryItems) {
    bytestring wrongLength = BuildNumerator(nk_start, 1);
    putDWordLE(wrongLength, 1, 8);
    bytestring kindZero = BuildNumerator(nk_start, 1);
    kindZero[5] = 0;
    bytestring kindThree = BuildNumerator(nk_start, 1);
    kindThree[5] = 3;
    const bytestring tooShort = BuildNumerator(nk_start, 1).substr(0, 13);
    for (const bytestring& line : {wrongLength, kindZero, kindThree, tooShort, "A" + BuildNumerator(nk_start, 1)})
        EXPECT_FALSE(IsNumberedLine(line));
    // A code 31 with length 9 but a bad kind is still one 14-byte item.
    EXPECT_EQ(ItemLength(kindThree + "A", 1), 14u);
    EXPECT_EQ(ItemCountBefore(kindThree + "A", 16), 2u);
}

TEST(LineNumber, ReadsTheNumberAtTheStartOfALine) {
    struct Case {
        bytestring line;
        int number;
        std::size_t end;
    };
    const Case cases[] = {
        {"  10 PRINT", 10, 5},
        {bytesOf({24, ' ', ' ', '1', '0', 245}), 10, 6},
        {bytesOf({' ', '1', 24, '2', 'X'}), 12, 5},
        {bytesOf({16, 2, '7'}), 7, 4},
        {"0", 0, 2},
        {"00010", 10, 6},
        {"65535", 65535, 6},
        {bytesOf({'1', 24, 'X'}), 1, 2},
        {"65536", -1, 0},
        {"123456", -1, 0},
        {"", -1, 0},
        {"   ", -1, 0},
        {"PRINT 10", -1, 0},
        {"_10", -1, 0},
        {bytesOf({24}), -1, 0},
    };
    for (const auto& c : cases) {
        int number = 99;
        std::size_t end = 99;
        EXPECT_EQ(ReadLineNumber(c.line, number, end), c.number >= 0) << c.line;
        EXPECT_EQ(number, c.number) << c.line;
        EXPECT_EQ(end, c.end) << c.line;
        EXPECT_EQ(LineNumberOf(c.line), c.number) << c.line;
    }
}

}  // namespace
}  // namespace qw
