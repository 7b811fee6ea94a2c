// The line walker of the document view: one routine that measures a line (layout), paints it
// and hit-tests an x position on it, plus the caches it draws from (fonts, styled character
// sets, decoded pictures, the numerator column). Used by TDocumentView only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/bytes.h"
#include "document/charsets.h"
#include "document/document.h"
#include "editor/canvas.h"
#include "editor/view.h"
#include "graphics/image.h"

namespace qw {

enum TWalkMode : std::uint8_t { wm_paint = 0, wm_measure = 1, wm_hitTest = 2 };

// The font a walk draws with.
struct TWalkFont {
    TFontType type = ft_windows;     // ft_chx only for a valid CHX font; else the 8x8 set stands in
    int height = 1;                  // layout height in pixels
    TCanvasFont canvasFont;          // Windows fonts
    const bytestring* glyphs = nullptr;  // 8x8 set (styled copy when styled) or CHX data
};

// Numbering of one row as the layout pass found it.
struct TRowNumbering {
    std::uint8_t kind = 0;          // 0 unnumbered, else nk_start or nk_increment
    std::int32_t value = 0;
    std::int64_t running = 0;       // the number in force after this row
    std::uint8_t maxLength = 0;     // longest "%d " text of the numbered rows up to this one
};

// What the view keeps between passes.
class TViewCaches {
public:
    // The canvas font is set only when it changes; a pass starts by forgetting it, since the
    // window may have used the canvas in between.
    void ForgetCanvasFont() { fontKnown_ = false; }
    void UseFont(TCanvas& canvas, const TCanvasFont& font);

    // Canvas text height of "M" in a Windows font.
    int WindowsLayoutHeight(TCanvas& canvas, const TCanvasFont& font);

    // The copy of an 8x8 set made bold, italic and underlined as the style says (2048 bytes).
    const bytestring& StyledCharset(const bytestring& data, std::uint8_t style);

    // The decoded picture of an embedded object (pictures and previews); nullptr when it does
    // not decode. Decoded once per content.
    const TImage* Picture(std::string_view extension, std::string_view data, bool byExtension);

    void Clear();

    std::vector<TRowNumbering> numbering;
    std::size_t rowCount = 0;       // line count of the last pass
    int widestCount = 0;            // rows as wide as the widest line
    std::vector<std::size_t> dirtyRows;  // rows to measure in this pass, ascending

    // The numerator column's font and the width of a "%d " text by its length.
    TCanvasFont numeratorFont;
    int numeratorTextHeight = 0;
    std::vector<int> numeratorWidths;  // by text length, 0 = not yet measured

    // Layout inputs of the last pass, to notice switches that change every line.
    std::string layoutKey;
    bool lastSyntaxError = false;
    TCursorModes lastCursorModes;

private:
    struct TStyledSet {
        bytestring source;
        std::uint8_t style = 0;
        bytestring styled;
    };
    struct TPicture {
        std::size_t size = 0;
        std::string extension;
        bool decoded = false;
        TImage image;
    };

    bool fontKnown_ = false;
    TCanvasFont font_;
    std::unordered_map<std::string, int> layoutHeights_;
    std::vector<TStyledSet> styledSets_;
    std::unordered_map<std::size_t, TPicture> pictures_;
};

// A selection as the walker needs it: ordered, with the caret left out of the columns.
struct TWalkSelection {
    bool empty = true;
    TTextPosition start;
    TTextPosition end;
};

struct TWalkResult {
    int lineHeight = 0;
    int lineWidth = 0;
    TLineState endState;       // measure: the state in force at the line end
    bool caretFound = false;   // measure: the caret marker stands in this line
    TCaretInfo caret;          // measure: left, width, state, font type, item positions
    std::int32_t hitColumn = 1;  // hit-test: the column, caret marker left out
};

class TLineWalker {
public:
    TLineWalker(TDocumentView& view, TCanvas& canvas);

    // Paint: `top` is the line's document y and `view` the document rectangle shown at the
    // canvas origin. Hit-test: `targetX` is a document x.
    TWalkResult Walk(TWalkMode mode, std::size_t row, int top = 0, int targetX = 0, const TRect& view = {});

    TWalkSelection selection;
    bool caretPresent = true;  // false while the caret marker is out of the text

private:
    struct TPiece;

    TWalkFont selectFont(const TLineState& state);
    int naturalWidth(const TWalkFont& font, std::string_view text, int* height);
    int styledWidth(int width, std::uint8_t style) const;
    bool textPieceSize(TPiece& piece, const TWalkFont& font, std::uint8_t style);

    void paintPiece(const TPiece& piece, const TLineState& state, int x, int lineTop, int lineHeight,
                    bool selected, const TRect& view);
    void paintText(const TPiece& piece, const TLineState& state, const TWalkFont& font, const TRect& rect,
                   TColour ink, TColour paper, bool selected);
    void paintSpectrumText(std::string_view glyphCodes, const TWalkFont& font, std::uint8_t style, bool underlineLast,
                           const TRect& rect, TColour ink, TColour paper);
    void paintChxText(std::string_view text, const TWalkFont& font, const TRect& rect, TColour ink, TColour paper,
                      bool selected);
    void paintWindowsText(std::string_view text, const TWalkFont& font, std::uint8_t style, bool underline,
                          const TRect& rect, TColour colour);

    void stateColours(std::uint8_t attribute, bool inverse, TColour& background, TColour& text) const;

    TDocumentView& view_;
    TEditorDocument& document_;
    TCanvas& canvas_;
    TViewCaches& caches_;
    TWalkContext context_;
    int zoom_ = 1;
};

}  // namespace qw
