// Items of editor document lines: the item length rule, the control codes and their display
// names, embedded objects, numerators and the BASIC line number at the start of a line.
//
// A document line is a byte string read from position 1 as a sequence of items: characters,
// control codes with their parameters, 8x8 blocks, embedded files, numerators and the caret
// marker. Positions are 1-based throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace qw {

// Control codes of editor lines.
inline constexpr std::uint8_t cc_charset = 3;       // 1 byte: Windows character-set number
inline constexpr std::uint8_t cc_tab = 9;           // tabulator
inline constexpr std::uint8_t cc_enter = 13;        // line break in texts handed to insertion
inline constexpr std::uint8_t cc_number = 14;       // 5 bytes: hidden Spectrum number
inline constexpr std::uint8_t cc_literal = 15;      // 1 byte: literal character
inline constexpr std::uint8_t cc_ink = 16;          // 1 byte
inline constexpr std::uint8_t cc_paper = 17;        // 1 byte
inline constexpr std::uint8_t cc_flash = 18;        // 1 byte
inline constexpr std::uint8_t cc_bright = 19;       // 1 byte
inline constexpr std::uint8_t cc_inverse = 20;      // 1 byte
inline constexpr std::uint8_t cc_over = 21;         // 1 byte
inline constexpr std::uint8_t cc_tokenmode = 22;    // 1 byte: token mode 0..4
inline constexpr std::uint8_t cc_object = 23;       // embedded file object
inline constexpr std::uint8_t cc_caret = 24;        // caret marker
inline constexpr std::uint8_t cc_style = 27;        // 2 bytes: mask, values
inline constexpr std::uint8_t cc_block = 28;        // 8 bytes: transparent 8x8 block
inline constexpr std::uint8_t cc_colourblock = 29;  // 8 bytes + attribute: coloured 8x8 block
inline constexpr std::uint8_t cc_font = 30;         // size, name length L, L bytes name
inline constexpr std::uint8_t cc_numerator = 31;    // 4-byte length (9), kind, value, reserved

// Style byte bits.
inline constexpr std::uint8_t st_italic = 1;
inline constexpr std::uint8_t st_underline = 2;
inline constexpr std::uint8_t st_bold = 4;
inline constexpr std::uint8_t st_high = 8;
inline constexpr std::uint8_t st_low = 16;
inline constexpr std::uint8_t st_wide = 32;
inline constexpr std::uint8_t st_small = 64;
inline constexpr std::uint8_t st_all = 127;  // mask 127 with values 0: every style off

// Letters of the style bits 0..6 ("C" italic, "U" underline, "B" bold, "H" high, "L" low,
// "W" wide, "S" small).
inline constexpr std::string_view styleLetters = "CUBHLWS";

// Numerator kinds.
enum TNumeratorKind : std::uint8_t { nk_start = 1, nk_increment = 2 };

inline constexpr std::size_t numeratorSize = 14;
inline constexpr std::size_t plainObjectHeaderSize = 8;
inline constexpr std::size_t previewObjectHeaderSize = 23;

// --- Item length rule --------------------------------------------------------------------

// The byte count of the item that starts at the 1-based `position`, as its first byte declares
// it (codes 7, 11, 12, 31: 5 + 32-bit length; 23: embedded object; 30: 3 + name length ...).
// The declared length may run past the line end (a truncated item); when the length fields
// themselves are cut off, the item's header length is given. 0 when `position` is 0 or past
// the end of the line. Never overflows: huge lengths saturate at SIZE_MAX.
std::size_t ItemLength(std::string_view line, std::size_t position);

// The step from `position` to the next item: the item length clamped to the line end, so that
// a truncated item is stepped over as a whole. 0 when `position` is outside the line.
std::size_t ItemStep(std::string_view line, std::size_t position);

// Whether the item at `position` lies wholly within the line.
bool ItemComplete(std::string_view line, std::size_t position);

// Start position of the item just before `position` (scanning from position 1), 0 when none.
std::size_t PreviousItemPosition(std::string_view line, std::size_t position);

