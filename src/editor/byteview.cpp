#include "editor/byteview.h"

#include <algorithm>
#include <string>

namespace qw {
namespace {

constexpr TColour kBackground = MakeColour(255, 255, 255);
constexpr TColour kOffsetColour = MakeColour(0, 0, 160);
constexpr TColour kDigitColour = MakeColour(0, 0, 0);
constexpr TColour kSelection = MakeColour(184, 212, 255);
constexpr TColour kCaret = MakeColour(255, 220, 64);
constexpr TColour kCaretFrame = MakeColour(192, 0, 0);
constexpr TColour kOtherCode = MakeColour(160, 160, 160);
constexpr TColour kSeparator = MakeColour(208, 208, 208);
constexpr int kMargin = 4;
constexpr int kPairGap = 1;  // digit widths between two hex pairs (and twice that after eight)

// The Spectrum's printable codes: characters, block graphics and user-defined graphics.
bool Printable(unsigned code) { return code >= 32 && code <= 164; }

std::string HexDigits(std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return text;
}

int PairX(const TByteViewLayout& layout, int column) {
    // Two digits and a gap per byte, an extra gap after the eighth.
    return layout.hexX + column * (2 + kPairGap) * layout.digitWidth + (column >= 8 ? layout.digitWidth : 0);
}

}  // namespace

TCanvasFont ByteViewFont() {
    TCanvasFont font;
    font.name = "Courier New";
    font.pixelHeight = 15;
    return font;
}

TRect TByteViewLayout::HexCell(int column, int top) const {
    return {PairX(*this, column), top, 2 * digitWidth, lineHeight};
}

TRect TByteViewLayout::TextCell(int column, int top) const {
    return {textX + column * glyphSize, top, glyphSize, lineHeight};
}

TByteViewLayout ByteViewLayout(TCanvas& canvas, std::int64_t size) {
    TByteViewLayout layout;
    canvas.SetFont(ByteViewFont());
    layout.digitWidth = std::max(1, canvas.TextWidth("0"));
    // The Spectrum's characters at twice their size once the digits are big enough for it.
    const int textHeight = canvas.TextHeight("0");
    layout.glyphSize = textHeight >= 12 ? 16 : 8;
    layout.lineHeight = std::max(textHeight, layout.glyphSize) + 2;
    // Enough digits for the last offset, at least four.
    layout.offsetDigits = 4;
    while (layout.offsetDigits < 16 && (static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)) >>
                                        (4 * layout.offsetDigits)) != 0)
        ++layout.offsetDigits;
    layout.offsetX = kMargin;
    layout.hexX = layout.offsetX + (layout.offsetDigits + 2) * layout.digitWidth;
    layout.textX = PairX(layout, kBytesPerRow) + layout.digitWidth;
    layout.width = layout.textX + kBytesPerRow * layout.glyphSize + kMargin;
    return layout;
}

TByteViewHit ByteViewHitTest(const TByteViewLayout& layout, std::int64_t firstRow, int x, int y, std::int64_t size) {
    TByteViewHit hit;
    if (y < 0 || layout.lineHeight <= 0) return hit;
    const std::int64_t row = firstRow + y / layout.lineHeight;
    int column = -1;
    if (x >= layout.hexX && x < layout.textX - layout.digitWidth / 2) {
        for (int c = 0; c < kBytesPerRow; ++c) {
            const TRect cell = layout.HexCell(c, 0);
            // The gap after a pair belongs to the pair.
            if (x >= cell.left && x < cell.left + (2 + kPairGap) * layout.digitWidth + (c == 7 ? layout.digitWidth : 0)) {
                column = c;
                hit.pane = bp_hex;
                hit.nibble = x >= cell.left + layout.digitWidth ? 1 : 0;
                break;
            }
        }
    } else if (x >= layout.textX && x < layout.textX + kBytesPerRow * layout.glyphSize) {
        column = (x - layout.textX) / layout.glyphSize;
        hit.pane = bp_text;
    }
    if (column < 0) return hit;
    const std::int64_t offset = row * kBytesPerRow + column;
    if (offset > size) return hit;
    hit.offset = offset;
    if (offset == size) hit.nibble = 0;
    return hit;
}

void PaintByteView(TCanvas& canvas, const TByteViewLayout& layout, const TByteEditor& editor, std::int64_t firstRow,
                   int width, int height, std::string_view charset, bool focused) {
    canvas.FillRect({0, 0, width, height}, kBackground);
    canvas.SetFont(ByteViewFont());
    const std::int64_t size = editor.Size();
    const std::int64_t rows = layout.Rows(size);
    const int separatorX = layout.textX - layout.digitWidth / 2;
    canvas.FillRect({separatorX, 0, 1, height}, kSeparator);
    const int glyphTop = (layout.lineHeight - layout.glyphSize) / 2;
    const bool haveGlyphs = charset.size() >= 2048;
    for (int line = 0; line * layout.lineHeight < height; ++line) {
        const std::int64_t row = firstRow + line;
        if (row < 0 || row >= rows) break;
        const int top = line * layout.lineHeight;
        const std::int64_t rowStart = row * kBytesPerRow;
        canvas.DrawText(layout.offsetX, top + 1, HexDigits(static_cast<std::uint64_t>(rowStart), layout.offsetDigits),
                        kOffsetColour);
        for (int column = 0; column < kBytesPerRow; ++column) {
            const std::int64_t offset = rowStart + column;
            if (offset > size) break;
            const TRect hex = layout.HexCell(column, top);
            const TRect text = layout.TextCell(column, top);
            const bool selected = editor.Selected(offset);
            const bool caret = offset == editor.Caret();
            // The caret: a frame in both panes, filled where the keys go.
            TRect hexCaret = hex;
            if (caret && editor.Pane() == bp_hex && offset < size) {
                hexCaret.left += editor.Nibble() * layout.digitWidth;
                hexCaret.width = layout.digitWidth;
            }
            if (selected) canvas.FillRect(hex, kSelection);
            TColour paper = selected ? kSelection : kBackground;
            if (caret && focused) {
                if (editor.Pane() == bp_hex)
                    canvas.FillRect(hexCaret, kCaret);
                else
                    paper = kCaret;
            }
            canvas.FillRect(text, paper);
            if (offset < size) {
                const auto code = static_cast<unsigned char>(editor.Bytes()[static_cast<std::size_t>(offset)]);
                canvas.DrawText(hex.left, top + 1, HexDigits(code, 2), kDigitColour);
                const TRect glyph{text.left, top + glyphTop, layout.glyphSize, layout.glyphSize};
                if (haveGlyphs && Printable(code))
                    canvas.DrawPattern(glyph, reinterpret_cast<const std::uint8_t*>(charset.data()) + code * 8, 1, 8, 8,
                                       kDigitColour, paper);
                else
                    canvas.FillRect({glyph.left + glyph.width / 2 - 1, glyph.top + glyph.height / 2 - 1, 2, 2},
                                    kOtherCode);
            }
            if (caret) {
                canvas.FrameRect(hexCaret, kCaretFrame);
                canvas.FrameRect(text, kCaretFrame);
            }
            if (offset == size) break;
        }
    }
}

}  // namespace qw
