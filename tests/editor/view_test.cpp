/*
 * Tests TDocumentView by building TEditorDocument lines from raw item bytes (keyword tokens,
 * colour and style codes, font changes, numerators, embedded objects and the caret mark), laying
 * them out and painting them onto a recording canvas, then checking the recorded draw calls.
 * Results are also read back from the per-line states the layout writes into the document, and
 * from the view's caret info, hit tests, scroll ranges and status texts. Each test runs Layout
 * before Paint, because painting uses the line states that Layout computes. Several tests check
 * incremental or bounded layouts against a fresh whole layout of the same text.
 */
#include "editor/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/items.h"
#include "support/picture_fixtures.h"
#include "support/fixed_canvas.h"
#include "vocabulary/numbers.h"

namespace qw {
namespace {

using test::fc_dotted;
using test::fc_fill;
using test::fc_frame;
using test::fc_image;
using test::fc_pattern;
using test::fc_text;
using test::TCanvasCall;

// Token byte values placed straight into BASIC lines; under token set 1 they are listed as the
// keywords they are named after, with blanks around them.
constexpr unsigned PRINT = 245, THEN = 203, REM = 234, IF = 250, LET = 241, RND = 165, FN = 168;
// The caret mark: a line holding this byte puts the caret there, so Caret(), the cursor letter and
// the hit-test and status columns all depend on it.
const bytestring caret = bytesOf({24});

// A font change item is code 30, the size, the name's length, then the name bytes; for example
// fontChange("Arial", 16) gives 30, 16, 5, "Arial".
bytestring fontChange(std::string_view name, unsigned size) {
    bytestring item = bytesOf({30, size, static_cast<unsigned>(name.size())});
    item += name;
    return item;
}

// Code 14 followed by an encoded Spectrum number; the listing skips it unless control codes are
// shown, and then it appears as a framed label.
bytestring hiddenNumber(extended value) { return bytesOf({14}) + EncodeSpectrumNumber(value); }

// Code 27, a mask of the style bits to change, then their new values; the tests use 1 italic, 2
// underline, 4 bold, 8 high, 16 low, 32 wide and 64 small.
bytestring styleChange(unsigned mask, unsigned values) { return bytesOf({27, mask, values}); }

bytestring repeated(char c, std::size_t count) { return bytestring(count, c); }

// The palette's default colour for a Spectrum colour number; in these tests ink 0 and paper 7 are
// the colours in force before any colour code.
TColour colour(int number, bool bright = false) { return TULAColorPalette::DefaultColour(number, bright); }

// An 8x8 set whose glyph c has every row equal to c, so that patterns tell which glyph was drawn.
bytestring countingCharset() {
    // The loop writes 256 glyphs of 8 rows, 2048 bytes, so it relies on charsetSize being at least
    // that.
    bytestring set(charsetSize, '\0');
    for (std::size_t c = 0; c < 256; ++c)
        for (std::size_t r = 0; r < 8; ++r) set[8 * c + r] = static_cast<char>(c);
    return set;
}

class DocumentView : public ::testing::Test {
protected:
    // The view keeps its per-line layout results in the document's states, so tests read widths
    // through doc.State().
    TEditorDocument doc;
    TULAColorPalette palette;
    // Declared after doc and palette so that both are constructed before the view that takes them.
    TDocumentView view{doc, palette};
    test::TFixedCanvas canvas;
    // Paint area of 800 by 600; rows below the last line are filled with the desktop colour down
    // to y 599.
    TRect area{0, 0, 800, 600};

    void setText(std::vector<bytestring> lines) { doc.SetLines(std::move(lines)); }
    void setBasic(std::vector<bytestring> lines, std::uint8_t tokenSet = 1) {
        // The mode and token set are set before the lines, so the lines are read as BASIC under
        // that set.
        doc.SetMode(em_basic);
        doc.SetTokenSet(tokenSet);
        doc.SetLines(std::move(lines));
    }
    void paint() {
        // Layout may itself record measuring calls on the canvas; clearing after it leaves only
        // Paint's drawing calls to be checked.
        view.Layout(canvas);
        canvas.Clear();
        view.Paint(canvas, area);
    }
    // The texts of a row in 8-pixel character cells (the fixed width of a 16-pixel font).
    std::string rowText(std::size_t row) const {
        // Slices the canvas text between the row's top and bottom into 8-pixel cells, so a
        // 16-pixel monospaced row reads as one string.
        const int top = view.LineTop(row);
        return canvas.LineText(top, top + view.LineHeight(row), 8);
    }
    // The first text call drawing exactly this text.
    TCanvasCall textCall(std::string_view text) const {
        for (const TCanvasCall& call : canvas.calls)
            if (call.kind == fc_text && call.text == text) return call;
        // The test goes on after the failure, and the empty call makes every later check on it
        // fail too.
        ADD_FAILURE() << "no text \"" << text << "\" was drawn";
        return {};
    }
    TColour fillAt(int x, int y) const {
        const TCanvasCall* fill = canvas.FillAt(x, y);
        // An unmistakable value when no fill covers the point, so a comparison with a real colour
        // fails.
        return fill ? fill->colour : 0xDEADBEEF;
    }
    // The text drawn at the caret's place.
    std::string cursorText() const {
        const TCaretInfo& info = view.Caret();
        // The cursor letter is the text drawn within the caret's line whose left edge equals the
        // caret's left.
        for (const TCanvasCall& call : canvas.TextsBetween(info.lineTop, info.lineBottom))
            if (call.rect.left == info.left) return call.text;
        return {};
    }
};

// --- Listing texts ------------------------------------------------------------------------

TEST_F(DocumentView, BasicLineShowsNumberKeywordWithItsBlanksAndString) {
    // The caret at the line's end shows cursor L. Cells are 8 pixels: "  10" is 0-31, " PRINT "
    // 32-87, the quote 88-95, hello from 96, and the L ends the row at 19 cells, 152 pixels.
    setBasic({"  10" + bytesOf({PRINT}) + "\"hello\"" + caret});
    paint();
    EXPECT_EQ(rowText(0), "  10 PRINT \"hello\"L");
    const TCanvasCall keyword = textCall(" PRINT ");
    EXPECT_EQ(keyword.rect.left, 32);
    EXPECT_EQ(keyword.rect.width, 56);
    EXPECT_EQ(keyword.colour, colour(0));
    EXPECT_EQ(keyword.font.name, "Courier New");
    // Runs of digits and letters are drawn as one piece each.
    EXPECT_EQ(textCall("10").rect.left, 16);
    EXPECT_EQ(textCall("hello").rect.left, 96);
    // x 100 falls inside "hello", whose background is paper 7.
    EXPECT_EQ(fillAt(100, 8), colour(7));
    // The recorded width counts the cursor cell: 18 cells of text plus 1 for L gives 152.
    EXPECT_EQ(doc.State(0).lineWidth, 152);
    EXPECT_EQ(doc.State(0).lineNumber, 10);
}

TEST_F(DocumentView, HiddenNumberTakesNoRoomUnlessControlCodesAreShown) {
    // "1", the hidden 2 and "+1" give "1+1" in the listing, whatever value the hidden number
    // holds.
    setBasic({"  20" + bytesOf({PRINT}) + "1" + hiddenNumber(2) + "+1"});
    paint();
    EXPECT_EQ(rowText(0), "  20 PRINT 1+1");

    view.options.showControlCodes = true;  // noticed by the layout pass
    paint();
    // The label replaces nothing: "  20 PRINT 1" ends at 12 cells, 96 pixels, where the 40-pixel
    // label sits before "+1".
    EXPECT_EQ(rowText(0), "  20 PRINT 1int 2+1");
    const TCanvasCall label = textCall("int 2");
    EXPECT_EQ(label.rect.left, 96);
    EXPECT_EQ(label.colour, 0x000000u);
    // The label's text is black on a yellow fill, inside a red frame.
    EXPECT_EQ(fillAt(label.rect.left + 1, label.rect.top + 1), 0xFFFF00u);
    const auto frames = canvas.Of(fc_frame);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].colour, 0xFF0000u);
    EXPECT_EQ(frames[0].rect, (TRect{96, 0, 40, 16}));
}

