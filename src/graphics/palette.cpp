#include "graphics/palette.h"

namespace qw {

namespace {

// The Spectrum colours 0..7 (black, blue, red, magenta, green, cyan, yellow, white) without and
// with BRIGHT.
constexpr std::array<TColour, 8> kNormalColours = {
    MakeColour(0x00, 0x00, 0x00), MakeColour(0x00, 0x00, 0xA0), MakeColour(0xDC, 0x00, 0x00),
    MakeColour(0xE4, 0x00, 0xB4), MakeColour(0x00, 0xD4, 0x00), MakeColour(0x00, 0xD4, 0xD4),
    MakeColour(0xD0, 0xD0, 0x00), MakeColour(0xC8, 0xC8, 0xC8),
};
constexpr std::array<TColour, 8> kBrightColours = {
    MakeColour(0x00, 0x00, 0x00), MakeColour(0x00, 0x00, 0xAC), MakeColour(0xF0, 0x00, 0x00),
    MakeColour(0xFC, 0x00, 0xDC), MakeColour(0x00, 0xF0, 0x00), MakeColour(0x00, 0xFC, 0xFC),
    MakeColour(0xFC, 0xFC, 0x00), MakeColour(0xFC, 0xFC, 0xFC),
};

// Both flash groups hold the same colours, and within a group ink and paper entries alike.
constexpr std::array<TColour, TULAColorPalette::entryCount> MakeDefaultEntries() {
    std::array<TColour, TULAColorPalette::entryCount> entries{};
    for (int index = 0; index < TULAColorPalette::entryCount; ++index) {
        const bool bright = (index & 16) != 0;
        entries[index] = (bright ? kBrightColours : kNormalColours)[index & 7];
    }
    return entries;
}

constexpr std::array<TColour, TULAColorPalette::entryCount> kDefaultEntries = MakeDefaultEntries();

// Group (flash x 2 + bright) x 16 of an attribute.
constexpr int GroupBase(std::uint8_t attribute) {
    return ((attribute & 0x80) ? 32 : 0) + ((attribute & 0x40) ? 16 : 0);
}

}  // namespace

TULAColorPalette::TULAColorPalette() : entries_(kDefaultEntries) {}

void TULAColorPalette::Reset() { entries_ = kDefaultEntries; }

TColour TULAColorPalette::Entry(int index) const { return entries_[static_cast<unsigned>(index) % entryCount]; }

void TULAColorPalette::SetEntry(int index, TColour colour) {
    if (index < 0 || index >= entryCount) return;
    entries_[index] = colour & 0xFFFFFFu;
}

int TULAColorPalette::InkIndex(std::uint8_t attribute) { return GroupBase(attribute) + (attribute & 7); }

int TULAColorPalette::PaperIndex(std::uint8_t attribute) {
    return GroupBase(attribute) + 8 + ((attribute >> 3) & 7);
}

TColour TULAColorPalette::DefaultColour(int colour, bool bright) {
    return (bright ? kBrightColours : kNormalColours)[static_cast<unsigned>(colour) % 8];
}

const std::array<TColour, TULAColorPalette::entryCount>& TULAColorPalette::DefaultEntries() {
    return kDefaultEntries;
}

}  // namespace qw
