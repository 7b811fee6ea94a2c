#include "vocabulary/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qw {
namespace {

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) s.push_back(' ');
        const unsigned b = byteAt(bytes, i);
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

bool fitsInteger(extended v) { return v >= -65535 && v <= 65535 && v == std::floor(v); }

// ---------------------------------------------------------------------------------------
// Encoding

struct EncodeCase {
    extended value;
    const char* bytes;  // hex, "" for no 5-byte form
};

TEST(EncodeSpectrumNumber, GivesTheDocumentedBytes) {
    const extended inf = std::numeric_limits<extended>::infinity();
    const std::vector<EncodeCase> cases = {
        {0, "00 00 00 00 00"},
        {-0.0L, "00 00 00 00 00"},
        {1, "00 00 01 00 00"},
        {-1, "00 FF FF FF 00"},
        {65535, "00 00 FF FF 00"},
        {-65535, "00 FF 01 00 00"},
        {65536, "91 00 00 00 00"},
        {-65536, "91 80 00 00 00"},
        {0.5L, "80 00 00 00 00"},
        {-0.5L, "80 80 00 00 00"},
        {0.1L, "7D 4C CC CC CD"},
        {1.5L, "81 40 00 00 00"},
        {100000.5L, "91 43 50 40 00"},
        // Largest and smallest magnitudes with a form.
        {std::ldexp(1.0L, 127) - std::ldexp(1.0L, 95), "FF 7F FF FF FF"},
        {std::ldexp(1.0L, -128), "01 00 00 00 00"},
        // The 31-bit fraction rounds half up.
        {1 + std::ldexp(1.0L, -32), "81 00 00 00 01"},
        {1 + std::ldexp(1.0L, -33), "81 00 00 00 00"},
        // Out of range, not finite.
        {1e39L, ""},
        {1e-40L, ""},
        {std::ldexp(1.0L, 127), ""},
        {inf, ""},
        {-inf, ""},
        {std::numeric_limits<extended>::quiet_NaN(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(EncodeSpectrumNumber(c.value)), c.bytes) << static_cast<double>(c.value);
}

TEST(EncodeSpectrumNumber, FractionRoundingUpCarriesIntoTheExponent) {
    // Just below 2: the 31-bit fraction rounds up to 2^31, which must give 2.0, not 1.0.
    const extended nearTwo = 2 - std::ldexp(1.0L, -32);
    EXPECT_EQ(hex(EncodeSpectrumNumber(nearTwo)), "82 00 00 00 00");
    EXPECT_EQ(hex(EncodeSpectrumNumber(-nearTwo)), "82 80 00 00 00");
    int kind = 0;
    EXPECT_EQ(DecodeSpectrumNumber(EncodeSpectrumNumber(nearTwo), kind), 2.0L);

    // Just below the smallest form: rounds up to 2^-128, which has a form.
    EXPECT_EQ(hex(EncodeSpectrumNumber(std::ldexp(1.0L - std::ldexp(1.0L, -33), -128))), "01 00 00 00 00");
    // Just below 2^127: rounding up leaves the exponent range.
    EXPECT_EQ(EncodeSpectrumNumber(std::ldexp(1.0L, 127) - std::ldexp(1.0L, 94)), "");
}

TEST(EncodeSpectrumNumber, ValuesBelowTheSmallestExponentHaveNoForm) {
    // An exponent byte of 0 would be read back as the integer form (here: integer 0 or a
    // garbage integer), so binary exponent -129 is out of range like anything smaller.
    EXPECT_EQ(EncodeSpectrumNumber(std::ldexp(1.0L, -129)), "");
    EXPECT_EQ(EncodeSpectrumNumber(std::ldexp(1.5L, -129)), "");
    EXPECT_EQ(EncodeSpectrumNumber(-std::ldexp(1.75L, -129)), "");
    EXPECT_EQ(EncodeSpectrumNumber(std::ldexp(1.0L - std::ldexp(1.0L, -30), -128)), "");
}

// ---------------------------------------------------------------------------------------
// Decoding

struct DecodeCase {
    bytestring bytes;
    int kind;
    extended value;
};

TEST(DecodeSpectrumNumber, ReadsBothFormsAndShortInput) {
    const std::vector<DecodeCase> cases = {
        {bytesOf({0x00, 0x00, 0x00, 0x00, 0x00}), nk_integer, 0},
        {bytesOf({0x00, 0x00, 0x01, 0x00, 0x00}), nk_integer, 1},
        {bytesOf({0x00, 0xFF, 0xFF, 0xFF, 0x00}), nk_integer, -1},
        {bytesOf({0x00, 0xFF, 0x01, 0x00, 0x00}), nk_integer, -65535},
        {bytesOf({0x00, 0x00, 0xFF, 0xFF, 0x00}), nk_integer, 65535},
        {bytesOf({0x00, 0x01, 0x05, 0x00, 0x00}), nk_integer, 0},  // odd sign byte
        {bytesOf({0x91, 0x00, 0x00, 0x00, 0x00}), nk_floating, 65536},
        {bytesOf({0x80, 0x80, 0x00, 0x00, 0x00}), nk_floating, -0.5L},
        {bytesOf({0x7D, 0x4C, 0xCC, 0xCC, 0xCD}), nk_floating, std::ldexp(extended(0xCCCCCCCDu), -35)},
        {bytesOf({0xFF, 0x7F, 0xFF, 0xFF, 0xFF}), nk_floating,
         std::ldexp(1.0L, 127) - std::ldexp(1.0L, 95)},
        // b0 = 0 with b4 != 0 is the floating form with exponent 0.
        {bytesOf({0x00, 0x00, 0x00, 0x00, 0x01}), nk_floating, std::ldexp(extended(0x80000001u), -160)},
        // Extra bytes are ignored.
        {bytesOf({0x00, 0x00, 0x07, 0x00, 0x00, 0x99}), nk_integer, 7},
        {bytesOf({0x00, 0x00, 0x07, 0x00}), nk_unreadable, 0},
        {"", nk_unreadable, 0},
    };
    for (const auto& c : cases) {
        int kind = -1;
        EXPECT_EQ(DecodeSpectrumNumber(c.bytes, kind), c.value) << hex(c.bytes);
        EXPECT_EQ(kind, c.kind) << hex(c.bytes);
    }
}

TEST(DecodeSpectrumNumber, StreamVariantAdvancesAndStopsAtShortRest) {
    const bytestring data = bytesOf({0x00, 0x00, 0x05, 0x00, 0x00, 0x80, 0x80, 0x00, 0x00, 0x00, 0x12, 0x34});
    std::size_t offset = 0;
    int kind = -1;
    EXPECT_EQ(DecodeSpectrumNumber(data, offset, kind), 5);
    EXPECT_EQ(kind, nk_integer);
    EXPECT_EQ(offset, 5u);
    EXPECT_EQ(DecodeSpectrumNumber(data, offset, kind), -0.5L);
    EXPECT_EQ(kind, nk_floating);
    EXPECT_EQ(offset, 10u);
    EXPECT_EQ(DecodeSpectrumNumber(data, offset, kind), 0);
    EXPECT_EQ(kind, nk_unreadable);
    EXPECT_EQ(offset, 10u);

    offset = 99;  // beyond the end
    EXPECT_EQ(DecodeSpectrumNumber(data, offset, kind), 0);
    EXPECT_EQ(kind, nk_unreadable);
    EXPECT_EQ(offset, 99u);
}

TEST(DecodeSpectrumNumber, FrontVariantRemovesWhatItRead) {
    bytestring data = bytesOf({0x00, 0xFF, 0xFE, 0xFF, 0x00, 0x41, 0x42});
    int kind = -1;
    EXPECT_EQ(DecodeSpectrumNumberFront(data, kind), -2);
    EXPECT_EQ(kind, nk_integer);
    EXPECT_EQ(data, "AB");
    EXPECT_EQ(DecodeSpectrumNumberFront(data, kind), 0);
    EXPECT_EQ(kind, nk_unreadable);
    EXPECT_EQ(data, "");
}

// ---------------------------------------------------------------------------------------
// Round trips

TEST(SpectrumNumberRoundTrip, ValuesComeBackWithinTheMantissaPrecision) {
    const std::vector<extended> values = {
        0,     1,      -1,        42,         -32768,   65535,         -65535,       65536,
        0.1L,  -0.1L,  1.0L / 3,  3.14159265358979L,    1e10L,         -1.5e-7L,     123456789.123L,
        1e38L, -1e38L, 3e-39L,    0.0001L,    99999.99L, 2.718281828459045L, -65535.5L,
    };
    for (extended v : values) {
        const bytestring bytes = EncodeSpectrumNumber(v);
        ASSERT_EQ(bytes.size(), 5u) << static_cast<double>(v);
        int kind = 0;
        const extended back = DecodeSpectrumNumber(bytes, kind);
        EXPECT_EQ(kind, fitsInteger(v) ? nk_integer : nk_floating) << static_cast<double>(v);
        // Half an ulp of the 32-bit mantissa.
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * std::ldexp(1.0L, -32)) << static_cast<double>(v);
        EXPECT_EQ(EncodeSpectrumNumber(back), bytes) << static_cast<double>(v);
    }
}

TEST(SpectrumNumberRoundTrip, EveryExponentAndSignReEncodesToTheSameBytes) {
    const std::uint32_t mantissas[] = {0x00000000, 0x00000001, 0x4CCCCCCD, 0x7FFFFFFF, 0x2AAAAAAA};
    int checked = 0;
    for (unsigned e = 1; e <= 255; ++e)
        for (unsigned sign : {0u, 0x80u})
            for (std::uint32_t m : mantissas) {
                const bytestring bytes = bytesOf({e, ((m >> 24) & 0x7F) | sign, (m >> 16) & 0xFF, (m >> 8) & 0xFF, m & 0xFF});
                int kind = 0;
                const extended v = DecodeSpectrumNumber(bytes, kind);
                ASSERT_EQ(kind, nk_floating);
                if (std::fabs(v) < 65536 && v == std::floor(v)) continue;  // written as integer form
                EXPECT_EQ(hex(EncodeSpectrumNumber(v)), hex(bytes));
                ++checked;
            }
    EXPECT_GT(checked, 2400);
}

// ---------------------------------------------------------------------------------------
// Number texts

struct ReadCase {
    const char* line;
    std::size_t position;
    const char* consumed;
    std::size_t nextPosition;
    bool valid;
    extended value;
};

TEST(ReadNumberText, FollowsTheNumberTextRules) {
    const std::vector<ReadCase> cases = {
        {"1.5E+3", 1, "1.5E+3", 7, true, 1500},
        {"1.5e-3:", 1, "1.5e-3", 7, true, 0.0015L},
        {"1.5E", 1, "1.5E", 5, false, 0},
        {"1E+", 1, "1E+", 4, false, 0},
        {"1E+X", 1, "1E+", 4, false, 0},
        {"1..2", 1, "1.", 3, true, 1},
        {"1..2", 3, ".2", 5, true, 0.2L},
        {"x=3.25:", 3, "3.25", 7, true, 3.25L},
        {"12abc", 1, "12", 3, true, 12},
        {"1e5e3", 1, "1e5", 4, true, 100000},
        {"1E5.3", 1, "1E5", 4, true, 100000},
        {".5", 1, ".5", 3, true, 0.5L},
        {"5.", 1, "5.", 3, true, 5},
        {".", 1, ".", 2, false, 0},
        {"007", 1, "007", 4, true, 7},
        {"0.1", 1, "0.1", 4, true, 0.1L},
        {"1e39", 1, "1e39", 5, true, 1e39L},        // valid text; the encoder says it has no form
        {"1E99999", 1, "1E99999", 8, false, 0},     // does not convert
        {"12-3", 1, "12", 3, true, 12},             // "-" only belongs to the text right after E
        {"12", 3, "", 3, false, 0},                 // at the end: nothing to read
        {"12", 9, "", 9, false, 0},                 // beyond the end
    };
    for (const auto& c : cases) {
        std::size_t position = c.position;
        bytestring output = "AB";
        extended value = -1;
        EXPECT_EQ(ReadNumberText(c.line, position, output, value), c.valid) << c.line << " @" << c.position;
        EXPECT_EQ(output, std::string("AB") + c.consumed) << c.line << " @" << c.position;
        EXPECT_EQ(position, c.nextPosition) << c.line << " @" << c.position;
        EXPECT_EQ(value, c.value) << c.line << " @" << c.position;
    }
}

struct BinaryCase {
    const char* line;
    std::size_t position;
    const char* output;
    std::size_t nextPosition;
    bool valid;
    extended value;
};

TEST(ReadBinaryNumber, ConsumesTheDigitRunAndChecksIt) {
    const std::vector<BinaryCase> cases = {
        {"\xC4" "1012", 1, "\xC4" "1012", 6, false, 0},
        {"\xC4" "101", 1, "\xC4" "101", 5, true, 5},
        {"101:", 1, "\xC4" "101", 4, true, 5},  // position on the first digit
        {"\xC4" "0", 1, "\xC4" "0", 3, true, 0},
        {"\xC4" "1111111111111111", 1, "\xC4" "1111111111111111", 18, true, 65535},
        {"\xC4" "10000000000000000", 1, "\xC4" "10000000000000000", 19, false, 0},
        {"\xC4" "11 0", 1, "\xC4" "11", 4, true, 3},
        {"\xC4" ":", 1, "\xC4", 2, false, 0},
        {"\xC4", 1, "\xC4", 2, false, 0},
        {"A=\xC4" "110", 3, "\xC4" "110", 7, true, 6},
    };
    for (const auto& c : cases) {
        std::size_t position = c.position;
        bytestring output;
        extended value = -1;
        EXPECT_EQ(ReadBinaryNumber(c.line, position, output, value), c.valid) << hex(c.line);
        EXPECT_EQ(output, c.output) << hex(c.line);
        EXPECT_EQ(position, c.nextPosition) << hex(c.line);
        EXPECT_EQ(value, c.value) << hex(c.line);
    }
}

// ---------------------------------------------------------------------------------------
// Writing values

struct WriteCase {
    extended value;
    const char* text;
};

TEST(WriteNumberText, WritesIntegersPlainAndFloatsWithTenDigits) {
    const std::vector<WriteCase> cases = {
        {0, "0"},
        {7, "7"},
        {-65535, "-65535"},
        {65535, "65535"},
        {65536, "65536"},
        {-65536, "-65536"},
        {0.1L, "0.1"},
        {-0.5L, "-0.5"},
        // The stored value is written, so the 32-bit mantissa shows in the tenth digit.
        {1.0L / 3, "0.3333333334"},            // stored 0.33333333337213...
        {2.0L / 3, "0.6666666667"},
        {3.14159265358979L, "3.141592653"},    // stored 3.14159265346825...
        {123456789.123L, "123456789.1"},
        {1234567890, "1234567890"},
        {123456.5L, "123456.5"},
        {1e10L, "1E10"},
        {1e20L, "1E20"},
        {-1.5e-7L, "-1.5E-7"},
        {0.0001L, "0.0001"},
        {0.00012345L, "0.00012345"},
        {0.00001L, "1E-5"},
        {9.9999999999L, "10"},                         // stored as exactly 10
        {9.9999999996e-6L, "1E-5"},                    // 9.9999999996214e-6: rounding carries into the exponent
        {1.0L + 1.0L / 1024, "1.000976563"},           // exact tie at the 11th digit rounds up
        {std::ldexp(1.0L, 127) - std::ldexp(1.0L, 95), "1.701411834E38"},
        {std::ldexp(1.0L, -128), "2.938735877E-39"},
    };
    for (const auto& c : cases) {
        const bytestring bytes = EncodeSpectrumNumber(c.value);
        ASSERT_EQ(bytes.size(), 5u) << c.text;
        EXPECT_EQ(WriteNumberText(bytes), c.text) << static_cast<double>(c.value);
    }
}

TEST(WriteNumberText, OddIntegerSignAndShortInput) {
    EXPECT_EQ(WriteNumberText(bytesOf({0x00, 0x01, 0x05, 0x00, 0x00})), "0");
    EXPECT_EQ(WriteNumberText(bytesOf({0x00, 0x00, 0x05, 0x00})), "");
    EXPECT_EQ(WriteNumberText(""), "");
}

TEST(NumberTexts, KeepThePointUnderALocaleWithDecimalComma) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"};
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    for (const char* name : names)
        if ((chosen = std::setlocale(LC_ALL, name)) != nullptr) break;
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma installed";
    const std::string point = std::localeconv()->decimal_point;

    const std::string written = WriteNumberText(EncodeSpectrumNumber(0.25L));
    std::size_t position = 1;
    bytestring output;
    extended value = 0;
    const bool valid = ReadNumberText("2.75", position, output, value);
    std::setlocale(LC_ALL, previous.c_str());

    ASSERT_EQ(point, ",");
    EXPECT_EQ(written, "0.25");
    EXPECT_TRUE(valid);
    EXPECT_EQ(value, 2.75L);
}