// Each case is laid out under its own token set; the same byte can list as different keywords, or
// as no keyword, depending on the set.
TEST_F(DocumentView, KeywordTextsBlanksAndFunctionNames) {
    struct Case {
        std::uint8_t tokenSet;
        bytestring line;
        std::string shown;
    };
    const Case cases[] = {
        // Leading blanks only where the previous piece does not end with one.
        {1, "  10" + bytesOf({IF}) + "a" + bytesOf({THEN, PRINT}) + "1", "  10 IF a THEN PRINT 1"},
        {1, "  10" + bytesOf({LET}) + "x=" + bytesOf({RND}), "  10 LET x=RND"},
        // 164 is PLAY at a statement start in Beta BASIC, USING elsewhere.
        {3, "  10" + bytesOf({164}) + ":" + bytesOf({PRINT, 164}), "  10 PLAY : PRINT USING "},
        {4, "  10" + bytesOf({PRINT, FN}) + "v(x)", "  10 PRINT MOD(x)"},
        {3, "  10" + bytesOf({PRINT, FN}) + "b$(x)", "  10 PRINT BIN$(x)"},
        {1, "  10" + bytesOf({PRINT, FN}) + "v(x)", "  10 PRINT FN v(x)"},
        {2, "  10" + bytesOf({163}), "  10 SPECTRUM "},
        {1, "  10" + bytesOf({163}), "  10T"},
        {1, "  10" + bytesOf({PRINT}) + "\"a\"\"b\"", "  10 PRINT \"a\"\"b\""},
        {1, "  10" + bytesOf({PRINT}) + "\"`", "  10 PRINT \"\xC2\xA3"},
        {1, "  10" + bytesOf({PRINT, 127}), "  10 PRINT \xC2\xA9"},
    };
    // The fixture is reused: setBasic replaces the lines and the token set before each paint.
    for (const Case& c : cases) {
        setBasic({c.line}, c.tokenSet);
        paint();
        EXPECT_EQ(rowText(0), c.shown) << "token set " << int(c.tokenSet);
    }
}

TEST_F(DocumentView, ContinuationLineStartsWithTheDottedMark) {
    // The second line starts with "_", which marks a continuation of the line above; the mark is
    // drawn as a dotted line instead of text.
    setBasic({"  10" + bytesOf({PRINT}) + "1:", "_" + bytesOf({PRINT}) + "2" + caret});
    paint();
    const auto dotted = canvas.Of(fc_dotted);
    ASSERT_EQ(dotted.size(), 2u);
    // Five 8-pixel cells wide, from x 0, at y 24, the middle of the second 16-pixel row.
    EXPECT_EQ(dotted[0].rect, (TRect{0, 24, 39, 0}));   // through the middle of "_____"
    EXPECT_EQ(dotted[1].rect, (TRect{39, 16, 0, 15}));  // at its right edge
    EXPECT_EQ(dotted[0].colour, 0x808080u);
    EXPECT_EQ(textCall(" PRINT ").rect.top, 16);
    // The continuation's text starts right after the 40 pixels of the mark.
    EXPECT_EQ(canvas.TextsBetween(16, 32)[0].rect.left, 40);
    EXPECT_EQ(cursorText(), "L");
}

// --- Colours ------------------------------------------------------------------------------

TEST_F(DocumentView, ColourCodesColourTheFollowingPiecesAcrossLines) {
    // Codes 16, 17 and 19 set ink, paper and bright; each is followed by its value and stays in
    // force across line ends, so "c" on the next line keeps ink 2 on paper 6.
    setText({"a" + bytesOf({16, 2, 17, 6}) + "b", "c" + bytesOf({19, 1}) + "d" + caret});
    paint();
    EXPECT_EQ(textCall("a").colour, colour(0));
    // x 2 lies on "a", drawn before any code, so it still has paper 7.
    EXPECT_EQ(fillAt(2, 2), colour(7));
    EXPECT_EQ(textCall("b").colour, colour(2));
    // x 10 lies on "b", after the paper code.
    EXPECT_EQ(fillAt(10, 2), colour(6));
    EXPECT_EQ(textCall("c").colour, colour(2));
    EXPECT_EQ(fillAt(2, 18), colour(6));
    EXPECT_EQ(textCall("d").colour, colour(2, true));
    // "d" follows the bright code, so its ink and paper are both the bright variants.
    EXPECT_EQ(fillAt(10, 18), colour(6, true));
    // The rest of the row takes the paper in force at the line end.
    EXPECT_EQ(fillAt(700, 2), colour(6));
}

// Code 18 sets flash and 20 sets inverse. Ink and paper swap when inverse is on, or when flash is
// on in the flash phase, but not both: with flash 1, inverse 1 and phase true they swap twice and
// end unswapped.
TEST_F(DocumentView, FlashSwapsColoursUnlessInverseIsOn) {
    struct Case {
        unsigned flash, inverse;
        bool phase, swapped;
    };
    const Case cases[] = {
        {0, 0, false, false}, {0, 0, true, false}, {1, 0, false, false}, {1, 0, true, true},
        {0, 1, false, true},  {0, 1, true, true},  {1, 1, false, true},  {1, 1, true, false},
    };
    for (const Case& c : cases) {
        setText({bytesOf({18, c.flash, 20, c.inverse}) + "x"});
        // The phase is read when painting, so it is set before each paint.
        view.flashPhase = c.phase;
        paint();
        const TCanvasCall x = textCall("x");
        const TColour ink = colour(0), paper = colour(7);
        EXPECT_EQ(x.colour, c.swapped ? paper : ink) << c.flash << c.inverse << c.phase;
        EXPECT_EQ(fillAt(x.rect.left, x.rect.top), c.swapped ? ink : paper) << c.flash << c.inverse << c.phase;
    }
}

