// Laying out and painting the editor document the way a Spectrum shows it, and hit-testing
// positions on it. One line walker serves measuring, painting and hit-testing; everything is
// drawn through a TCanvas so that the logic runs without a window.
//
// Coordinates: "document coordinates" have their origin at the top-left of line 0 (the
// numerator column included); a paint maps the view rectangle of the document onto the
// canvas's origin.
//
// Font heights in line states are pixel sizes (size x zoom). A Windows font is selected at
// that size and lays out with the canvas text height of "M"; 8x8 and CHX fonts lay out with
// the size itself. A "#" font that is missing or not a valid CHX file is drawn with the
// standard 8x8 set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document.h"
#include "editor/canvas.h"
#include "graphics/palette.h"

namespace qw {

// The colours that the window system would give (window, text, buttons, selection, desktop).
struct TSystemColours {
    TColour window = 0xFFFFFF;
    TColour windowText = 0x000000;
    TColour buttonFace = 0xF0F0F0;
    TColour highlight = 0x0078D7;
    TColour highlightText = 0xFFFFFF;
    TColour desktop = 0x3A6EA5;
};

// View switches held by the main window (zoom, the font choices and force letter mode live in
// the document's settings).
struct TViewOptions {
    bool showColours = true;
    bool showControlCodes = false;
    bool rasterJump = false;
    int wideIndex = 0;   // 0: factor 3 ("* 1.5"), 1: factor 4 ("* 2")
    int smallIndex = 0;  // 0: factor 3 ("* 0.67"), 1: factor 4 ("* 0.5")
    bool windowsCursor = false;
};

// The Sinclair keyboard's mode as the cursor letter shows it.
struct TCursorModes {
    bool extended = false;  // "E"
    bool graphics = false;  // "G"
    bool capsLock = false;  // "C"
};

// What the layout pass found out about the caret.
struct TCaretInfo {
    bool present = false;
    TTextPosition position;          // of the caret marker
    int left = 0;                    // document x of the cursor piece
    int width = 0;
    int lineTop = 0;                 // document y of the caret's line
    int lineBottom = 0;
    TLineState state;                // the state in force at the caret
    TFontType fontType = ft_windows; // type of the font in force at the caret
    std::size_t itemBefore = 0;      // position of the item just before the caret, 0 when none
    std::size_t itemCountBefore = 0; // items before the caret (the status line's column)
};

// One scroll bar as the window should set it.
struct TScrollRange {
    bool enabled = false;
    int maximum = 0;
    int largeStep = 0;
    int smallStep = 0;
};

// Texts of the status line; the help button's caption comes with its look.
enum THelpLook : std::uint8_t {
    hl_hidden = 0,
    hl_symbolShift,  // red
    hl_capsShift,
    hl_symbolCaps,   // bold
    hl_syntaxError,  // red bold
    hl_syntaxOkay,   // green
    hl_remark,       // green italic
    hl_string,       // blue
    hl_syntaxHelp,   // fuchsia bold italic
};

// The help button's caption with its look.
struct THelpCaption {
    std::string text;
    THelpLook look = hl_hidden;
    bool hasMore = false;  // drop-down arrow
};

// The Sinclair keyboard's shift keys as the help button shows them.
enum TKeyboardShift : std::uint8_t {
    ks_none = 0,
    ks_symbol,      // "Symbol Shift"
    ks_caps,        // "Caps Shift"
    ks_symbolCaps,  // "Symbol+Caps"
};

struct TStatusTexts {
    std::string position;  // "Col:%d, Row:%d"
    std::string modified;  // "modified" or empty
    std::string fileType;
    std::string mode;      // "Basic mode", "Vars mode", "Text mode"
    std::string help;
    THelpLook helpLook = hl_hidden;
    bool helpHasMore = false;  // drop-down arrow
    std::string path;
};

class TViewCaches;

class TDocumentView {
public:
    TDocumentView(TEditorDocument& document, const TULAColorPalette& palette);
    ~TDocumentView();
    TDocumentView(const TDocumentView&) = delete;
    TDocumentView& operator=(const TDocumentView&) = delete;

