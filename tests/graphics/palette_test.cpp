#include "graphics/palette.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(ULAColorPalette, DefaultColoursInEveryGroupForInkAndPaper) {
    struct Case {
        int colour;
        TColour normal;
        TColour bright;
    };
    const Case cases[] = {
        {0, 0x000000, 0x000000}, {1, 0x0000A0, 0x0000AC}, {2, 0xDC0000, 0xF00000}, {3, 0xE400B4, 0xFC00DC},
        {4, 0x00D400, 0x00F000}, {5, 0x00D4D4, 0x00FCFC}, {6, 0xD0D000, 0xFCFC00}, {7, 0xC8C8C8, 0xFCFCFC},
    };
    const TULAColorPalette palette;
    for (const Case& c : cases) {
        EXPECT_EQ(TULAColorPalette::DefaultColour(c.colour, false), c.normal) << c.colour;
        EXPECT_EQ(TULAColorPalette::DefaultColour(c.colour, true), c.bright) << c.colour;
        for (int flash = 0; flash < 2; ++flash) {
            for (int bright = 0; bright < 2; ++bright) {
                const TColour expected = bright ? c.bright : c.normal;
                const int group = flash * 2 + bright;
                EXPECT_EQ(palette.Entry(group * 16 + c.colour), expected) << c.colour << " group " << group;
                EXPECT_EQ(palette.Entry(group * 16 + 8 + c.colour), expected) << c.colour << " group " << group;
                // The same colour as ink and as paper of an attribute.
                const auto attribute =
                    static_cast<std::uint8_t>(flash * 0x80 + bright * 0x40 + c.colour * 8 + c.colour);
                EXPECT_EQ(palette.Ink(attribute), expected);
                EXPECT_EQ(palette.Paper(attribute), expected);
            }
        }
    }
    EXPECT_EQ(TULAColorPalette::DefaultEntries(), TULAColorPalette().DefaultEntries());
    for (int i = 0; i < TULAColorPalette::entryCount; ++i)
        EXPECT_EQ(TULAColorPalette::DefaultEntries()[i], palette.Entry(i)) << i;
}

TEST(ULAColorPalette, AttributeToEntryIndex) {
    struct Case {
        std::uint8_t attribute;
        int ink;
        int paper;
    };
    const Case cases[] = {
        {0x00, 0, 8},    // black on black
        {0x38, 0, 15},   // black ink, white paper
        {0x07, 7, 8},    // white ink, black paper
        {0x47, 23, 24},  // bright
        {0x80, 32, 40},  // flash
        {0xC7, 55, 56},  // flash, bright, ink 7, paper 0
        {0xFF, 55, 63},  // everything set
        {0x8D, 37, 41},  // flash, paper 1, ink 5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TULAColorPalette::InkIndex(c.attribute), c.ink) << int(c.attribute);
        EXPECT_EQ(TULAColorPalette::PaperIndex(c.attribute), c.paper) << int(c.attribute);
    }
}

TEST(ULAColorPalette, EntriesFollowChangesAndReset) {
    TULAColorPalette palette;
    palette.SetEntry(56, 0x123456);
    palette.SetEntry(55, 0xFF654321);  // bits above the colour are dropped
    EXPECT_EQ(palette.Paper(0xC7), 0x123456u);
    EXPECT_EQ(palette.Ink(0xC7), 0x654321u);
    EXPECT_EQ(palette.Paper(0x47), TULAColorPalette::DefaultColour(0, true));  // the non-flash entry is untouched
    EXPECT_FALSE(palette == TULAColorPalette());

    // Reading wraps around; writing outside 0..63 changes nothing.
    EXPECT_EQ(palette.Entry(56 + 64), 0x123456u);
    EXPECT_EQ(palette.Entry(56 - 128), 0x123456u);
    const TULAColorPalette before = palette;
    palette.SetEntry(64, 0xABCDEF);
    palette.SetEntry(-1, 0xABCDEF);
    palette.SetEntry(56 + 64, 0xABCDEF);
    EXPECT_TRUE(palette == before);

    palette.Reset();
    EXPECT_TRUE(palette == TULAColorPalette());
}

TEST(ULAColorPalette, DefaultColourNumbersWrap) {
    EXPECT_EQ(TULAColorPalette::DefaultColour(9, false), TULAColorPalette::DefaultColour(1, false));
    EXPECT_EQ(TULAColorPalette::DefaultColour(-1, true), TULAColorPalette::DefaultColour(7, true));
}

}  // namespace
}  // namespace qw