TEST_F(DocumentView, ShowColoursOffUsesSystemColoursAndNothingFlashes) {
    // Code 29 is followed by eight row bytes and an attribute byte.
    const bytestring block = bytesOf({29, 1, 2, 3, 4, 5, 6, 7, 8, 0x17});  // paper 2, ink 7
    setText({bytesOf({16, 2, 17, 6, 18, 1}) + "x" + block});
    // Distinct system colours, so the checks can tell them from palette colours.
    view.colours.window = 0xFFFFF0;
    view.colours.windowText = 0x000010;
    view.flashPhase = true;
    // With colours off, ink, paper, flash and the block's attribute are all ignored; flash would
    // otherwise swap "x" in this phase.
    view.options.showColours = false;
    paint();
    EXPECT_EQ(textCall("x").colour, 0x000010u);
    EXPECT_EQ(fillAt(2, 2), 0xFFFFF0u);
    auto patterns = canvas.Of(fc_pattern);
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_EQ(patterns[0].colour, 0x000010u);
    EXPECT_EQ(patterns[0].background, 0xFFFFF0u);

    // With colours the block keeps its own attribute.
    view.options.showColours = true;
    view.flashPhase = false;
    paint();
    patterns = canvas.Of(fc_pattern);
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_EQ(patterns[0].colour, colour(7));
    EXPECT_EQ(patterns[0].background, colour(2));
    EXPECT_EQ(patterns[0].rows, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(DocumentView, SelectionIsHighlightedItemByItemOnItsEndLines) {
    setText({"abcd", "efgh" + caret});
    // Positions are column then row, with columns from 1: the selection runs from before "b" on
    // row 0 to before "g" on row 1.
    doc.SetSelection({2, 0}, {3, 1});
    paint();
    const TColour highlight = view.colours.highlight, highlightText = view.colours.highlightText;
    EXPECT_EQ(textCall("a").colour, colour(0));
    // Each selected character is drawn as its own piece in highlight colours, while unselected
    // ones keep ink 0.
    for (const char* selected : {"b", "c", "d", "e", "f"}) {
        const TCanvasCall call = textCall(selected);
        EXPECT_EQ(call.colour, highlightText) << selected;
        EXPECT_EQ(fillAt(call.rect.left, call.rect.top), highlight) << selected;
    }
    EXPECT_EQ(textCall("g").colour, colour(0));
    EXPECT_EQ(fillAt(700, 2), highlight);    // the first line's break is selected
    EXPECT_EQ(fillAt(700, 18), colour(7));  // the last line's is not
}

// --- Graphics -----------------------------------------------------------------------------

TEST_F(DocumentView, UserGraphicsShowAsUnderlinedLetters) {
    // Codes 144 and 146 are user graphics, listed as the letters A and C.
    setBasic({"  10" + bytesOf({PRINT, 144, 146})});
    paint();
    EXPECT_EQ(rowText(0), "  10 PRINT AC");
    EXPECT_TRUE(textCall("A").font.underline);
    EXPECT_TRUE(textCall("C").font.underline);
    EXPECT_FALSE(textCall(" PRINT ").font.underline);
}

TEST_F(DocumentView, UserGraphicInTheSinclairFontGetsAnUnderlineRow) {
    // The counting set makes each drawn pattern's rows name the glyph they came from.
    doc.Charsets().Set(standardCharsetName, countingCharset());
    doc.settings.sinclairFont = true;
    setBasic({"  10" + bytesOf({PRINT, 144})});
    paint();
    // Square 16-pixel glyphs: "  10" and " PRINT " take 11 cells, the graphic the 12th.
    const auto patterns = canvas.Of(fc_pattern);
    ASSERT_FALSE(patterns.empty());
    // The graphic is drawn last; its rows come from glyph A, with the last row replaced by a full
    // underline row.
    const TCanvasCall& graphic = patterns.back();
    EXPECT_EQ(graphic.rect, (TRect{176, 0, 16, 16}));
    EXPECT_EQ(graphic.rows, (std::vector<std::uint8_t>{'A', 'A', 'A', 'A', 'A', 'A', 'A', 255}));
    bool keyword = false;
    // A stretched pattern of 7 bytes per row holds the 7 glyphs of " PRINT " side by side, so its
    // first row starts with the first rows of blank and P.
    for (const TCanvasCall& call : patterns)
        if (call.bytesPerRow == 7 && call.rows[0] == ' ' && call.rows[1] == 'P') keyword = true;
    EXPECT_TRUE(keyword) << "\" PRINT \" is drawn as one stretched pattern";
}

TEST_F(DocumentView, BlockGraphicsFillTheirQuarters) {
    // 133 and 138 are block graphics; "  10 PRINT " fills 11 cells, so the graphics sit at x 88
    // and x 96.
    setBasic({"  10" + bytesOf({PRINT, 128 + 5, 128 + 10})});
    paint();
    std::vector<TRect> inked;
    for (const TCanvasCall& fill : canvas.Of(fc_fill))
        if (fill.colour == colour(0)) inked.push_back(fill.rect);
    // 133: top right and bottom right of the cell at x 88; 138: the left quarters at x 96.
    EXPECT_EQ(inked, (std::vector<TRect>{{92, 0, 4, 8}, {92, 8, 4, 8}, {96, 0, 4, 8}, {96, 8, 4, 8}}));
}

TEST_F(DocumentView, SpectrumFontStyles) {
    struct Case {
        bytestring style;
        std::vector<std::uint8_t> rows;
        TRect rect;
    };
    // Glyph 32 of the counting set has every row 0x20, the unstyled rows.
    const std::vector<std::uint8_t> plain(8, 0x20);
    const Case cases[] = {
        {styleChange(4, 4), {0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30}, {0, 0, 12, 12}},  // bold
        {styleChange(1, 1), {0x08, 0x10, 0x10, 0x20, 0x20, 0x40, 0x40, 0x80}, {0, 0, 12, 12}},  // italic
        {styleChange(2, 2), {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xFF}, {0, 0, 12, 12}},  // underline
        {styleChange(8, 8), plain, {0, 0, 12, 8}},    // high: two thirds at the top
        {styleChange(16, 16), plain, {0, 4, 12, 8}},  // low: two thirds at the bottom
        {styleChange(32, 32), plain, {0, 0, 18, 12}},  // wide: stretched
    };
    // Set once before the loop; every case draws glyph 32 from this counting set.
    doc.Charsets().Set(standardCharsetName, countingCharset());
    for (const Case& c : cases) {
        // A fresh one-line text for each case, so exactly one styled pattern is drawn.
        setText({fontChange("*QUILLWORK.CHR", 12) + c.style + " "});  // glyph 32: rows of 0x20
        paint();
        const auto patterns = canvas.Of(fc_pattern);
        ASSERT_EQ(patterns.size(), 1u);
        EXPECT_EQ(patterns[0].rows, c.rows);
        EXPECT_EQ(patterns[0].rect, c.rect);
    }
}

TEST_F(DocumentView, WideAndSmallStylesScaleTheWidth) {
    struct Case {
        bytestring style;
        int wideIndex, smallIndex, width;
    };
    // "ab" is two 8-pixel characters, 16 unstyled. Wide index 0 gives 24 and index 1 gives 32;
    // small index 0 gives 10 and index 1 gives 8.
    const Case cases[] = {
        {"", 0, 0, 16},
        {styleChange(32, 32), 0, 0, 24},
        {styleChange(32, 32), 1, 0, 32},
        {styleChange(64, 64), 0, 0, 10},
        {styleChange(64, 64), 0, 1, 8},
        {styleChange(96, 96), 0, 0, 24},  // wide wins over small
    };
    for (const Case& c : cases) {
        setText({c.style + "ab"});
        view.options.wideIndex = c.wideIndex;
        view.options.smallIndex = c.smallIndex;
        // Only Layout runs, because the width is read from the line state.
        view.Layout(canvas);
        EXPECT_EQ(doc.State(0).lineWidth, c.width) << c.wideIndex << c.smallIndex;
    }
}

TEST_F(DocumentView, ChxFontGlyphsAreCellsOfTheFontHeight) {
    // A 5-byte header followed by a table of 256 two-byte glyph offsets, all zero, 517 bytes in
    // all.
    bytestring chx = "CHX" + bytesOf({0, 0}) + bytestring(512, '\0');
    const auto glyphAt = [&](unsigned code) {
        const std::size_t offset = chx.size();
        // Stores the current end of the data as the glyph's little-endian offset, so it must be
        // called just before that glyph's bytes are appended.
        chx[5 + 2 * code] = static_cast<char>(offset & 0xFF);
        chx[6 + 2 * code] = static_cast<char>(offset >> 8);
    };
    glyphAt(32);  // plain 1 x 1
    chx += bytesOf({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    glyphAt('A');  // coloured 2 x 1: paper 1 ink 6, then paper 2 ink 5
    chx += bytesOf({0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0x0E, 2, 2, 2, 2, 2, 2, 2, 2, 0x15});
    doc.Charsets().Set("#TEST", chx);
    // In an 8-pixel font, A is two cells and B takes the blank's single cell: 16 + 8 = 24 pixels
    // wide.
    setText({fontChange("#TEST", 8) + "AB"});  // B has no glyph: the blank's stands in
    paint();
    EXPECT_EQ(doc.State(0).lineWidth, 24);
    EXPECT_EQ(doc.State(0).lineHeight, 8);
    const auto patterns = canvas.Of(fc_pattern);
    ASSERT_EQ(patterns.size(), 3u);
    EXPECT_EQ(patterns[0].rect, (TRect{0, 0, 8, 8}));
    // A's first cell carries its own attribute: ink 6 on paper 1.
    EXPECT_EQ(patterns[0].colour, colour(6));
    EXPECT_EQ(patterns[0].background, colour(1));
    EXPECT_EQ(patterns[1].rect, (TRect{8, 0, 8, 8}));
    EXPECT_EQ(patterns[1].colour, colour(5));
    EXPECT_EQ(patterns[2].colour, colour(0));  // plain cells take the current colours
    EXPECT_EQ(patterns[2].background, colour(7));
}

// --- Layout edge cases --------------------------------------------------------------------

TEST_F(DocumentView, TabsStopAtMultiplesOf128) {
    // 16 characters of 8 pixels end at 128: a full tab; 13 of 10 pixels end at 130: 126.
    setText({repeated('a', 16) + "\tb", fontChange("Arial", 20) + repeated('a', 13) + "\tb", caret});
    // "b" lands at 256 on both lines: row 0 jumps from 128 to the next multiple, row 1 from 130.
    paint();
    std::vector<int> lefts;
    for (const TCanvasCall& call : canvas.Of(fc_text))
        if (call.text == "b") lefts.push_back(call.rect.left);
    EXPECT_EQ(lefts, (std::vector<int>{256, 256}));
    // 256 plus the 8-pixel b on row 0, plus the 10-pixel b on row 1.
    EXPECT_EQ(doc.State(0).lineWidth, 264);
    EXPECT_EQ(doc.State(1).lineWidth, 266);
}

TEST_F(DocumentView, RasterJumpAlignsBlocksToTheirWidth) {
    // Code 28 followed by eight row bytes draws a 16-pixel block.
    const bytestring block = bytesOf({28, 1, 2, 3, 4, 5, 6, 7, 8});
    // Row 0: four 5-pixel characters end at 20; row 1: four 8-pixel characters end at 32.
    setText({fontChange("Arial", 10) + "aaaa" + fontChange("Arial", 16) + block, "aaaa" + block});
    for (const bool jump : {false, true}) {
        view.options.rasterJump = jump;
        // The rows are laid out again after each change of the option.
        paint();
        const auto patterns = canvas.Of(fc_pattern);
        ASSERT_EQ(patterns.size(), 2u);
        // With the jump, the block on row 0 moves from 20 up to 32, the next multiple of its
        // 16-pixel width; row 1 already ends at 32 and stays.
        EXPECT_EQ(patterns[0].rect, (TRect{jump ? 32 : 20, 0, 16, 16})) << jump;
        EXPECT_EQ(patterns[1].rect, (TRect{32, 16, 16, 16})) << jump;
        EXPECT_EQ(doc.State(0).lineWidth, jump ? 48 : 36);
    }
}

TEST_F(DocumentView, NumeratorAtColumnOneTakesNoRoomAndTheColumnShowsTheNumber) {
    setText({BuildNumerator(nk_start, 5) + "ab", "cd", BuildNumerator(nk_increment, 3) + "ef" + caret});
    paint();
    EXPECT_EQ(view.NumeratorWidth(), 16);  // "5 "
    EXPECT_EQ(textCall("ab").rect.left, 16);
    EXPECT_EQ(textCall("cd").rect.left, 16);
    const TCanvasCall five = textCall("5 "), eight = textCall("8 ");
    EXPECT_EQ(five.rect.left, 0);
    EXPECT_EQ(five.colour, view.colours.windowText);
    EXPECT_EQ(eight.rect.top, 32);
    // The column is filled with the button-face colour on every row, including the unnumbered one.
    for (int y : {0, 16, 32}) EXPECT_EQ(fillAt(3, y + 3), view.colours.buttonFace) << y;
    EXPECT_EQ(view.LineNumeratorNumber(2), 8);
    EXPECT_FALSE(view.LineNumeratorNumber(1).has_value());

    // A longer number widens the column, and every line moves right.
    doc.SetLine(2, BuildNumerator(nk_increment, 95) + "ef" + caret);
    paint();
    EXPECT_EQ(view.NumeratorWidth(), 32);  // "100 "
    EXPECT_EQ(textCall("cd").rect.left, 32);
    EXPECT_EQ(textCall("100 ").rect.top, 32);
}

TEST_F(DocumentView, NumeratorElsewhereShowsItsNumberAsALabel) {
    // The numerator after "x" is not at column 1, so it shows its number, 5 + 2 = 7, in the text
    // as a label.
    setText({BuildNumerator(nk_start, 5) + "ab", "x" + BuildNumerator(nk_increment, 2)});
    paint();
    EXPECT_EQ(rowText(1), "  x7");
    EXPECT_EQ(textCall("7").rect.left, 24);
}

TEST_F(DocumentView, NoNumberedLineMeansNoNumeratorColumn) {
    // Too short to be a numerator: an ordinary item.
    setText({"ab" + caret, BuildNumerator(nk_start, 5).substr(0, 10)});
    paint();
    EXPECT_EQ(view.NumeratorWidth(), 0);
    EXPECT_EQ(textCall("ab").rect.left, 0);
    EXPECT_EQ(view.LineHeight(1), 16);
    EXPECT_EQ(doc.State(1).lineWidth, 0);
    // No numerator column, so no button-face fill is drawn anywhere.
    for (const TCanvasCall& fill : canvas.Of(fc_fill)) EXPECT_NE(fill.colour, view.colours.buttonFace);
}

TEST_F(DocumentView, LineHeightIsTheTallestPieceAndPiecesAreBottomAligned) {
    setText({"a" + fontChange("Arial", 32) + "B" + fontChange("Arial", 16) + "c", fontChange("Arial", 8) + "d",
             BuildNumerator(nk_start, 1) + fontChange("Arial", 8) + "e"});
    paint();
    EXPECT_EQ(view.LineHeight(0), 32);
    // The 16-pixel "a" sits at the bottom of the 32-pixel line, so its top is at 16.
    EXPECT_EQ(textCall("a").rect.top, 16);
    EXPECT_EQ(textCall("B").rect.top, 0);
    EXPECT_EQ(fillAt(18, 2), colour(7));  // above the short piece: its paper
    // A line opening with a font change is as high as that font.
    EXPECT_EQ(view.LineHeight(1), 8);
    // A numbered line is at least as high as its number.
    EXPECT_EQ(view.LineHeight(2), 16);
    // 32 + 8 + 16 for the three lines.
    EXPECT_EQ(view.TotalHeight(), 56);
}

// --- Cursor -------------------------------------------------------------------------------

TEST_F(DocumentView, CursorLetters) {
    // The modes apply on top of the context letter: E and G replace it, C replaces only L, and a
    // shown syntax error puts "?" before it.
    struct Case {
        std::uint8_t tokenSet;
        bytestring line;
        TCursorModes modes;
        bool syntaxError;
        std::string letters;
    };
    const bytestring number = "  10";
    const Case cases[] = {
        {1, caret + number + bytesOf({PRINT}) + "1", {}, false, "K"},
        {1, number + caret, {}, false, "K"},
        {1, number + bytesOf({PRINT}) + "1:" + caret, {}, false, "K"},
        {1, number + bytesOf({IF}) + "a" + bytesOf({THEN}) + caret, {}, false, "K"},
        {1, number + bytesOf({PRINT}) + "\"ab" + caret + "\"", {}, false, "L"},
        {1, number + bytesOf({REM}) + "ab" + caret, {}, false, "L"},
        {1, number + bytesOf({PRINT}) + "a" + caret, {}, false, "L"},
        {1, number + bytesOf({PRINT}) + "\"ab" + caret, {}, true, "?L"},
        {1, number + caret, {true, false, false}, false, "E"},
        {1, number + caret, {false, true, false}, false, "G"},
        {1, number + bytesOf({PRINT}) + "a" + caret, {false, false, true}, false, "C"},
        {1, number + caret, {false, false, true}, false, "K"},
        {3, number + " " + caret, {}, false, "L"},  // Beta BASIC: a blank after the number
    };
    for (const Case& c : cases) {
        setBasic({c.line}, c.tokenSet);
        // Cursor modes and the error flag are view fields read when painting, set before each
        // paint.
        view.cursorModes = c.modes;
        view.syntaxErrorShown = c.syntaxError;
        paint();
        EXPECT_EQ(cursorText(), c.letters) << c.letters;
    }
}

TEST_F(DocumentView, CursorSwapsColoursInTheFlashPhase) {
    setText({"ab" + caret});
    for (const bool phase : {false, true}) {
        view.flashPhase = phase;
        paint();
        const TCanvasCall cursor = textCall("L");
        // In the flash phase the cursor's ink and paper swap, like flashing text.
        EXPECT_EQ(cursor.colour, phase ? colour(7) : colour(0));
        EXPECT_EQ(fillAt(cursor.rect.left, cursor.rect.top), phase ? colour(0) : colour(7));
    }
}

TEST_F(DocumentView, WindowsCursorIsABarInTextMode) {
    // Zoom 2 doubles the 8-pixel characters, so "ab" ends at 32.
    doc.settings.zoom = 2;
    setText({"ab" + caret + "c"});
    view.options.windowsCursor = true;
    paint();
    EXPECT_EQ(view.Caret().width, 3);
    EXPECT_EQ(view.Caret().left, 32);
    // The 3-pixel bar takes room, so "c" starts at 35 instead of 32.
    EXPECT_EQ(textCall("c").rect.left, 35);
    EXPECT_EQ(fillAt(33, 5), colour(0));
}

// --- Objects ------------------------------------------------------------------------------

bytestring twoPixelBmp() {
    // A 24-bit bitmap of 2 by 1 pixels: a 14-byte file header, a 40-byte info header and 8 bytes
    // of pixel data, 62 bytes in all, with the pixels starting at 54.
    bytestring bmp = "BM";
    appendDWordLE(bmp, 62);
    appendDWordLE(bmp, 0);
    appendDWordLE(bmp, 54);
    appendDWordLE(bmp, 40);
    appendDWordLE(bmp, 2);   // width
    appendDWordLE(bmp, 1);   // height
    appendWordLE(bmp, 1);
    appendWordLE(bmp, 24);
    for (int k = 0; k < 6; ++k) appendDWordLE(bmp, 0);
    // Each pixel is stored blue, green, red; the 6-byte row is padded to 8 because rows are kept
    // to multiples of 4 bytes.
    bmp += bytesOf({0, 0, 255, 0, 255, 0, 0, 0});  // red, green, padding
    return bmp;
}

TEST_F(DocumentView, PicturesAreDrawnAtZoomTimesTheirSize) {
    doc.settings.zoom = 2;
    // "a" is 16 pixels wide at zoom 2, so the picture starts at 16 and is drawn 4 by 2.
    setText({"a" + BuildPlainObject("BMP", twoPixelBmp())});
    paint();
    const auto images = canvas.Of(fc_image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].imageWidth, 2);
    EXPECT_EQ(images[0].rect, (TRect{16, 30, 4, 2}));  // bottom-aligned in a 32-pixel line
}

TEST_F(DocumentView, PictureEditorImagesAndMapsAreDrawn) {
    setText({BuildPlainObject("CCP", test::PictureFixture("ring.ccp")) +
                 BuildPlainObject("ccm", test::PictureFixture("tiles.ccm")),
             BuildPlainObject("CCP", "Colourcrafter image\r\n\r\n2")});
    paint();
    const auto images = canvas.Of(fc_image);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].imageWidth, 16);
    EXPECT_EQ(images[1].imageWidth, 32);
    EXPECT_EQ(images[1].rect.height, 16);
    // A text that does not decode is the symbol.
    EXPECT_EQ(textCall("CCP").font.pixelHeight, 12);
}

TEST_F(DocumentView, OtherObjectsAreASymbolWithTheirExtension) {
    doc.settings.zoom = 2;
    setText({BuildPlainObject("tap", "xyz"), BuildPreviewObject("SNA", "data", "", 0)});
    paint();
    // The symbol is a 32-pixel square, doubled to 64 by zoom 2, and it sets both the row height
    // and the line width.
    EXPECT_EQ(view.LineHeight(0), 64);
    EXPECT_EQ(view.Document().State(0).lineWidth, 64);
    EXPECT_EQ(fillAt(5, 5), 0xFFFF00u);
    const TCanvasCall tap = textCall("TAP");
    EXPECT_EQ(tap.font.pixelHeight, 24);
    // "TAP" is three 12-pixel characters doubled, 36 pixels, centred in the 64-pixel square; the
    // extension is shown in capitals.
    EXPECT_EQ(tap.rect.left, (64 - 36) / 2);
    EXPECT_EQ(textCall("SNA").rect.top, 64 + (64 - 24) / 2);
    // Each of the two symbols has its own frame.
    EXPECT_EQ(canvas.Of(fc_frame).size(), 2u);

    view.options.showControlCodes = true;
    paint();
    // With codes shown, the object lists as a label: the kind, the extension and the data's size,
    // 3 bytes for "xyz".
    EXPECT_EQ(rowText(0), "file TAP 3");
}

// --- Hit-testing and scrolling ------------------------------------------------------------

TEST_F(DocumentView, HitTestPicksTheItemWhoseMiddleIsAtOrRightOfX) {
    setText({"abc", caret + "xyz"});
    view.Layout(canvas);
    struct Case {
        int x, y;
        TTextPosition expected;
    };
    const Case cases[] = {
        {0, 5, {1, 0}},   {4, 5, {1, 0}},   {5, 5, {2, 0}},   {12, 5, {2, 0}},  {13, 5, {3, 0}},
        {20, 5, {3, 0}},  {21, 5, {4, 0}},  {500, 5, {4, 0}}, {2, 20, {1, 1}},  {5, 20, {1, 1}},
        {13, 20, {2, 1}}, {500, 20, {4, 1}}, {15, 900, {2, 1}},
    };
    for (const Case& c : cases) {
        const TTextPosition hit = view.HitTest(canvas, c.x, c.y);
        EXPECT_EQ(hit, c.expected) << c.x << "," << c.y;
    }
}

// A pass bounded at a document y measures a new text down to there and the caret's line,
// leaves the rest for the next pass, and that pass gives what one whole pass gives.
TEST_F(DocumentView, ABoundedLayoutMeasuresTheViewAndTheCaretLineFirst) {
    std::vector<bytestring> lines(200, "line");
    lines[10] = "a line wider than the others";
    for (const std::size_t caretRow : {std::size_t{0}, std::size_t{120}}) {
        std::vector<bytestring> text = lines;
        text[caretRow] += caret;
        setText(text);
        // False means the pass stopped before measuring every line.
        EXPECT_FALSE(view.Layout(canvas, 100)) << caretRow;
        // 16-pixel lines: rows 0-6 reach below y 100; the caret's line is measured too.
        const std::size_t measured = std::max<std::size_t>(7, caretRow + 1);
        EXPECT_EQ(view.LineTop(measured - 1), static_cast<int>(16 * (measured - 1))) << caretRow;
        EXPECT_EQ(view.TotalHeight(), static_cast<int>(16 * measured)) << caretRow;
        EXPECT_EQ(view.Caret().lineTop, static_cast<int>(16 * caretRow)) << caretRow;
        // The second bounded call measures the rest, since no new text needs it first, and reports
        // a whole pass.
        EXPECT_TRUE(view.Layout(canvas, 100)) << "the rest is no new text: measured whole";

        // A separate document and view, so the whole pass shares no states with the bounded one.
        TEditorDocument again;
        again.SetLines(text);
        TDocumentView whole{again, palette};
        EXPECT_TRUE(whole.Layout(canvas));
        EXPECT_EQ(view.TotalHeight(), whole.TotalHeight());
        EXPECT_EQ(view.WidestLine(), whole.WidestLine());
        EXPECT_EQ(view.LineTop(199), whole.LineTop(199));
        EXPECT_EQ(view.Caret().lineTop, whole.Caret().lineTop);
    }
}

TEST_F(DocumentView, ScrollToCaretMovesAsLittleAsNeeded) {
    std::vector<bytestring> lines(100, "line");
    lines[50] += caret;
    setText(lines);
    view.Layout(canvas);
    // Row 50 of 16-pixel lines starts at 800; the caret follows "line", 4 cells, at 32.
    ASSERT_EQ(view.Caret().lineTop, 800);
    ASSERT_EQ(view.Caret().left, 32);

    int x = 0, y = 0;
    view.ScrollToCaret(x, y, 200, 160);
    EXPECT_EQ(x, 0);
    // Scrolling down only until the caret's bottom, 816, reaches the view's 160-pixel bottom.
    EXPECT_EQ(y, 816 - 160);

    x = 100;
    y = 900;
    view.ScrollToCaret(x, y, 200, 160);
    EXPECT_EQ(x, 32);
    // The caret lies above and left of the view, so the view's top and left move onto it.
    EXPECT_EQ(y, 800);

    x = 0;
    view.ScrollToCaret(x, y, 20, 160);
    // The caret cell's right edge is 40, so a 20-pixel-wide view starts at 20.
    EXPECT_EQ(x, 40 - 20);

    const TScrollRange vertical = view.VerticalScroll(160);
    EXPECT_TRUE(vertical.enabled);
    EXPECT_EQ(vertical.maximum, 1600 - 160);
    // Half of the 160-pixel page, and one 16-pixel line for the small step.
    EXPECT_EQ(vertical.largeStep, 80);
    EXPECT_EQ(vertical.smallStep, 16);
    // The widest line, "line" plus the cursor cell, 40 pixels, fits in 200.
    EXPECT_FALSE(view.HorizontalScroll(200).enabled);
    const TScrollRange horizontal = view.HorizontalScroll(30);
    EXPECT_TRUE(horizontal.enabled);
    EXPECT_EQ(horizontal.maximum, 40 - 30);
    EXPECT_EQ(horizontal.smallStep, 4);
}

// --- Painting -----------------------------------------------------------------------------

TEST_F(DocumentView, PaintsOnlyTheLinesInViewAndTheDesktopBelow) {
    std::vector<bytestring> lines;
    for (int k = 0; k < 1000; ++k) lines.push_back("line " + std::to_string(k));
    lines[3] += caret;
    setText(lines);
    view.Layout(canvas);
    canvas.Clear();
    // Rows of 16 pixels: y 8000 is row 500, and a 160-pixel rect holds rows 500-509, drawn at
    // canvas tops 0 to 144.
    view.Paint(canvas, {0, 8000, 800, 160});
    std::vector<std::string> texts;
    for (const TCanvasCall& call : canvas.Of(fc_text)) {
        EXPECT_GE(call.rect.top, 0);
        EXPECT_LT(call.rect.top, 160);
        texts.push_back(call.text);
    }
    EXPECT_EQ(texts.front(), "line 500");
    EXPECT_EQ(texts.back(), "line 509");
    EXPECT_EQ(texts.size(), 10u);

    // Scrolled sideways: only the pieces inside the view, at canvas positions.
    setText({repeated('a', 100) + bytesOf({20, 1}) + repeated('b', 100)});  // no caret: item by item
    view.Layout(canvas);
    canvas.Clear();
    view.Paint(canvas, {400, 0, 80, 16});
    const auto drawn = canvas.Of(fc_text);
    // Pixels 400-479 hold ten 8-pixel characters, drawn at canvas x 0 to 72.
    ASSERT_EQ(drawn.size(), 10u);
    EXPECT_EQ(drawn.front().rect.left, 0);
    EXPECT_EQ(drawn.back().rect.left, 72);

    setText({"a" + caret, "b"});
    paint();
    // Two lines end at y 32; everything below down to the paint area's bottom is desktop.
    EXPECT_EQ(fillAt(5, 40), view.colours.desktop);
    EXPECT_EQ(fillAt(5, 599), view.colours.desktop);
}

TEST_F(DocumentView, PaintStopsAfterTheCaretLineWhenAsked) {
    std::vector<bytestring> lines(20, "text");
    lines[5] += caret;
    setText(lines);
    view.Layout(canvas);
    canvas.Clear();
    int asked = 0;
    // The callback is asked after each painted line and true stops the paint, which then returns
    // false; the third answer is true, so three lines are painted.
    EXPECT_FALSE(view.Paint(canvas, area, [&] { return ++asked > 2; }));
    EXPECT_EQ(asked, 3);
    std::vector<int> tops;
    for (const TCanvasCall& call : canvas.Of(fc_text))
        if (call.text == "text") tops.push_back(call.rect.top);
    // The caret's line, row 5 at 80, is painted first, then rows from the top.
    EXPECT_EQ(tops, (std::vector<int>{80, 0, 16}));
}

// --- Layout bookkeeping -------------------------------------------------------------------

TEST_F(DocumentView, OnlyChangedLinesAreMeasured) {
    std::vector<bytestring> lines;
    for (int k = 0; k < 2000; ++k) lines.push_back("line " + std::to_string(k));
    lines[1000] += caret;
    setText(lines);
    view.Layout(canvas);
    // The counter is reset after the first full layout, so only the second pass is counted.
    canvas.textWidthCalls = 0;
    bytestring changed = doc.Line(1000);
    changed.insert(0, "x");
    doc.SetLine(1000, changed);
    view.Layout(canvas);
    EXPECT_LE(canvas.textWidthCalls, 30);  // two short lines, item by item
    // One byte inserted before the caret moves it from column 10 to 11.
    EXPECT_EQ(view.Caret().position, (TTextPosition{11, 1000}));
}

TEST_F(DocumentView, IncrementalLayoutAgreesWithAFullOne) {
    std::vector<bytestring> lines;
    for (int k = 0; k < 60; ++k) lines.push_back("line " + std::to_string(k) + repeated('w', k % 7));
    // A numerator at the top puts every row under a numerator column.
    lines[0] = BuildNumerator(nk_start, 1) + lines[0];
    lines[40] += caret;
    setText(lines);
    view.Layout(canvas);

    const auto check = [&](const char* step) {
        view.Layout(canvas);
        // States are copied because the fresh view below writes its own states into the same
        // document.
        const std::vector<TLineState> incremental = doc.States();
        const int total = view.TotalHeight(), widest = view.WidestLine(), numerator = view.NumeratorWidth();
        std::vector<int> tops;
        for (std::size_t row = 0; row < doc.LineCount(); ++row) tops.push_back(view.LineTop(row));
        const TCaretInfo caretInfo = view.Caret();

        TDocumentView fresh(doc, palette);
        // Forces the fresh view to measure every line rather than rely on any states already in
        // the document.
        fresh.InvalidateLayout();
        fresh.Layout(canvas);
        EXPECT_EQ(total, fresh.TotalHeight()) << step;
        EXPECT_EQ(widest, fresh.WidestLine()) << step;
        EXPECT_EQ(numerator, fresh.NumeratorWidth()) << step;
        for (std::size_t row = 0; row < doc.LineCount(); ++row) {
            EXPECT_EQ(tops[row], fresh.LineTop(row)) << step << " row " << row;
            // Compares the copied incremental widths with the states the fresh view has just
            // rewritten.
            EXPECT_EQ(incremental[row].lineWidth, doc.State(row).lineWidth) << step << " row " << row;
        }
        EXPECT_EQ(caretInfo.position, fresh.Caret().position) << step;
        EXPECT_EQ(caretInfo.lineTop, fresh.Caret().lineTop) << step;
        EXPECT_EQ(caretInfo.left, fresh.Caret().left) << step;
    };
    // A tall font inside the line raises its height and so every top below it; the closing font
    // change returns to 16.
    doc.InsertLine(10, "x" + fontChange("Arial", 40) + "tall" + fontChange("Arial", 16));
    check("insert a tall line above the caret");
    doc.DeleteLine(3);
    check("delete a line above the caret");
    // The count stays and the rows in between keep their records, but they move up.
    const bytestring tall = doc.Line(9);
    doc.DeleteLine(9);
    doc.InsertLine(30, tall);
    check("move the tall line below the caret");
    // This font change has no closing change, so its size carries into the lines after it.
    doc.InsertLine(45, fontChange("Arial", 24) + "bigger");
    check("a font change runs on into the following lines");
    // A four-digit number widens the numerator column and moves every line right.
    doc.SetLine(20, BuildNumerator(nk_increment, 1000) + "numbered");
    check("a numerator widens the column");
    // Growing and then shrinking the same line checks that the widest width both rises and falls
    // back.
    doc.SetLine(59, doc.Line(59) + repeated('w', 200));
    check("the widest line grows");
    doc.SetLine(59, "short");
    check("the widest line shrinks");
    doc.DeleteLine(doc.LineCount() - 1);
    check("delete the last line");
    doc.InsertLine(0, bytesOf({16, 2}) + "first", true);
    check("insert a colour code at the top");
}

TEST_F(DocumentView, CaretInfoFollowsRowsMovedByEditsElsewhere) {
    std::vector<bytestring> lines(100, "text");
    lines[50] = "te" + caret + "xt";
    setText(lines);
    view.Layout(canvas);
    // Two lines inserted above the caret's row 50 move it to row 52 with no edit on its own line.
    doc.InsertLine(10, "new");
    doc.InsertLine(11, "new");
    view.Layout(canvas);
    EXPECT_EQ(view.Caret().position, (TTextPosition{3, 52}));
    EXPECT_EQ(view.Caret().lineTop, 52 * 16);
    // "te", two items, precede the caret on its line.
    EXPECT_EQ(view.Caret().itemCountBefore, 2u);
    EXPECT_EQ(view.Caret().itemBefore, 2u);
}

TEST_F(DocumentView, SurvivesLinesOfAnyBytes) {
    // Truncated items, stray control codes, broken objects and fonts: drawn or skipped, never
    // read past the line.
    std::uint32_t seed = 12345;
    // A fixed linear congruential generator, so every run builds the same random lines.
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    doc.Charsets().Set(standardCharsetName, countingCharset());
    // A CHX font whose table and glyph data are all 7s, so its offsets point at bytes that do not
    // form valid glyphs.
    doc.Charsets().Set("#BROKEN", "CHX" + bytestring(600, '\x07'));
    for (const TEditorMode mode : {em_text, em_basic}) {
        std::vector<bytestring> lines;
        for (int k = 0; k < 150; ++k) {
            bytestring line;
            const int length = static_cast<int>(next() % 48);
            for (int i = 0; i < length; ++i) appendByte(line, next() % 256);
            // Every seventh line ends with a font change, alternating between the broken font and
            // the Spectrum one at random sizes.
            if (k % 7 == 0) line += fontChange(k % 2 ? "#BROKEN" : "*QUILLWORK.CHR", next() % 40);
            if (k % 11 == 0) line += bytesOf({23, ':', '1', ':', 255, 255});
            lines.push_back(line);
        }
        lines[75] += caret;
        doc.SetMode(mode);
        doc.SetLines(lines);
        // Each random text is laid out, painted and hit-tested both with and without control codes
        // and raster jump.
        for (const bool codes : {false, true}) {
            view.options.showControlCodes = codes;
            view.options.rasterJump = codes;
            paint();
            EXPECT_GT(view.TotalHeight(), 0);
            for (int y = 0; y < view.TotalHeight(); y += 37)
                for (int x : {0, 13, 200, 5000}) {
                    const TTextPosition hit = view.HitTest(canvas, x, y);
                    // Columns count from 1, so a line's size + 1 is the position after its last
                    // byte and the highest a hit may return.
                    ASSERT_LE(static_cast<std::size_t>(hit.column), doc.Line(static_cast<std::size_t>(hit.row)).size() + 1);
                }
        }
    }
}

// --- Status line --------------------------------------------------------------------------

TEST_F(DocumentView, StatusTexts) {
    setBasic({"  10" + bytesOf({REM}) + "ab" + caret, "  20" + bytesOf({PRINT}) + "\"" + repeated('x', 35)});
    doc.SetModified(true);
    view.Layout(canvas);
    TStatusTexts status = view.Status("TAP file", "/tmp/a.tap");
    // The column is the count of bytes before the caret: "  10", the REM token and "ab" make 7;
    // the row counts from 1.
    EXPECT_EQ(status.position, "Col:7, Row:1");
    EXPECT_EQ(status.modified, "modified");
    EXPECT_EQ(status.mode, "Basic mode");
    EXPECT_EQ(status.fileType, "TAP file");
    EXPECT_EQ(status.path, "/tmp/a.tap");
    // The caret is inside a REM, so the help shows the REM's syntax.
    EXPECT_EQ(status.help, "REM [<remarks>]");
    EXPECT_EQ(status.helpLook, hl_remark);

    // Help captions in their order: shift state, syntax check, REM / string, syntax help.
    view.syntaxCheckCaption = [](THelpCaption& caption) {
        caption = {"Basic program okay!", hl_syntaxOkay, false};
        return true;
    };
    // The syntax check caption takes precedence over the REM help.
    EXPECT_EQ(view.Status("", "").help, "Basic program okay!");
    view.keyboardShift = ks_symbolCaps;
    status = view.Status("", "");
    // A shift state takes precedence over the syntax check caption.
    EXPECT_EQ(status.help, "Symbol+Caps");
    EXPECT_EQ(status.helpLook, hl_symbolCaps);
    view.keyboardShift = ks_none;
    view.syntaxCheckCaption = nullptr;

    doc.SetLines({"  10" + bytesOf({REM}) + "ab", "  20" + bytesOf({PRINT}) + "\"" + repeated('x', 35) + caret});
    doc.SetModified(false);
    view.Layout(canvas);
    status = view.Status("", "");
    // 4 + 1 + 1 + 35 bytes before the caret on row 2.
    EXPECT_EQ(status.position, "Col:41, Row:2");
    EXPECT_EQ(status.modified, "");
    // The caret sits after 35 characters inside a string, so the help reports the string position.
    EXPECT_EQ(status.help, "String Pos: 35 (col=3)");
    EXPECT_EQ(status.helpLook, hl_string);

    view.syntaxHelpCaption = [](THelpCaption& caption) {
        caption = {"PRINT [items]", hl_syntaxHelp, true};
        return true;
    };
    // The caret directly after PRINT, outside any REM or string, so the syntax help caption is
    // used.
    doc.SetLines({"  10" + bytesOf({PRINT}) + caret});
    view.Layout(canvas);
    status = view.Status("", "");
    EXPECT_EQ(status.help, "PRINT [items]");
    EXPECT_TRUE(status.helpHasMore);

    doc.SetMode(em_text);
    view.Layout(canvas);
    status = view.Status("", "");
    EXPECT_EQ(status.mode, "Text mode");
    // Text mode shows no help, and its look is hidden.
    EXPECT_EQ(status.help, "");
    EXPECT_EQ(status.helpLook, hl_hidden);
}

}  // namespace
}  // namespace qw
