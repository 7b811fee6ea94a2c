// The 64-entry colour palette shared by the editor and the screen files. Its layout is that of
// ULAplus: entry = group x 16 + (8 for paper) + colour number, group = flash x 2 + bright.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/image.h"

namespace qw {

class TULAColorPalette {
public:
    static constexpr int entryCount = 64;

    // The default colours.
    TULAColorPalette();

    // Back to the default colours.
    void Reset();
    TColour Entry(int index) const;  // index taken modulo 64
    // Indexes outside 0..63 are ignored, so that a stray index never overwrites another
    // entry; bits above 0xFFFFFF are dropped.
    void SetEntry(int index, TColour colour);

    // The entry index of an attribute's ink or paper colour.
    static int InkIndex(std::uint8_t attribute);
    static int PaperIndex(std::uint8_t attribute);
    TColour Ink(std::uint8_t attribute) const { return Entry(InkIndex(attribute)); }
    TColour Paper(std::uint8_t attribute) const { return Entry(PaperIndex(attribute)); }

    // The default colour of a Spectrum colour number 0..7 (taken modulo 8) at a brightness.
    static TColour DefaultColour(int colour, bool bright);

    // All 64 default entries, for resets and comparisons.
    static const std::array<TColour, entryCount>& DefaultEntries();

    friend bool operator==(const TULAColorPalette&, const TULAColorPalette&) = default;

private:
    std::array<TColour, entryCount> entries_{};
};

}  // namespace qw
