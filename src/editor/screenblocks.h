// A Spectrum screen file as lines of 8x8 block items, optionally rotated, and the pattern
// rotations it needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "common/userinterface.h"

namespace qw {

inline constexpr std::size_t screenFileSize = 6912;  // 6144 bitmap bytes + 768 attributes

inline constexpr const char* kScreenFormatMessage = "Screen file must be standard ZX-Spectrum format!";
inline constexpr const char* kFileReadErrorMessage = "Error reading file!";
inline constexpr const char* kFileMissingMessage = "File does not exist!";

// 8 pattern rows, top row first, bit 7 = leftmost pixel.
using TPattern = std::array<std::uint8_t, 8>;

// Clockwise rotations of a pattern: by 90 degrees new row i, pixel x = old row 7 - x, pixel i.
TPattern RotatePattern90(const TPattern& pattern);
TPattern RotatePattern180(const TPattern& pattern);
TPattern RotatePattern270(const TPattern& pattern);

// The pattern and attribute of the character cell in screen row `row` (0..23) and column
// `column` (0..31) of a 6912-byte screen, read through the Spectrum display layout.
TPattern ScreenCellPattern(std::string_view screen, int row, int column);
std::uint8_t ScreenCellAttribute(std::string_view screen, int row, int column);

// The screen cut into block items: coloured blocks (code 29 with the cell's attribute) or
// transparent blocks (code 28), one line per row of the rotated picture, lines separated by
// byte 13. `degrees` is 0, 90, 180 or 270 (clockwise); other values are taken as 0. Empty
// when the screen is not exactly 6912 bytes.
bytestring ScreenToBlocks(std::string_view screen, bool coloured, int degrees);

// Reads a screen file: it must exist ("File does not exist!"), be exactly 6912 bytes long
// ("Screen file must be standard ZX-Spectrum format!") and read whole ("Error reading file!").
// False after the message.
bool ReadScreenFile(const std::string& path, bytestring& screen, TUserInterface& ui);

// Reads a whole file chosen for inserting: "File does not exist!" and "Error reading file!" as
// above; `checkSize` sees the size first and stops the read by returning false (after its own
// message, or silently).
bool ReadInsertedFile(const std::string& path, bytestring& data, TUserInterface& ui,
                      const std::function<bool(std::uintmax_t size)>& checkSize);

}  // namespace qw
