#include "common/text.h"

#include <gtest/gtest.h>

TEST(Cp1252ToUtf8, MapsEveryRange) {
    EXPECT_EQ(qw::Cp1252ToUtf8("PROGR \"x\""), "PROGR \"x\"");
    EXPECT_EQ(qw::Cp1252ToUtf8("A\xB4"), "A\xC2\xB4");       // acute accent
    EXPECT_EQ(qw::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");     // euro sign
    EXPECT_EQ(qw::Cp1252ToUtf8("\x81"), "\xEF\xBF\xBD");     // undefined
    EXPECT_EQ(qw::Cp1252ToUtf8(std::string("\0\xFF", 2)), std::string("\0\xC3\xBF", 3));
}
