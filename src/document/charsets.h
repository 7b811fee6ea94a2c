// Font names of the editor document and the table of Spectrum character sets.
//
// A font change names a Windows font, an 8x8 Spectrum character set ("*" + name, 2048 bytes:
// character c at bytes 8c..8c+7, top row first, bit 7 leftmost) or a CHX font ("#" + name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"

namespace qw {

enum TFontType : std::uint8_t {
    ft_windows = 0,   // a font of the window system
    ft_spectrum = 1,  // "*": 8x8 character set of 256 characters
    ft_chx = 2,       // "#": CHX font of glyphs made of up to 4 x 4 cells
};

TFontType FontTypeOf(std::string_view fontName);

// The standard Sinclair character set's name.
inline constexpr std::string_view standardCharsetName = "*QUILLWORK.CHR";
inline constexpr std::size_t charsetSize = 2048;

// Whether data is a usable CHX font: at least 517 bytes and a glyph entry for code 32.
bool IsValidChxFont(std::string_view data);

// A glyph of a CHX font: `height` rows of `width` cells from `offset`, each cell 8 pattern
// bytes plus, for kind 0, an attribute byte. A code without a glyph takes the glyph of 32.
struct TChxGlyph {
    int kind = 0;  // 0 coloured cells, 1 plain cells
    int width = 0;
    int height = 0;
    std::size_t offset = 0;
};
// False when the glyph (or its stand-in) is absent, malformed or runs past the data.
bool ChxGlyphOf(std::string_view data, int code, TChxGlyph& glyph);

struct TSpectrumCharset {
    std::string name;  // "*..." or "#..."
    bytestring data;
};

// The Spectrum character sets known to the editor, in the order they were added. Names are
// compared without regard to ASCII case.
class TSpectrumCharsetTable {
public:
    void Clear() { entries_.clear(); }
    std::size_t Count() const { return entries_.size(); }
    const std::vector<TSpectrumCharset>& Entries() const { return entries_; }

    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    // The data stored under exactly this name, nullptr when absent.
    const bytestring* Find(std::string_view name) const;

    // The glyph data to draw a font with: the set of that name; for a "*" name that is not in
    // the table, the standard set. nullptr for other names, for absent "#" names and when the
    // standard set itself is missing.
    const bytestring* GlyphData(std::string_view name) const;

    // The standard Sinclair character set, nullptr while it is not loaded.
    const bytestring* Standard() const { return Find(standardCharsetName); }

    // Adds a set or replaces the data of the set of that name.
    void Set(std::string_view name, bytestring data);

    // Adds a set unless one of that name exists; true when added.
    bool Add(std::string_view name, bytestring data);

    bool Remove(std::string_view name);

private:
    std::vector<TSpectrumCharset> entries_;
};

}  // namespace qw
