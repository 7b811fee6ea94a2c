// The Sinclair keyboard table: one row of cases per mode and shift state.
#include "editor/sinclairkeys.h"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

struct KeyCase {
    TSinclairMode mode;
    TSinclairShift shift;
    char key;
    bytestring cell;
};

bytestring act(unsigned action) { return bytesOf({0, action}); }

TEST(SinclairKeyTable, Cells) {
    const std::vector<KeyCase> cases = {
        // L
        {sm_letters, ss_none, 'A', "a"}, {sm_letters, ss_none, 'z', "z"}, {sm_letters, ss_none, '7', "7"},
        {sm_letters, ss_caps, 'q', "Q"}, {sm_letters, ss_caps, '0', act(2)}, {sm_letters, ss_caps, '1', ""},
        {sm_letters, ss_caps, '2', act(3)}, {sm_letters, ss_caps, '3', bytesOf({20, 0})},
        {sm_letters, ss_caps, '4', bytesOf({20, 1})}, {sm_letters, ss_caps, '5', act(4)},
        {sm_letters, ss_caps, '6', act(5)}, {sm_letters, ss_caps, '7', act(6)}, {sm_letters, ss_caps, '8', act(7)},
        {sm_letters, ss_caps, '9', act(1)},
        {sm_letters, ss_symbol, 'A', bytesOf({0xE2})}, {sm_letters, ss_symbol, 'P', "\""},
        {sm_letters, ss_symbol, 'X', bytesOf({0x60})}, {sm_letters, ss_symbol, 'Z', ":"},
        {sm_letters, ss_symbol, '0', "_"}, {sm_letters, ss_symbol, '2', "@"}, {sm_letters, ss_symbol, '9', ")"},
        // K
        {sm_keyword, ss_none, 'A', bytesOf({0xE6})}, {sm_keyword, ss_none, 'P', bytesOf({0xF5})},
        {sm_keyword, ss_none, 'Z', bytesOf({0xFF})}, {sm_keyword, ss_caps, 'G', bytesOf({0xEC})},
        {sm_keyword, ss_none, '5', "5"}, {sm_keyword, ss_caps, '5', act(4)},
        {sm_keyword, ss_symbol, 'W', bytesOf({0xC9})}, {sm_keyword, ss_symbol, '3', "#"},
        // E
        {sm_extended, ss_none, 'A', bytesOf({0xE3})}, {sm_extended, ss_none, 'Z', bytesOf({0xB8})},
        {sm_extended, ss_none, '0', bytesOf({17, 0})}, {sm_extended, ss_none, '7', bytesOf({17, 7})},
        {sm_extended, ss_none, '8', bytesOf({19, 0})}, {sm_extended, ss_none, '9', bytesOf({19, 1})},
        {sm_extended, ss_caps, 'A', "~"}, {sm_extended, ss_caps, 'P', bytesOf({0x7F})},
        {sm_extended, ss_symbol, 'Y', "["}, {sm_extended, ss_caps, '2', bytesOf({16, 2})},
        {sm_extended, ss_caps, '8', bytesOf({18, 0})}, {sm_extended, ss_caps, '9', bytesOf({18, 1})},
        {sm_extended, ss_symbol, '0', bytesOf({0xD0})}, {sm_extended, ss_symbol, '9', bytesOf({0xCF})},
        // G
        {sm_graphics, ss_none, 'A', bytesOf({0x90})}, {sm_graphics, ss_symbol, 'Z', bytesOf({0xA9})},
        {sm_graphics, ss_none, '0', act(2)}, {sm_graphics, ss_none, '1', bytesOf({0x81})},
        {sm_graphics, ss_none, '8', bytesOf({0x80})}, {sm_graphics, ss_none, '9', act(0)},
        {sm_graphics, ss_caps, '1', bytesOf({0x8E})}, {sm_graphics, ss_symbol, '8', bytesOf({0x8F})},
        // Not keys of the table
        {sm_letters, ss_none, ' ', ""}, {sm_letters, ss_none, ':', ""},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(bytestring(SinclairKeyCell(c.mode, c.shift, c.key)), c.cell)
            << "mode " << int(c.mode) << " shift " << int(c.shift) << " key " << c.key;
}

TEST(SinclairKeyTable, EveryLetterGivesOneByte) {
    for (int mode = 0; mode < 4; ++mode)
        for (int shift = 0; shift < 3; ++shift)
            for (char key = 'A'; key <= 'Z'; ++key)
                EXPECT_EQ(SinclairKeyCell(static_cast<TSinclairMode>(mode), static_cast<TSinclairShift>(shift), key).size(), 1u)
                    << mode << shift << key;
}

TEST(SinclairKey, ReadsTextActionsAndNothing) {
    const TSinclairKey paper = SinclairKey(sm_extended, ss_none, '3');
    EXPECT_EQ(paper.kind, sk_text);
    EXPECT_EQ(paper.text, bytesOf({17, 3}));  // a text that begins with a code is still text
    const TSinclairKey left = SinclairKey(sm_letters, ss_caps, '5');
    EXPECT_EQ(left.kind, sk_action);
    EXPECT_EQ(left.action, sa_left);
    EXPECT_EQ(SinclairKey(sm_letters, ss_caps, '1').kind, sk_nothing);
    EXPECT_EQ(SinclairKey(static_cast<TSinclairMode>(4), ss_none, 'A').kind, sk_nothing);
}

}  // namespace
}  // namespace qw