    TViewOptions options;
    TSystemColours colours;
    TCursorModes cursorModes;
    bool flashPhase = false;
    bool syntaxErrorShown = false;  // the last syntax check failed: the cursor letter gets "?"
    TKeyboardShift keyboardShift = ks_none;  // set by the window from the Sinclair keyboard

    // Help button captions that other modules supply; unset, the case is skipped. Each returns
    // true and fills the caption when it has something to show.
    std::function<bool(THelpCaption&)> syntaxCheckCaption;  // a shown syntax check result
    std::function<bool(THelpCaption&)> syntaxHelpCaption;   // help for the keyword before the caret

    TEditorDocument& Document() { return document_; }
    // The palette the view paints with (a second view of the same look needs it).
    const TULAColorPalette& Palette() const { return palette_; }

    // Marks every line for re-measuring and forgets cached fonts and pictures (after a view
    // switch, a zoom change or new character sets). Switches that change the layout are also
    // noticed by the next layout pass on its own.
    void InvalidateLayout();

    // The layout pass: measures every line whose layout-valid flag is clear and works out the
    // numerator column, line tops, total height, widest line and the caret information. Work on
    // untouched lines is limited to integer bookkeeping from the first changed row on.
    // When every line needs measuring (a new text, another font or zoom), `bottom` bounds the
    // pass: the lines below that document y and below the caret's line are left unmeasured,
    // taking no height, for a later pass. False when lines were left so.
    bool Layout(TCanvas& canvas, int bottom = std::numeric_limits<int>::max());

    int NumeratorWidth() const { return numeratorWidth_; }
    int TotalHeight() const { return totalHeight_; }
    int WidestLine() const { return widestLine_; }
    int LineTop(std::size_t row) const;
    int LineHeight(std::size_t row) const;
    // The row whose line covers a document y (the last row below the document).
    std::size_t RowAt(int y) const;
    const TCaretInfo& Caret() const { return caret_; }
    // The number a numbered line shows in the numerator column (as of the last layout pass);
    // nothing for other lines.
    std::optional<std::int64_t> LineNumeratorNumber(std::size_t row) const;

    // Paints the part of the document inside `view` (document coordinates) onto the canvas,
    // whose origin stands for the view's top-left corner: the caret line first, then every
    // other line in view, top to bottom, then the desktop colour below the last line. Before
    // each line other than the caret line `stop` is asked; when it says yes, painting ends
    // early and false is returned. Runs the layout pass first when it has not run since lines
    // were added or removed.
    bool Paint(TCanvas& canvas, const TRect& view, const std::function<bool()>& stop = {});

    // The document position at a point in document coordinates: the line under y, the item
    // whose middle is at or right of x, else the line end. The column counts bytes with the
    // caret marker left out (as selection positions do, and as PutCaret takes it after
    // RemoveCaret).
    TTextPosition HitTest(TCanvas& canvas, int x, int y);

    TScrollRange HorizontalScroll(int viewWidth) const;
    TScrollRange VerticalScroll(int viewHeight) const;
    // Moves the scroll offsets as little as needed to show the caret.
    void ScrollToCaret(int& scrollX, int& scrollY, int viewWidth, int viewHeight) const;

    // The status line for the current caret state.
    TStatusTexts Status(const std::string& fileType, const std::string& path) const;

private:
    friend class TLineWalker;

    void updateNumbering(TCanvas& canvas, bool structural);
    void findWidestLine();

    TEditorDocument& document_;
    const TULAColorPalette& palette_;
    int numeratorWidth_ = 0;
    int totalHeight_ = 0;
    int widestLine_ = 0;
    std::vector<int> lineTops_;  // per row, plus the total height at the end
    TCaretInfo caret_;
    std::unique_ptr<TViewCaches> caches_;
};

}  // namespace qw
