// Laying out and painting the byte editor on a canvas: rows of 16 bytes, each row its offset in
// hexadecimal, the bytes as hex pairs and the bytes as the Spectrum shows them (drawn from an
// 8x8 character set). Only the rows in view are drawn, so a block of megabytes scrolls as fast
// as a small one; a point of the view is turned into the byte and pane under it.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/byteeditor.h"
#include "editor/canvas.h"

namespace qw {

struct TByteViewLayout {
    int lineHeight = 16;
    int digitWidth = 8;   // one hex digit
    int glyphSize = 8;    // a character cell of the character pane (a multiple of 8)
    int offsetDigits = 4;
    int offsetX = 0;      // the offset column
    int hexX = 0;         // the first hex pair
    int textX = 0;        // the first character cell
    int width = 0;        // the whole row

    // Rows of a block of `size` bytes, the row that holds the end position included.
    std::int64_t Rows(std::int64_t size) const { return size / kBytesPerRow + 1; }
    // The hex pair and the character cell of a column in a row drawn at `top`.
    TRect HexCell(int column, int top) const;
    TRect TextCell(int column, int top) const;
};

// The layout for a block of `size` bytes with the canvas's fixed-pitch font.
TByteViewLayout ByteViewLayout(TCanvas& canvas, std::int64_t size);
// The font the view draws its digits with.
TCanvasFont ByteViewFont();

// What lies under a point of the view when the row `firstRow` is drawn at the top.
struct TByteViewHit {
    std::int64_t offset = -1;  // -1: no byte (the offset column, the gaps)
    TBytePane pane = bp_hex;
    int nibble = 0;
};
TByteViewHit ByteViewHitTest(const TByteViewLayout& layout, std::int64_t firstRow, int x, int y, std::int64_t size);

// Paints rows from `firstRow` on over a view of the given size: the selection shaded, the
// caret framed in both panes (filled in the pane that has the keys when `focused`). `charset`
// holds 2048 bytes of 8x8 glyphs; codes the Spectrum prints as characters (32 to 164) are drawn
// with them, every other code as a grey point.
void PaintByteView(TCanvas& canvas, const TByteViewLayout& layout, const TByteEditor& editor, std::int64_t firstRow,
                   int width, int height, std::string_view charset, bool focused);

}  // namespace qw
