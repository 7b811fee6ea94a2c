// A canvas with fixed metrics for GUI-free tests: every character of a font is pixelHeight / 2
// wide and every text pixelHeight high. It records the drawing calls it gets, so that tests can
// check what was drawn where and in which colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/canvas.h"

namespace qw::test {

enum TCanvasCallKind : std::uint8_t {
    fc_text = 0,
    fc_fill,
    fc_frame,
    fc_dotted,
    fc_image,
    fc_pattern,
};

struct TCanvasCall {
    TCanvasCallKind kind = fc_text;
    TRect rect;              // text: position and measured size; dotted line: x1, y1 and x2 - x1, y2 - y1
    std::string text;        // text calls
    TColour colour = 0;      // text, fill, frame and line colour; ink of patterns
    TColour background = 0;  // paper of patterns
    TCanvasFont font;        // the font in force
    std::vector<std::uint8_t> rows;  // patterns: the rows as given
    int bytesPerRow = 0;
    int widthBits = 0;
    int heightRows = 0;
    int imageWidth = 0;      // images: the picture's size
    int imageHeight = 0;
};

class TFixedCanvas : public TCanvas {
public:
    bool recording = true;
    std::vector<TCanvasCall> calls;
    TCanvasFont font;
    int setFontCalls = 0;
    int textWidthCalls = 0;

    // Characters of a UTF-8 text.
    static int CharacterCount(std::string_view text) {
        int count = 0;
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80) ++count;
        return count;
    }

    void SetFont(const TCanvasFont& newFont) override {
        font = newFont;
        ++setFontCalls;
    }
    int TextWidth(std::string_view text) override {
        ++textWidthCalls;
        return CharacterCount(text) * (font.pixelHeight / 2);
    }
    int TextHeight(std::string_view) override { return font.pixelHeight; }

    void DrawText(int x, int y, std::string_view text, TColour colour) override {
        if (!recording) return;
        TCanvasCall call;
        call.kind = fc_text;
        call.rect = {x, y, CharacterCount(text) * (font.pixelHeight / 2), font.pixelHeight};
        call.text = std::string(text);
        call.colour = colour;
        call.font = font;
        calls.push_back(std::move(call));
    }
    void FillRect(const TRect& rect, TColour colour) override { simple(fc_fill, rect, colour); }
    void FrameRect(const TRect& rect, TColour colour) override { simple(fc_frame, rect, colour); }
    void DrawDottedLine(int x1, int y1, int x2, int y2, TColour colour) override {
        simple(fc_dotted, {x1, y1, x2 - x1, y2 - y1}, colour);
    }
    void DrawImage(const TRect& target, const TImage& image) override {
        if (!recording) return;
        TCanvasCall call;
        call.kind = fc_image;
        call.rect = target;
        call.imageWidth = image.width;
        call.imageHeight = image.height;
        calls.push_back(std::move(call));
    }
    void DrawPattern(const TRect& target, const std::uint8_t* rows, int bytesPerRow, int widthBits, int heightRows,
                     TColour ink, TColour paper) override {
        if (!recording) return;
        TCanvasCall call;
        call.kind = fc_pattern;
        call.rect = target;
        call.colour = ink;
        call.background = paper;
        call.rows.assign(rows, rows + bytesPerRow * heightRows);
        call.bytesPerRow = bytesPerRow;
        call.widthBits = widthBits;
        call.heightRows = heightRows;
        calls.push_back(std::move(call));
    }

    void Clear() { calls.clear(); }

    std::vector<TCanvasCall> Of(TCanvasCallKind kind) const {
        std::vector<TCanvasCall> out;
        for (const TCanvasCall& call : calls)
            if (call.kind == kind) out.push_back(call);
        return out;
    }

    // The text calls whose top lies in [top, bottom), left to right.
    std::vector<TCanvasCall> TextsBetween(int top, int bottom) const {
        std::vector<TCanvasCall> out;
        for (const TCanvasCall& call : calls)
            if (call.kind == fc_text && call.rect.top >= top && call.rect.top < bottom) out.push_back(call);
        for (std::size_t i = 1; i < out.size(); ++i)
            for (std::size_t k = i; k > 0 && out[k].rect.left < out[k - 1].rect.left; --k) std::swap(out[k], out[k - 1]);
        return out;
    }

    // The texts drawn in [top, bottom) as one line: each text at its x in character cells of
    // `cellWidth` pixels, gaps filled with blanks.
    std::string LineText(int top, int bottom, int cellWidth) const {
        std::string out;
        for (const TCanvasCall& call : TextsBetween(top, bottom)) {
            const std::size_t column = static_cast<std::size_t>(call.rect.left / cellWidth);
            if (out.size() < column) out.resize(column, ' ');
            out.replace(column, std::min(out.size() - column, call.text.size()), call.text);
        }
        return out;
    }

    // The last fill that covers the point, or nullptr.
    const TCanvasCall* FillAt(int x, int y) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->kind == fc_fill && x >= it->rect.left && x < it->rect.Right() && y >= it->rect.top &&
                y < it->rect.Bottom())
                return &*it;
        return nullptr;
    }

private:
    void simple(TCanvasCallKind kind, const TRect& rect, TColour colour) {
        if (!recording) return;
        TCanvasCall call;
        call.kind = kind;
        call.rect = rect;
        call.colour = colour;
        calls.push_back(std::move(call));
    }
};

}  // namespace qw::test