// ---------------------------------------------------------------------------------------
// Agreement

struct AgreeCase {
    extended stored;
    extended text;
    bool agree;
};

TEST(NumbersAgree, ComparesIntegersExactlyAndFloatsByMantissa) {
    const extended nan = std::numeric_limits<extended>::quiet_NaN();
    const std::vector<AgreeCase> cases = {
        {0.1L, 0.1L, true},
        {2, 1, false},
        {2, 2, true},
        {0, 0, true},
        {-7, -7, true},
        {65536, 65536, true},
        {0.1L, 0.1000005L, true},   // mantissa 1.6 vs 1.600008
        {0.1L, 0.10001L, false},    // mantissa 1.6 vs 1.60016
        {0.1L, -0.1L, false},
        {0.1L, 0.2L, false},        // other binary exponent
        {1e20L, 1.000001e20L, true},
        {0.5L, 0, false},
        {0.5L, nan, false},
    };
    for (const auto& c : cases) {
        const bytestring bytes = EncodeSpectrumNumber(c.stored);
        ASSERT_EQ(bytes.size(), 5u);
        EXPECT_EQ(NumbersAgree(bytes, c.text), c.agree)
            << static_cast<double>(c.stored) << " vs " << static_cast<double>(c.text);
    }
    EXPECT_TRUE(NumbersAgree(bytesOf({0x7D, 0x4C, 0xCC, 0xCC, 0xCD}), 0.1L));
    EXPECT_FALSE(NumbersAgree(bytesOf({0x7D, 0x4C, 0xCC, 0xCC}), 0.1L));
}

