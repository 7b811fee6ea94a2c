// The Sinclair keyboard: what a letter or digit key gives in each cursor mode and shift state
// when the editor emulates the Spectrum keyboard.
//
// Each cell of the table is a byte string: text to insert (a character, a keyword token, or a
// colour control code with its parameter), an action (byte 0 followed by the action number),
// or nothing (empty).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/bytes.h"

namespace qw {

// The cursor mode the key is read in.
enum TSinclairMode : std::uint8_t {
    sm_letters = 0,   // "L" (or "C" with caps lock)
    sm_keyword = 1,   // "K"
    sm_extended = 2,  // "E"
    sm_graphics = 3,  // "G"
};

// The shift key held with the key.
enum TSinclairShift : std::uint8_t {
    ss_none = 0,
    ss_caps = 1,
    ss_symbol = 2,
};

// Actions a key can stand for instead of text.
enum TSinclairAction : std::uint8_t {
    sa_leaveMode = 0,      // leave E or G mode
    sa_graphicsMode = 1,   // enter G mode
    sa_backspace = 2,
    sa_capsLock = 3,       // toggle caps lock
    sa_left = 4,
    sa_down = 5,
    sa_up = 6,
    sa_right = 7,
};

enum TSinclairKeyKind : std::uint8_t { sk_nothing = 0, sk_text, sk_action };

struct TSinclairKey {
    TSinclairKeyKind kind = sk_nothing;
    bytestring text;                   // sk_text
    TSinclairAction action = sa_leaveMode;  // sk_action
};

// The raw table cell for a key: `key` is an ASCII letter (either case) or a digit. Empty for
// other keys and for modes or shift states out of range.
std::string_view SinclairKeyCell(TSinclairMode mode, TSinclairShift shift, char key);

// The cell read as text, action or nothing.
TSinclairKey SinclairKey(TSinclairMode mode, TSinclairShift shift, char key);

}  // namespace qw
