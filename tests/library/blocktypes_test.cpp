#include "library/blocktypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace qw {
namespace {

blocktypes Type(int ordinal) { return static_cast<blocktypes>(ordinal); }

struct DescriptionCase {
    blocktypes type;
    std::string_view part1;
    std::string_view part2;
};

class BlockTypeDescriptionRows : public testing::TestWithParam<DescriptionCase> {};

TEST_P(BlockTypeDescriptionRows, GivesTheExactTexts) {
    const DescriptionCase& c = GetParam();
    const TBlockDescription d = BlockTypeDescription(c.type);
    EXPECT_TRUE(d.present);
    EXPECT_EQ(d.part1, c.part1);
    EXPECT_EQ(d.part2, c.part2);
}

INSTANTIATE_TEST_SUITE_P(
    Sample, BlockTypeDescriptionRows,
    testing::Values(
        DescriptionCase{tapeprogramheader, "PROGR \"%s\"", "Prog:%d;  Vars:%d"},
        DescriptionCase{tapebyteheader, "BYTES \"%s\" CODE %d,%d", ""},
        DescriptionCase{tapebrokenheader, "BROKEN HEADER \"%s\"",
                        "Type:%d;  Len:%d;  Param1:%d;  Param2:%d;  Parity:%d"},
        DescriptionCase{programblock, "  Program data", ""},
        DescriptionCase{brokencustomblock, "  Broken custom data", "Flag:%d;  Parity:%d"},
        DescriptionCase{tzxturbodata, "  - Turbo data addition",
                        "Pilot pulse length:%d;  1st sync pulses:%d;  2nd sync pulses:%d;  "
                        "0-Bit pulse length:%d;  1-Bit pulse length:%d;  Pilot tone pulses:%d;  "
                        "Last bits:%d"},
        DescriptionCase{rampage0block, "  RAM page 0", ""},
        DescriptionCase{rampage7block, "  RAM page 7", ""},
        DescriptionCase{rampage8block, "  RAM page 8", ""},
        DescriptionCase{rampage63block, "  RAM page 63", ""},
        DescriptionCase{tzxgroupstartblock, "Group Start", "\"%s\""},
        DescriptionCase{tzxjumpblock, "  Jump to block %4.4d", ""},
        DescriptionCase{tzxpokeblock, "    - POKE %d,%s", "RAM page:%s;  Old value:%s"},
        DescriptionCase{szxmouseinfo, "  Mouse", "Type:%s;  CTRLA Regs:%d, %d, %d; CTRLB Regs:%d, %d, %d"},
        DescriptionCase{szxlinkedcartridgeblock, "  Linked cartidge data",
                        "File:\"%s\";  Cartridge no:%d;  Drive running:%s;  Drive position:%d;  Preamble:%d"},
        DescriptionCase{reg1info, "  Registers", "A :%2.2x  F :%2.2x  BC :%4.4x  DE :%4.4x  HL :%4.4x"},
        DescriptionCase{iminfo, "  Interrupt mode", "IM:%1x"},
        DescriptionCase{tzxexceptionruleblock, "  Exception rule block", "ID:%2x"},
        DescriptionCase{commonfileinfo, "FILE INFO", "Format:%s,  CRC:%s,  Size:%d"},
        DescriptionCase{commondiskblocksinfo, "  Disk specification (blocks)", "Block size:%d; Max blocks:%d"},
        DescriptionCase{trdcustomheader, "CUSTOM HEADER \"%s\"", "Type:%s;  Len:%d;  Param1:%d;  Param2:%s"},
        DescriptionCase{mgtsamfile, "SAM File \"%s\"", "File type:%s;  Len:%d;  Attr:\"%s\""},
        DescriptionCase{pzxdatablock, "  Data stream (Last bits:%d;  Extra pulse:%d)",
                        "0-Bit pulses:%s;  1-Bit pulses:%s;  Initial signal level:%s"},
        DescriptionCase{mappositiondata, "map position list", "%s"},
        DescriptionCase{wtileblock, "NIRVANA+ wtile", ""}));

TEST(BlockTypeCatalogue, TypesWithoutDescriptionGiveEmptyParts) {
    for (const blocktypes type : {noblock, standardloader, betabasicloader, dskformat_180k_plus3,
                                  trdformat_ss40tracks, tzxgeneralizeddatablock, mgtformat, imgformat,
                                  remlinecode, datalinecode}) {
        const TBlockDescription d = BlockTypeDescription(type);
        EXPECT_FALSE(d.present) << BlockTypeName(type);
        EXPECT_TRUE(d.part1.empty()) << BlockTypeName(type);
        EXPECT_TRUE(d.part2.empty()) << BlockTypeName(type);
    }
}

TEST(BlockTypeCatalogue, HeaderFamiliesShareTheTapeTexts) {
    const blocktypes tape[] = {tapeprogramheader, tapeprogramlineheader, tapenumheader,
                               tapealphaheader,   tapebyteheader,        tapescreensheader};
    const blocktypes microdrive[] = {mdrprogramheader, mdrprogramlineheader, mdrnumheader,
                                     mdralphaheader,   mdrbyteheader,        mdrscreensheader};
    const blocktypes trdos[] = {trdprogramheader, trdprogramlineheader, trdnumheader,
                                trdalphaheader,   trdbyteheader,        trdscreensheader};
    for (int i = 0; i < 6; ++i) {
        const TBlockDescription t = BlockTypeDescription(tape[i]);
        for (const blocktypes other : {microdrive[i], trdos[i]}) {
            const TBlockDescription o = BlockTypeDescription(other);
            EXPECT_EQ(o.part1, t.part1) << BlockTypeName(other);
            EXPECT_EQ(o.part2, t.part2) << BlockTypeName(other);
        }
    }
    EXPECT_EQ(BlockTypeDescription(mdrprintheader).part1, BlockTypeDescription(trdprintheader).part1);
    // The disk headers add the attribute text to the tape texts.
    EXPECT_EQ(BlockTypeDescription(dskprogramheader).part2, "Prog:%d;  Vars:%d;  Attr:\"%s\"");
}

TEST(BlockTypeCatalogue, SwitchTypesShareOneText) {
    for (const blocktypes type : {z80switch, snaswitch, spswitch, zxswitch, rawswitch, szxswitch}) {
        const TBlockDescription d = BlockTypeDescription(type);
        EXPECT_EQ(d.part1, "  %s") << BlockTypeName(type);
        EXPECT_EQ(d.part2, "%s") << BlockTypeName(type);
    }
    EXPECT_EQ(BlockTypeDescription(semswitch).part2, "%d");
}

TEST(BlockTypeCatalogue, AlternateRegistersAreMarkedWithByteB4) {
    const std::string_view part2 = BlockTypeDescription(reg2info).part2;
    EXPECT_EQ(part2, "A\xB4:%2.2x  F\xB4:%2.2x  BC\xB4:%4.4x  DE\xB4:%4.4x  HL\xB4:%4.4x");
    EXPECT_EQ(std::count(part2.begin(), part2.end(), '\xB4'), 5);

    // No other text holds a byte outside printable ASCII.
    for (int i = 0; i < blocktypeCount; ++i) {
        if (Type(i) == reg2info) continue;
        const TBlockDescription d = BlockTypeDescription(Type(i));
        for (const std::string_view part : {d.part1, d.part2})
            for (const char c : part)
                EXPECT_TRUE(c >= 32 && c < 127) << BlockTypeName(Type(i));
    }
}

TEST(BlockTypeCatalogue, OrdinalsRoundTripThroughNames) {
    std::set<std::string_view> names;
    for (int i = 0; i < blocktypeCount; ++i) {
        const std::string_view name = BlockTypeName(Type(i));
        ASSERT_FALSE(name.empty()) << i;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(BlockTypeFromName(name), std::optional<blocktypes>(Type(i))) << name;
    }
    EXPECT_EQ(BlockTypeName(programblock), "programblock");
    EXPECT_EQ(BlockTypeName(szxtimexCLDregsinfo), "szxtimexCLDregsinfo");
    EXPECT_EQ(BlockTypeName(rampage41block), "rampage41block");
    EXPECT_EQ(BlockTypeFromName("wtileblock"), std::optional<blocktypes>(wtileblock));
}

TEST(BlockTypeCatalogue, UnknownNamesAndOrdinalsGiveNothing) {
    EXPECT_EQ(BlockTypeFromName(""), std::nullopt);
    EXPECT_EQ(BlockTypeFromName("ProgramBlock"), std::nullopt);
    EXPECT_EQ(BlockTypeFromName("rampage64block"), std::nullopt);
    EXPECT_TRUE(BlockTypeName(Type(blocktypeCount)).empty());
    EXPECT_TRUE(BlockTypeName(Type(0xFFFF)).empty());
    EXPECT_FALSE(BlockTypeDescription(Type(blocktypeCount)).present);
    EXPECT_FALSE(BlockTypeDescription(Type(0xFFFF)).present);
}

// The block store builds descriptions from these texts and joins the parts with byte 0 and
// parameters with byte 1, so every text must be a sound format without those bytes.
TEST(BlockTypeCatalogue, EveryDescriptionIsAWellFormedFormat) {
    int described = 0;
    for (int i = 0; i < blocktypeCount; ++i) {
        const TBlockDescription d = BlockTypeDescription(Type(i));
        if (!d.present) continue;
        ++described;
        EXPECT_FALSE(d.part1.empty()) << BlockTypeName(Type(i));
        for (const std::string_view part : {d.part1, d.part2}) {
            EXPECT_TRUE(DescriptionConversions(part).has_value()) << BlockTypeName(Type(i)) << ": " << part;
            EXPECT_EQ(part.find('\0'), std::string_view::npos) << BlockTypeName(Type(i));
            EXPECT_EQ(part.find('\1'), std::string_view::npos) << BlockTypeName(Type(i));
        }
    }
    EXPECT_EQ(described, blocktypeCount - 19);
}

TEST(BlockTypeCatalogue, DescriptionArgumentsFollowTheConversions) {
    const auto conversions = [](blocktypes type) {
        const TBlockDescription d = BlockTypeDescription(type);
        return *DescriptionConversions(d.part1) + *DescriptionConversions(d.part2);
    };
    EXPECT_EQ(conversions(tapeprogramlineheader), "sddd");
    EXPECT_EQ(conversions(reg2info), "xxxxx");
    EXPECT_EQ(conversions(tzxpokeblock), "dsss");
    EXPECT_EQ(conversions(rampage63block), "");
    EXPECT_EQ(conversions(ayregsinfo), std::string(16, 'x'));
}

struct ConversionCase {
    std::string_view format;
    std::optional<std::string> conversions;
};

TEST(DescriptionConversions, AcceptsOnlyDecimalStringAndHexWithWidths) {
    const ConversionCase cases[] = {
        {"", ""},
        {"no conversions", ""},
        {"%s", "s"},
        {"PROGR \"%s\" LINE %d", "sd"},
        {"%4.4d %2.2x %1x %2x %10s", "dxxxs"},
        {"%", std::nullopt},
        {"50%", std::nullopt},
        {"%%", std::nullopt},
        {"%f", std::nullopt},
        {"%-5d", std::nullopt},
        {"%4.", std::nullopt},
        {"%.d", std::nullopt},
        {"%4.4", std::nullopt},
        {"%S", std::nullopt},
    };
    for (const ConversionCase& c : cases) EXPECT_EQ(DescriptionConversions(c.format), c.conversions) << c.format;
}

TEST(BlockArray, MembershipWalksTheSet) {
    const TBlockArray headers = {tapeprogramheader, mdrprogramheader, dskprogramheader};
    EXPECT_TRUE(InBlockArray(headers, mdrprogramheader));
    EXPECT_TRUE(InBlockArray(headers, dskprogramheader));
    EXPECT_FALSE(InBlockArray(headers, trdprogramheader));
    EXPECT_FALSE(InBlockArray({}, noblock));
}

}  // namespace
}  // namespace qw
