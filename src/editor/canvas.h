// The drawing surface of the editor: text with metrics, fills, frames, dotted lines and
// stretched pictures. The window implements it on an off-screen image; tests use fixed metrics.
// Coordinates are pixels with y growing downwards; texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/image.h"

namespace qw {

struct TRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; }    // exclusive
    int Bottom() const { return top + height; }  // exclusive
    bool Empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TCanvasFont {
    std::string name = "Arial";
    int pixelHeight = 16;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const TCanvasFont&, const TCanvasFont&) = default;
};

class TCanvas {
public:
    virtual ~TCanvas() = default;

    // Selects the font for the text calls that follow.
    virtual void SetFont(const TCanvasFont& font) = 0;
    virtual int TextWidth(std::string_view text) = 0;
    virtual int TextHeight(std::string_view text) = 0;
    // Draws text with its top-left corner at (x, y); the background is left as it is.
    virtual void DrawText(int x, int y, std::string_view text, TColour colour) = 0;

    virtual void FillRect(const TRect& rect, TColour colour) = 0;
    // A one-pixel frame just inside the rectangle.
    virtual void FrameRect(const TRect& rect, TColour colour) = 0;
    virtual void DrawDottedLine(int x1, int y1, int x2, int y2, TColour colour) = 0;

    // Stretches a picture over the target rectangle (nearest neighbour).
    virtual void DrawImage(const TRect& target, const TImage& image) = 0;
    // Stretches a one-bit pattern over the target rectangle: `rows` holds `heightRows` rows
    // of `bytesPerRow` bytes, of which the first `widthBits` bits count (bit 7 leftmost); set
    // bits are drawn in ink, clear bits in paper.
    virtual void DrawPattern(const TRect& target, const std::uint8_t* rows, int bytesPerRow, int widthBits,
                             int heightRows, TColour ink, TColour paper) = 0;
};

}  // namespace qw
