#include "editor/sinclairkeys.h"

#include <array>
#include <string>

namespace qw {

namespace {

// Byte 0 and the action number.
bytestring act(TSinclairAction action) { return bytesOf({0, action}); }
bytestring one(unsigned code) { return bytesOf({code}); }

using TDigitRow = std::array<bytestring, 10>;

struct TSinclairTable {
    std::array<std::array<bytestring, 3>, 4> letters;  // 26 bytes per mode and shift
    std::array<std::array<TDigitRow, 3>, 4> digits;
};

bytestring letterRun(unsigned first) {
    bytestring run;
    for (unsigned k = 0; k < 26; ++k) appendByte(run, first + k);
    return run;
}

TDigitRow digitRun(unsigned first) {
    TDigitRow row;
    for (unsigned k = 0; k < 10; ++k) row[k] = one(first + k);
    return row;
}

TDigitRow singleBytes(std::initializer_list<unsigned> codes) {
    TDigitRow row;
    std::size_t k = 0;
    for (unsigned code : codes) row[k++] = one(code);
    return row;
}

// Digits 0..7 give [code, digit]; 8 and 9 give [code89, 0] and [code89, 1].
TDigitRow colourRow(unsigned code, unsigned code89) {
    TDigitRow row;
    for (unsigned k = 0; k < 8; ++k) row[k] = bytesOf({code, k});
    row[8] = bytesOf({code89, 0});
    row[9] = bytesOf({code89, 1});
    return row;
}

TSinclairTable buildTable() {
    TSinclairTable t;
    const bytestring symbolLetters = bytesOf({0xE2, 0x2A, 0x3F, 0xCD, 0xC8, 0xCC, 0xCB, 0x5E, 0xAC, 0x2D, 0x2B, 0x3D, 0x2E,
                                              0x2C, 0x3B, 0x22, 0xC7, 0x3C, 0xC3, 0x3E, 0xC5, 0x2F, 0xC9, 0x60, 0xC6, 0x3A});
    const bytestring extendedLetters = bytesOf({0xE3, 0xC4, 0xE0, 0xE4, 0xB4, 0xBC, 0xBD, 0xBB, 0xAF, 0xB0, 0xB1, 0xC0, 0xA7,
                                                0xA6, 0xBE, 0xAD, 0xB2, 0xBA, 0xE5, 0xA5, 0xC2, 0xE1, 0xB3, 0xB9, 0xC1, 0xB8});
    const bytestring extendedShiftLetters = bytesOf({0x7E, 0xDC, 0xDA, 0x5C, 0xB7, 0x7B, 0x7D, 0xD8, 0xBF,
                                                     0xAE, 0xAA, 0xAB, 0xDD, 0xDE, 0xDF, 0x7F, 0xB5, 0xD6,
                                                     0x7C, 0xD5, 0x5D, 0xDB, 0xB6, 0xD9, 0x5B, 0xD7});
    // Caps shift with a digit: delete, EDIT (nothing), caps lock, inverse video off and on, the
    // four caret keys, graphics mode.
    const TDigitRow capsDigits = {act(sa_backspace), bytestring{},  act(sa_capsLock), bytesOf({20, 0}),
                                  bytesOf({20, 1}),  act(sa_left),  act(sa_down),     act(sa_up),
                                  act(sa_right),     act(sa_graphicsMode)};
    const TDigitRow symbolDigits = singleBytes({0x5F, 0x21, 0x40, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29});

    t.letters[sm_letters] = {letterRun('a'), letterRun('A'), symbolLetters};
    t.digits[sm_letters] = {digitRun('0'), capsDigits, symbolDigits};

    t.letters[sm_keyword] = {letterRun(0xE6), letterRun(0xE6), symbolLetters};
    t.digits[sm_keyword] = {digitRun('0'), capsDigits, symbolDigits};

    t.letters[sm_extended] = {extendedLetters, extendedShiftLetters, extendedShiftLetters};
    t.digits[sm_extended] = {colourRow(17, 19), colourRow(16, 18),
                             singleBytes({0xD0, 0xCE, 0xA8, 0xCA, 0xD3, 0xD4, 0xD1, 0xD2, 0xA9, 0xCF})};

    const TDigitRow graphics = {act(sa_backspace), one(0x81), one(0x82), one(0x83), one(0x84),
                                one(0x85),         one(0x86), one(0x87), one(0x80), act(sa_leaveMode)};
    const TDigitRow graphicsShifted = {act(sa_backspace), one(0x8E), one(0x8D), one(0x8C), one(0x8B),
                                       one(0x8A),         one(0x89), one(0x88), one(0x8F), act(sa_leaveMode)};
    t.letters[sm_graphics] = {letterRun(0x90), letterRun(0x90), letterRun(0x90)};
    t.digits[sm_graphics] = {graphics, graphicsShifted, graphicsShifted};
    return t;
}

const TSinclairTable& table() {
    static const TSinclairTable t = buildTable();
    return t;
}

}  // namespace

std::string_view SinclairKeyCell(TSinclairMode mode, TSinclairShift shift, char key) {
    if (mode > sm_graphics || shift > ss_symbol) return {};
    const TSinclairTable& t = table();
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    if (key >= 'A' && key <= 'Z') return std::string_view(t.letters[mode][shift]).substr(key - 'A', 1);
    if (key >= '0' && key <= '9') return t.digits[mode][shift][key - '0'];
    return {};
}

TSinclairKey SinclairKey(TSinclairMode mode, TSinclairShift shift, char key) {
    const std::string_view cell = SinclairKeyCell(mode, shift, key);
    TSinclairKey result;
    if (cell.empty()) return result;
    if (cell.size() >= 2 && byteAt(cell, 0) == 0) {
        result.kind = sk_action;
        result.action = static_cast<TSinclairAction>(byteAt(cell, 1) & 7);
        return result;
    }
    result.kind = sk_text;
    result.text = bytestring(cell);
    return result;
}

}  // namespace qw
