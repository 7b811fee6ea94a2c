// Spectrum numbers: conversions between the 5-byte form and extended values, number texts
// of program lines, and value texts for listings.
//
// Text conversions go through std::from_chars / std::to_chars, which never consult the
// locale, so "." stays the decimal point everywhere.

#include "vocabulary/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace qw {

namespace {

constexpr unsigned char kBinToken = 196;

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Integer-form candidate: integral and -65535 <= v <= 65535.
bool fitsIntegerForm(extended v) { return v >= -65535.0L && v < 65536.0L && v == std::floor(v); }

// The significant decimal digits of |value| rounded half up to at most `precision` digits,
// trailing zeros dropped, and the decimal exponent of the first digit.
// `value` must be finite and non-zero and exactly representable as a double (every
// 5-byte value is: at most 32 significant bits, exponents -160..95).
void roundedDigits(double value, int precision, std::string& digits, int& exponent) {
    // 125 digits after the point hold the exact decimal expansion of every 5-byte value
    // (m * 2^-159 with m < 2^32 has at most 122 significant digits), so the rounding below
    // sees the true digits rather than an already rounded text.
    char buffer[160];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 125);
    const char* end = result.ptr;
    const char* e = buffer;
    while (e < end && *e != 'e') ++e;
    int exp10 = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exp10);

    std::string all;
    all.reserve(130);
    for (const char* p = buffer; p < e; ++p)
        if (isDigit(*p)) all.push_back(*p);

    digits.assign(all, 0, static_cast<std::size_t>(precision));
    if (all.size() > static_cast<std::size_t>(precision) && all[precision] >= '5') {
        int i = precision - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exp10;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    exponent = exp10;
}

}  // namespace

bytestring EncodeSpectrumNumber(extended value) {
    if (!std::isfinite(value)) return {};
    bytestring out;
    out.reserve(5);
    if (fitsIntegerForm(value)) {
        long n = static_cast<long>(value);
        const unsigned sign = n < 0 ? 255 : 0;
        if (n < 0) n += 65536;
        appendByte(out, 0);
        appendByte(out, sign);
        appendWordLE(out, static_cast<unsigned>(n));
        appendByte(out, 0);
        return out;
    }

    const unsigned signBit = value < 0 ? 0x80 : 0;
    int e2 = 0;
    const extended fraction = std::frexp(std::fabs(value), &e2);  // |v| = fraction * 2^e2, fraction in [0.5, 1)
    int x = e2 - 1;                                                // floor(log2 |v|), exactly
    // All bits of the normalised mantissa, leading 1 at bit 63 (exact for a 64-bit mantissa).
    const std::uint64_t bits = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    // The 31 bits after the leading 1, rounded half up.
    std::uint64_t c = ((bits - (std::uint64_t{1} << 63)) + (std::uint64_t{1} << 31)) >> 32;
    if (c == (std::uint64_t{1} << 31)) {
        // The fraction rounded up to 2.0: carry into the exponent, fraction 0.
        c = 0;
        ++x;
    }
    // Exponent byte x + 129 must lie in 1..255: 0 would read back as the integer form.
    if (x < -128 || x > 126) return {};
    appendByte(out, static_cast<unsigned>(x + 129));
    appendByte(out, ((c >> 24) & 0x7F) | signBit);
    appendByte(out, (c >> 16) & 0xFF);
    appendByte(out, (c >> 8) & 0xFF);
    appendByte(out, c & 0xFF);
    return out;
}

extended DecodeSpectrumNumber(std::string_view bytes, int& kind) {
    if (bytes.size() < 5) {
        kind = nk_unreadable;
        return 0;
    }
    const unsigned b0 = byteAt(bytes, 0), b1 = byteAt(bytes, 1), b4 = byteAt(bytes, 4);
    if (b0 == 0 && b4 == 0) {
        kind = nk_integer;
        const extended n = getWordLE(bytes, 2);
        if (b1 == 0) return n;
        if (b1 == 255) return n - 65536;
        return 0;
    }
    kind = nk_floating;
    const std::uint32_t m = (static_cast<std::uint32_t>(b1 | 0x80) << 24) |
                            (static_cast<std::uint32_t>(byteAt(bytes, 2)) << 16) |
                            (static_cast<std::uint32_t>(byteAt(bytes, 3)) << 8) | b4;
    const extended v = std::ldexp(static_cast<extended>(m), static_cast<int>(b0) - 128 - 32);
    return (b1 & 0x80) ? -v : v;
}

extended DecodeSpectrumNumber(std::string_view data, std::size_t& offset, int& kind) {
    if (offset > data.size() || data.size() - offset < 5) {
        kind = nk_unreadable;
        return 0;
    }
    const extended v = DecodeSpectrumNumber(data.substr(offset, 5), kind);
    offset += 5;
    return v;
}

extended DecodeSpectrumNumberFront(bytestring& bytes, int& kind) {
    const extended v = DecodeSpectrumNumber(std::string_view(bytes), kind);
    bytes.erase(0, 5);
    return v;
}

