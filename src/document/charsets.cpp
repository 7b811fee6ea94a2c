#include "document/charsets.h"

#include "common/format.h"

namespace qw {

TFontType FontTypeOf(std::string_view fontName) {
    if (!fontName.empty() && fontName.front() == '*') return ft_spectrum;
    if (!fontName.empty() && fontName.front() == '#') return ft_chx;
    return ft_windows;
}

bool IsValidChxFont(std::string_view data) {
    return data.size() >= 517 && getWordLE(data, 5 + 2 * 32) != 0;
}

const bytestring* TSpectrumCharsetTable::Find(std::string_view name) const {
    for (const auto& entry : entries_)
        if (SameText(entry.name, name)) return &entry.data;
    return nullptr;
}

const bytestring* TSpectrumCharsetTable::GlyphData(std::string_view name) const {
    const TFontType type = FontTypeOf(name);
    if (type == ft_windows) return nullptr;
    if (const bytestring* data = Find(name)) return data;
    return type == ft_spectrum ? Standard() : nullptr;
}

void TSpectrumCharsetTable::Set(std::string_view name, bytestring data) {
    for (auto& entry : entries_)
        if (SameText(entry.name, name)) {
            entry.data = std::move(data);
            return;
        }
    entries_.push_back({std::string(name), std::move(data)});
}

bool TSpectrumCharsetTable::Add(std::string_view name, bytestring data) {
    if (Contains(name)) return false;
    entries_.push_back({std::string(name), std::move(data)});
    return true;
}

bool TSpectrumCharsetTable::Remove(std::string_view name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (SameText(it->name, name)) {
            entries_.erase(it);
            return true;
        }
    return false;
}

bool ChxGlyphOf(std::string_view data, int code, TChxGlyph& glyph) {
    if (code < 0 || code > 255) return false;
    const auto entry = [&](int c) -> std::size_t {
        const std::size_t at = 5 + 2 * std::size_t(c);
        return at + 1 < data.size() ? getWordLE(data, at) : 0;
    };
    std::size_t offset = entry(code);
    if (offset == 0) offset = entry(32);
    if (offset == 0 || offset + 3 > data.size()) return false;
    glyph.kind = byteAt(data, offset);
    glyph.width = byteAt(data, offset + 1);
    glyph.height = byteAt(data, offset + 2);
    if (glyph.kind > 1 || glyph.width < 1 || glyph.width > 4 || glyph.height < 1 || glyph.height > 4) return false;
    const std::size_t cellSize = glyph.kind == 0 ? 9 : 8;
    if (offset + 3 + std::size_t(glyph.width * glyph.height) * cellSize > data.size()) return false;
    glyph.offset = offset + 3;
    return true;
}

}  // namespace qw
