// Screen files as 8x8 blocks: pattern rotation, the display layout and the insert command.
#include "editor/screenblocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editing_fixture.h"
#include "support/temp_folder.h"

namespace qw {
namespace {

using test::B;
using test::C;
using test::TEditingFixture;

// An "L": the left column and the bottom row set.
const TPattern shapeL = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF};

TEST(RotatePattern, QuarterTurnsClockwise) {
    // Turned clockwise the left column becomes the top row and the bottom row the left column.
    EXPECT_EQ(RotatePattern90(shapeL), (TPattern{0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}));
    EXPECT_EQ(RotatePattern180(shapeL), (TPattern{0xFF, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}));
    EXPECT_EQ(RotatePattern270(shapeL), (TPattern{0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF}));
    // One pixel: row 0, x 1 goes to row 1, x 7.
    EXPECT_EQ(RotatePattern90(TPattern{0x40, 0, 0, 0, 0, 0, 0, 0}), (TPattern{0, 0x01, 0, 0, 0, 0, 0, 0}));
    const TPattern any = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    EXPECT_EQ(RotatePattern90(RotatePattern270(any)), any);
    EXPECT_EQ(RotatePattern180(RotatePattern180(any)), any);
}

// A screen whose cell (row, column) has pattern row i = i + 1 + column and attribute row.
bytestring MarkedScreen() {
    bytestring screen(screenFileSize, '\0');
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 32; ++column) {
            for (int i = 0; i < 8; ++i)
                screen[static_cast<std::size_t>((row / 8) * 2048 + i * 256 + (row % 8) * 32 + column)] =
                    static_cast<char>(i + 1 + column);
            screen[static_cast<std::size_t>(6144 + row * 32 + column)] = static_cast<char>(row);
        }
    return screen;
}

TEST(ScreenCells, DisplayLayout) {
    const bytestring screen = MarkedScreen();
    EXPECT_EQ(ScreenCellPattern(screen, 9, 3), (TPattern{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(ScreenCellAttribute(screen, 9, 3), 9);
    // Row 9 is character row 1 of the middle third: its first pixel row at 2048 + 32.
    bytestring raw(screenFileSize, '\0');
    raw[2048 + 32 + 3] = '\x81';
    raw[2048 + 7 * 256 + 32 + 3] = '\x42';
    EXPECT_EQ(ScreenCellPattern(raw, 9, 3), (TPattern{0x81, 0, 0, 0, 0, 0, 0, 0x42}));
}

// The block items of one line of ScreenToBlocks' output.
std::vector<std::vector<bytestring>> SplitBlocks(const bytestring& text, std::size_t itemLength) {
    std::vector<std::vector<bytestring>> lines(1);
    std::size_t p = 0;
    while (p < text.size()) {
        if (byteAt(text, p) == cc_enter) {
            lines.emplace_back();
            ++p;
            continue;
        }
        lines.back().push_back(text.substr(p, itemLength));
        p += itemLength;
    }
    return lines;
}

bytestring Coloured(const TPattern& pattern, std::uint8_t attribute) {
    bytestring item = B({cc_colourblock});
    for (std::uint8_t row : pattern) appendByte(item, row);
    appendByte(item, attribute);
    return item;
}

TEST(ScreenToBlocks, RotationsPlaceCellsAndTurnPatterns) {
    const bytestring screen = MarkedScreen();
    struct Case {
        int degrees;
        std::size_t lines;
        std::size_t perLine;
        // Where screen cell (0, 0) and cell (23, 31) end up.
        std::size_t topLeftLine, topLeftIndex, bottomRightLine, bottomRightIndex;
        TPattern (*turn)(const TPattern&);
    };
    const std::vector<Case> cases = {
        {0, 24, 32, 0, 0, 23, 31, [](const TPattern& p) { return p; }},
        {90, 32, 24, 0, 23, 31, 0, RotatePattern90},
        {180, 24, 32, 23, 31, 0, 0, RotatePattern180},
        {270, 32, 24, 31, 0, 0, 23, RotatePattern270},
    };
    for (const Case& c : cases) {
        const auto lines = SplitBlocks(ScreenToBlocks(screen, true, c.degrees), 10);
        ASSERT_EQ(lines.size(), c.lines) << c.degrees;
        for (const auto& line : lines) ASSERT_EQ(line.size(), c.perLine) << c.degrees;
        EXPECT_EQ(lines[c.topLeftLine][c.topLeftIndex], Coloured(c.turn(ScreenCellPattern(screen, 0, 0)), 0)) << c.degrees;
        EXPECT_EQ(lines[c.bottomRightLine][c.bottomRightIndex], Coloured(c.turn(ScreenCellPattern(screen, 23, 31)), 23))
            << c.degrees;
    }
    // Transparent blocks carry no attribute.
    const auto plain = SplitBlocks(ScreenToBlocks(screen, false, 0), 9);
    EXPECT_EQ(plain[0][1], B({cc_block, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(ScreenToBlocks(screen.substr(1), true, 0).empty());
}

class ScreenFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const bytestring& bytes) { return folder_.Write(name, bytes); }
    test::TTempFolder folder_{"qw_screenblocks_"};
};

TEST_F(ScreenFileTest, WrongSizeAndMissingFilesAreRejected) {
    TEditingFixture f({"a" + C});
    EXPECT_FALSE(f.editor.InsertScreenAsBlocks(Write("short.scr", bytestring(6911, '\0')), true, 0, f.ui));
    EXPECT_FALSE(f.editor.InsertScreenAsBlocks(Write("long.scr", bytestring(6913, '\0')), true, 0, f.ui));
    EXPECT_FALSE(f.editor.InsertScreenAsBlocks((folder_.Path() / "none.scr").string(), true, 0, f.ui));
    EXPECT_EQ(f.ui.texts(), (std::vector<std::string>{"Screen file must be standard ZX-Spectrum format!",
                                                      "Screen file must be standard ZX-Spectrum format!",
                                                      "File does not exist!"}));
    EXPECT_EQ(f.Lines(), std::vector<bytestring>{"a" + C});
    EXPECT_TRUE(f.kinds.empty());
}

TEST_F(ScreenFileTest, InsertedAndSelected) {
    TEditingFixture f({"a" + C + "z"});
    EXPECT_TRUE(f.editor.InsertScreenAsBlocks(Write("pic.scr", MarkedScreen()), false, 90, f.ui));
    ASSERT_EQ(f.document.LineCount(), 32u);
    EXPECT_EQ(f.Line(0).size(), 1 + 24 * 9u);
    EXPECT_EQ(f.Line(31), ScreenToBlocks(MarkedScreen(), false, 90).substr(31 * (24 * 9 + 1)) + C + "z");
    EXPECT_EQ(f.document.anchor, (TTextPosition{2, 0}));
    EXPECT_EQ(f.document.selectionEnd, (TTextPosition{24 * 9 + 1, 31}));
    EXPECT_EQ(f.kinds, std::vector<int>{undokind::insertingObject});

    TEditingFixture basic({C}, em_basic);
    EXPECT_FALSE(basic.editor.InsertScreenAsBlocks(Write("pic2.scr", MarkedScreen()), false, 0, basic.ui));
}

}  // namespace
}  // namespace qw
