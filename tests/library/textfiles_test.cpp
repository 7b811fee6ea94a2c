#include "library/textfiles.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/blocktypes.h"
#include "library/spectrumfile.h"

namespace qw {
namespace {

struct TShown {
    blocktypes type;
    int number;
    std::string description1;
    std::string description2;
};

// The blocks after the two file information blocks.
std::vector<TShown> Shown(const TSpectrumFile& document) {
    std::vector<TShown> shown;
    for (int i = 2; i < document.GetBlockCount(); ++i)
        shown.push_back({document.GetBlockType(i), document.GetBlockNumber(i), document.GetDescription1(i),
                         document.GetDescription2(i)});
    return shown;
}

TEST(TextFile, WholeFileBecomesOneBlock) {
    const struct {
        filetypes kind;
        blocktypes type;
        const char* description;
    } cases[] = {
        {textfile, tzxasciiblock, ""},
        {qwdfile, tzxquillworkblock, "\"QWD-document\""},
        {qwlfile, tzxquillworkblock, "\"QWL-document\""},
        {qwefile, quillworkdocument, "\"QWE-document\""},
    };
    const bytestring bytes("line 1\r\nline\x00 2\x1A\xFF", 17);
    for (const auto& c : cases) {
        TSpectrumFile document;
        TLoadOptions options;
        options.crcText = "12345678";
        ASSERT_EQ(LoadTextFile(document, bytes, options, c.kind), 0);
        ASSERT_EQ(document.GetBlockCount(), 3);
        EXPECT_EQ(document.GetBlockType(0), commonfiletypeinfo);
        EXPECT_EQ(document.GetBlockType(1), commonfileinfo);
        EXPECT_EQ(document.GetBlockType(2), c.type);
        EXPECT_EQ(document.GetDescription2(2), c.description);
        EXPECT_EQ(document.GetBlockDataString(2), bytes);
        EXPECT_EQ(document.GetBlockLength(2), 17);
        EXPECT_EQ(document.GetPauseText(2), "");
        EXPECT_FALSE(document.IsJoinedToPrevious(2));
    }
}

TEST(TextFile, EmptyFileGivesEmptyBlockWithoutCrc) {
    TSpectrumFile document;
    ASSERT_EQ(LoadTextFile(document, "", TLoadOptions{}, textfile), 0);
    ASSERT_EQ(document.GetBlockCount(), 3);
    EXPECT_EQ(document.GetBlockType(2), tzxasciiblock);
    EXPECT_EQ(document.GetBlockLength(2), 0);
    EXPECT_EQ(document.GetCrcText(2), "");
}

TEST(TextFile, OtherKindsAreRefused) {
    TSpectrumFile document;
    EXPECT_NE(LoadTextFile(document, "text", TLoadOptions{}, pokefile), 0);
    EXPECT_EQ(document.GetBlockCount(), 0);
}

std::vector<TShown> LoadPokes(std::string_view bytes) {
    TSpectrumFile document;
    EXPECT_EQ(LoadPokeFile(document, bytes, TLoadOptions{}), 0);
    EXPECT_EQ(document.GetBlockType(1), commonfileinfo);
    return Shown(document);
}

TEST(PokeFile, TrainerWithOnePoke) {
    const auto shown = LoadPokes("NInfinite lives\r  Z  8 38127  0  53 \rY\r");
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].type, tzxpoketrainerlist);
    EXPECT_EQ(shown[0].description2, "\"Poke file\"");
    EXPECT_EQ(shown[1].type, tzxtrainerblock);
    EXPECT_EQ(shown[1].description1, "  - Trainer 1");
    EXPECT_EQ(shown[1].description2, "\"Infinite lives\"");
    EXPECT_EQ(shown[2].type, tzxpokeblock);
    EXPECT_EQ(shown[2].description1, "    - POKE 38127,0");
    EXPECT_EQ(shown[2].description2, "RAM page:?;  Old value:53");
    EXPECT_EQ(shown[0].number, shown[1].number);
    EXPECT_EQ(shown[0].number, shown[2].number);
}

TEST(PokeFile, QuestionMarkFields) {
    const struct {
        const char* line;
        const char* description1;
        const char* description2;
    } cases[] = {
        {"M 3 30000 256 0", "    - POKE 30000,?", "RAM page:3;  Old value:?"},
        {"M 7 30000 255 00", "    - POKE 30000,255", "RAM page:7;  Old value:00"},
        {"Z -1 30000 -5 12", "    - POKE 30000,?", "RAM page:?;  Old value:12"},
        {"M x 30000 y z", "    - POKE 30000,?", "RAM page:?;  Old value:z"},
        {"M 0 1", "    - POKE 1,?", "RAM page:0;  Old value:"},
    };
    for (const auto& c : cases) {
        const auto shown = LoadPokes(std::string("NT\r") + c.line);
        ASSERT_EQ(shown.size(), 3u) << c.line;
        EXPECT_EQ(shown[2].description1, c.description1) << c.line;
        EXPECT_EQ(shown[2].description2, c.description2) << c.line;
    }
}

TEST(PokeFile, LinesThatAddNothing) {
    const struct {
        const char* name;
        const char* file;
        std::size_t blocks;
    } cases[] = {
        {"address not a number", "NT\rM 8 abc 1 0", 2},
        {"lower-case letters", "nT\rm 8 100 1 0\rz 8 100 1 0\ry\rNU", 2},
        {"other letters and empty lines", "X\r\r   \rQ 1 2 3 4\rNT", 2},
        {"after Y", "NT\rY\rNU\rM 8 100 1 0", 2},
        {"no Y", "NT\rM 8 100 1 0\rNU\rZ 8 200 2 0", 5},
        {"line feeds only", "NT\nM 8 100 1 0\nY", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadPokes(c.file).size(), c.blocks) << c.name;
}

TEST(PokeFile, UnprintableBytesAreDropped) {
    const char text[] = "N\tGod\x01 mode\xE9\n\r\x00M 8 1\x7F" "00 2 0";
    const auto shown = LoadPokes(std::string_view(text, sizeof text - 1));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].description2, "\"God mode\"");
    EXPECT_EQ(shown[2].description1, "    - POKE 100,2");
}

TEST(PokeFile, TrainersAreCounted) {
    const auto shown = LoadPokes("NOne\rM 8 1 1 0\rZ 8 2 2 0\rNTwo\rZ 0 3 3 0\rY");
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[4].description1, "  - Trainer 2");
    EXPECT_EQ(shown[4].description2, "\"Two\"");
}

}  // namespace
}  // namespace qw