// ---------------------------------------------------------------------------------------
// Conversions of whole texts

struct TextCase {
    const char* text;
    bool allowMinus;
    bool result;
    const char* bytes;
    const char* rest;
};

TEST(TextToSpectrumNumber, ConvertsTheFrontOfTheText) {
    const std::vector<TextCase> cases = {
        {"12", false, true, "00 00 0C 00 00", ""},
        {"-0.5,3", true, true, "80 80 00 00 00", ",3"},
        {"-0.5", false, false, "", "-0.5"},
        {"-0", true, true, "00 00 00 00 00", ""},
        {"1e39 rest", false, true, "", " rest"},  // valid text without a 5-byte form
        {"1.5E", false, false, "", ""},
        {"abc", true, false, "", "abc"},
        {"-", true, false, "", ""},
        {"", true, false, "", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        bytestring bytes = "junk";
        EXPECT_EQ(TextToSpectrumNumber(text, c.allowMinus, bytes), c.result) << c.text;
        EXPECT_EQ(hex(bytes), c.bytes) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

struct CodeCase {
    const char* text;
    const char* item;
    const char* message;
};

TEST(NumberCodeFromText, GivesTheItemOrTheMessageToShow) {
    const std::vector<CodeCase> cases = {
        {"  -0.5  ", "0E 80 80 00 00 00", ""},
        {"+1", "0E 00 00 01 00 00", ""},
        {"\t65536", "0E 91 00 00 00 00", ""},
        {"0.1", "0E 7D 4C CC CC CD", ""},
        {"1e39", "", kNumberNotConvertedMessage},
        {"1e-40", "", kNumberNotConvertedMessage},
        {"", "", kIllegalNumberMessage},
        {"   ", "", kIllegalNumberMessage},
        {"abc", "", kIllegalNumberMessage},
        {"1.5.2", "", kIllegalNumberMessage},
        {"1,5", "", kIllegalNumberMessage},
        {"- 5", "", kIllegalNumberMessage},
        {"--5", "", kIllegalNumberMessage},
        {"1.5E", "", kIllegalNumberMessage},
        {"1E99999", "", kIllegalNumberMessage},
    };
    for (const auto& c : cases) {
        bytestring item = "junk";
        std::string message = "junk";
        EXPECT_EQ(NumberCodeFromText(c.text, item, message), *c.message == 0) << c.text;
        EXPECT_EQ(hex(item), c.item) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
    EXPECT_STREQ(kIllegalNumberMessage, "Illegal number!");
    EXPECT_STREQ(kNumberNotConvertedMessage, "Number could not be converted into ZX-Spectrum format!");
}

}  // namespace
}  // namespace qw
