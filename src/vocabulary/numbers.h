// Spectrum numbers: the 5-byte form of BASIC programs and variables, number texts as they
// stand in program lines, and the agreement test between a stored value and its text.
// Text conversions always use "." as the decimal point, whatever the locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace qw {

// Intermediate values are held in extended precision.
using extended = long double;

// What the decoder found in 5 bytes.
enum TNumberKind : int {
    nk_unreadable = 0,  // fewer than 5 bytes
    nk_integer = 1,     // small-integer form (b0 = b4 = 0)
    nk_floating = 2,    // floating-point form
};

// The 5-byte form of a value, or an empty string when the value has none.
bytestring EncodeSpectrumNumber(extended value);

// Decodes the first 5 bytes of `bytes`; kind nk_unreadable and value 0 when fewer are given.
extended DecodeSpectrumNumber(std::string_view bytes, int& kind);

// Stream variant: decodes the 5 bytes at `offset` of `data` and advances the offset past them;
// kind nk_unreadable and value 0 (offset unchanged) when fewer than 5 bytes are left.
extended DecodeSpectrumNumber(std::string_view data, std::size_t& offset, int& kind);

// Takes the 5 bytes from the front of `bytes` and removes them (all that is left when fewer).
extended DecodeSpectrumNumberFront(bytestring& bytes, int& kind);

// Reads a number text from the 1-based `position` of `line`, appending every consumed
// character to `output` and advancing `position` past the run. Returns whether the text is
// a valid number; `value` gets its value (0 when invalid).
bool ReadNumberText(std::string_view line, std::size_t& position, bytestring& output, extended& value);

// Reads the digits after the BIN token at the 1-based `position`: appends the BIN token (196)
// and the run of digits to `output`, advances `position` past the digits. Valid when the run
// holds only 0 and 1, has at least one digit and its value stays below 65536.
// `position` may point at the BIN token itself or at the first character after it.
bool ReadBinaryNumber(std::string_view line, std::size_t& position, bytestring& output, extended& value);

// The text of a 5-byte value for listings: integers plainly, floating values with at most
// 10 significant digits; empty for fewer than 5 bytes.
std::string WriteNumberText(std::string_view bytes);

// Whether the stored 5-byte value says the same as the value read from the text before it.
bool NumbersAgree(std::string_view bytes, extended textValue);

// Reads a number text from the front of `text` (a leading "-" too when allowed), removes the
// consumed characters and gives the 5-byte form in `bytes` (empty when the value has none).
// False when the text is not a valid number.
bool TextToSpectrumNumber(std::string& text, bool allowLeadingMinus, bytestring& bytes);

// The marker byte in front of the 5-byte form of a number in program lines.
inline constexpr unsigned char kNumberMarker = 14;

// Messages of the "Insert number code" command.
inline constexpr const char* kIllegalNumberMessage = "Illegal number!";
inline constexpr const char* kNumberNotConvertedMessage =
    "Number could not be converted into ZX-Spectrum format!";

// The checks of the "Insert number code" command on the text the user typed: leading and
// trailing blanks and a "+" or "-" sign are allowed, the rest must be one valid number text.
// On success `item` gets the number item (the marker 14 and the 5-byte form) and `message` is
// empty; otherwise `item` is empty and `message` is the text to show.
bool NumberCodeFromText(std::string_view text, bytestring& item, std::string& message);

}  // namespace qw