bool ReadNumberText(std::string_view line, std::size_t& position, bytestring& output, extended& value) {
    value = 0;
    if (position < 1) position = 1;
    const std::size_t start = std::min(position - 1, line.size());  // 0-based
    std::size_t i = start;
    bool pointAllowed = true, exponentAllowed = true;
    while (i < line.size()) {
        const char ch = line[i];
        if (isDigit(ch)) {
            ++i;
        } else if (ch == '.' && pointAllowed) {
            pointAllowed = false;
            ++i;
        } else if ((ch == 'E' || ch == 'e') && exponentAllowed) {
            exponentAllowed = false;
            pointAllowed = false;
            ++i;
            if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
        } else {
            break;
        }
    }
    const std::string_view text = line.substr(start, i - start);
    output.append(text);
    if (i > start) position = i + 1;

    // The whole run must convert: "1.5E", "1E+" and "." leave characters over or fail.
    if (text.empty()) return false;
    extended v = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ReadBinaryNumber(std::string_view line, std::size_t& position, bytestring& output, extended& value) {
    value = 0;
    if (position < 1) position = 1;
    std::size_t i = std::min(position - 1, line.size());  // 0-based
    if (i < line.size() && static_cast<unsigned char>(line[i]) == kBinToken) ++i;
    appendByte(output, kBinToken);
    const std::size_t start = i;
    bool valid = true;
    unsigned n = 0;
    while (i < line.size() && isDigit(line[i])) {
        const unsigned digit = static_cast<unsigned>(line[i] - '0');
        if (digit > 1) valid = false;
        if (valid) {
            n = n * 2 + digit;
            if (n >= 65536) valid = false;
        }
        ++i;
    }
    output.append(line.substr(start, i - start));
    position = i + 1;
    if (i == start) valid = false;
    if (valid) value = n;
    return valid;
}

std::string WriteNumberText(std::string_view bytes) {
    int kind = nk_unreadable;
    const extended v = DecodeSpectrumNumber(bytes, kind);
    if (kind == nk_unreadable) return {};
    char buffer[24];
    if (kind == nk_integer) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long>(v));
        return std::string(buffer, result.ptr);
    }

    constexpr int kPrecision = 10;
    std::string digits;
    int exponent = 0;
    roundedDigits(static_cast<double>(v), kPrecision, digits, exponent);
    const int n = static_cast<int>(digits.size());

    std::string text;
    text.reserve(24);
    if (v < 0) text.push_back('-');
    if (exponent >= -4 && exponent < kPrecision) {
        if (exponent >= 0) {
            if (n <= exponent + 1) {
                text += digits;
                text.append(static_cast<std::size_t>(exponent + 1 - n), '0');
            } else {
                text.append(digits, 0, static_cast<std::size_t>(exponent + 1));
                text.push_back('.');
                text.append(digits, static_cast<std::size_t>(exponent + 1));
            }
        } else {
            text += "0.";
            text.append(static_cast<std::size_t>(-exponent - 1), '0');
            text += digits;
        }
    } else {
        text.push_back(digits[0]);
        if (n > 1) {
            text.push_back('.');
            text.append(digits, 1);
        }
        text.push_back('E');
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, exponent);
        text.append(buffer, result.ptr);
    }
    return text;
}

bool NumbersAgree(std::string_view bytes, extended textValue) {
    int kind = nk_unreadable;
    const extended stored = DecodeSpectrumNumber(bytes, kind);
    if (kind == nk_integer) return stored == textValue;
    if (kind != nk_floating) return false;
    if (stored == 0 || textValue == 0 || !std::isfinite(textValue)) return false;
    if (std::signbit(stored) != std::signbit(textValue)) return false;
    int storedExponent = 0, textExponent = 0;
    const extended storedMantissa = 2 * std::frexp(std::fabs(stored), &storedExponent);
    const extended textMantissa = 2 * std::frexp(std::fabs(textValue), &textExponent);
    if (storedExponent != textExponent) return false;
    return std::fabs(storedMantissa - textMantissa) <= 0.00001L;
}

bool TextToSpectrumNumber(std::string& text, bool allowLeadingMinus, bytestring& bytes) {
    bytes.clear();
    const bool negative = allowLeadingMinus && !text.empty() && text[0] == '-';
    std::size_t position = negative ? 2 : 1;
    bytestring consumed;
    extended value = 0;
    const bool valid = ReadNumberText(text, position, consumed, value);
    text.erase(0, position - 1);
    if (!valid) return false;
    bytes = EncodeSpectrumNumber(negative ? -value : value);
    return true;
}

bool NumberCodeFromText(std::string_view text, bytestring& item, std::string& message) {
    item.clear();
    message.clear();
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t position = 1;
    bytestring consumed;
    extended value = 0;
    if (!ReadNumberText(text, position, consumed, value) || position != text.size() + 1) {
        message = kIllegalNumberMessage;
        return false;
    }
    const bytestring bytes = EncodeSpectrumNumber(negative ? -value : value);
    if (bytes.size() != 5) {
        message = kNumberNotConvertedMessage;
        return false;
    }
    item.reserve(6);
    appendByte(item, kNumberMarker);
    item += bytes;
    return true;
}

}  // namespace qw