// The number of items that start before `position`.
std::size_t ItemCountBefore(std::string_view line, std::size_t position);

// Whether inserting or removing an item with this first byte changes the state in force on
// the following lines (character set, colours, inverse, over, token mode, style, font).
bool IsStateChangingCode(std::uint8_t code);

// --- Names --------------------------------------------------------------------------------

// Name of a Windows character-set number ("ANSI", "Default", ...), "unknown" for others.
std::string CharsetName(int number);

// The 18 character-set numbers in menu order.
inline constexpr int charsetNumbers[18] = {0, 1, 2, 77, 128, 129, 130, 134, 136,
                                           161, 162, 177, 178, 186, 204, 222, 238, 255};

// "Win", "48k", "128k", "Beta3", "Beta4" for token modes 0..4; empty for other values.
std::string TokenModeName(int mode);

// Display name of the control item at `position` as drawing shows it with control-code
// display on: "cset ANSI", "int 10", "ink 2", "sty off", "file TAP 1234", "font Arial (16)"...
// `fontHeight` is the font height in force after a font change (already zoomed) and `zoom` the
// zoom factor; both are used only for font changes. Empty for items without a display name
// (characters, tab, caret, blocks, numerators, reserved codes) and for truncated items.
std::string ItemDisplayName(std::string_view line, std::size_t position, int fontHeight = 0, int zoom = 1);

// The display name of a style change ("sty off", or "sty" + " C1", " U0"... per mask bit).
std::string StyleDisplayName(std::uint8_t mask, std::uint8_t values);

// --- Embedded objects ---------------------------------------------------------------------

struct TEmbeddedObject {
    std::string extension;       // 3 characters, upper case, blank padded
    bytestring data;             // the file's bytes
    bool previewForm = false;    // header ":1:" with preview fields
    bytestring preview;          // preview picture (JPEG), preview form only
    std::int32_t pictureIndex = 0;  // index of the picture block, below 1 when none
    bool hasPreview = false;     // preview flag of the header
};

// The first three characters of an extension (without the dot), ASCII upper-cased and padded
// with blanks to three.
std::string NormalizeObjectExtension(std::string_view extension);

// Reads the object item at `position`; false when it is not code 23 or truncated.
bool ParseEmbeddedObject(std::string_view line, std::size_t position, TEmbeddedObject& object);

// [23, extension, N, data]. Empty when the data is too long for a 32-bit length.
bytestring BuildPlainObject(std::string_view extension, std::string_view data);

// [23, ":1:", N, extension, P, picture index, flag, data, preview]; the flag is 1 exactly when
// a preview is given. Empty when data or preview is too long for a 32-bit length.
bytestring BuildPreviewObject(std::string_view extension, std::string_view data, std::string_view preview,
                              std::int32_t pictureIndex);

// Builds the object in the form its `previewForm` field names.
bytestring BuildEmbeddedObject(const TEmbeddedObject& object);

// The display extension of an object (trailing padding removed).
std::string TrimmedExtension(std::string_view extension);

// --- Numerators ---------------------------------------------------------------------------

// [31, 9, kind, value, -1]: 14 bytes.
bytestring BuildNumerator(TNumeratorKind kind, std::int32_t value);

// Whether the line is numbered: at least 14 bytes, code 31 first, length field 9, kind 1 or 2.
bool ReadNumerator(std::string_view line, TNumeratorKind& kind, std::int32_t& value);
bool IsNumberedLine(std::string_view line);

// --- BASIC line numbers -------------------------------------------------------------------

// Reads the BASIC line number at the start of a line: bytes 0..32 are skipped one by one, then
// decimal digits, where a caret marker followed by a digit may stand between digits. At least
// one digit and a value of at most 65535 are needed. `end` gets the position after the last
// digit. False (number -1, end 0) when there is none.
bool ReadLineNumber(std::string_view line, int& number, std::size_t& end);
int LineNumberOf(std::string_view line);  // -1 when none

}  // namespace qw
