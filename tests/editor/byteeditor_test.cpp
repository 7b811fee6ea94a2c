// The byte editor's model (typing over and in between bytes, deleting, undo, finding) and its
// view (layout, hit-testing, drawing only the rows in view).
#include "editor/byteeditor.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/builtin_charsets.h"
#include "editor/byteview.h"
#include "support/fixed_canvas.h"

namespace qw {
namespace {

// Typing over a byte fills its high nibble and then its low nibble before the caret moves on. '4'
// on 0x00 gives 0x40 and nibble 1, then 'a' completes 0x4A and moves the caret to byte 1. 'g' is
// refused and changes nothing.
TEST(ByteEditor, HexDigitsTypeOverTheBytesAndAppendAtTheEnd) {
    TByteEditor editor(bytesOf({0x00, 0x11}));
    EXPECT_TRUE(editor.TypeHexDigit('4'));
    EXPECT_EQ(editor.Caret(), 0);
    EXPECT_EQ(editor.Nibble(), 1);
    EXPECT_TRUE(editor.TypeHexDigit('a'));
    EXPECT_EQ(editor.Bytes(), bytesOf({0x4A, 0x11}));
    EXPECT_EQ(editor.Caret(), 1);
    EXPECT_FALSE(editor.TypeHexDigit('g'));
    // Offset 2 equals the size, so it is the end position. 'F' there appends 0xF0 and 'E'
    // completes 0xFE, which leaves the caret at 3.
    editor.MoveTo(2);
    EXPECT_TRUE(editor.TypeHexDigit('F'));
    EXPECT_TRUE(editor.TypeHexDigit('E'));
    EXPECT_EQ(editor.Bytes(), bytesOf({0x4A, 0x11, 0xFE}));
    EXPECT_EQ(editor.Caret(), 3);
    EXPECT_TRUE(editor.Modified());
}

TEST(ByteEditor, InsertModePutsBytesInBetween) {
    TByteEditor editor(bytesOf({1, 2}));
    editor.SetInsertMode(true);
    editor.MoveTo(1);
    // In insert mode only the first digit inserts a byte (0xC0 at offset 1). The second digit
    // completes that same byte as 0xC9 rather than adding another.
    editor.TypeHexDigit('c');
    editor.TypeHexDigit('9');
    EXPECT_EQ(editor.Bytes(), bytesOf({1, 0xC9, 2}));
    editor.SetPane(bp_text);
    editor.TypeByte('A');
    EXPECT_EQ(editor.Bytes(), bytesOf({1, 0xC9, 'A', 2}));
    editor.SetInsertMode(false);
    // Overwrite mode replaces the byte at the caret, offset 3, which held 2, so the size stays at
    // four.
    editor.TypeByte('B');
    EXPECT_EQ(editor.Bytes(), bytesOf({1, 0xC9, 'A', 'B'}));
    // Typing over a selection: in insert mode it replaces it, else it starts at its first byte.
    editor.Select(1, 3);
    editor.TypeByte('x');
    EXPECT_EQ(editor.Bytes(), bytesOf({1, 'x', 'A', 'B'}));
    editor.SetInsertMode(true);
    // Selections are half-open: (0, 3) covers offsets 0 to 2, and those three bytes give way to
    // the single 'y'.
    editor.Select(0, 3);
    editor.TypeByte('y');
    EXPECT_EQ(editor.Bytes(), bytesOf({'y', 'B'}));
}

TEST(ByteEditor, DeletingAndUndoing) {
    TByteEditor editor(bytesOf({1, 2, 3, 4, 5}));
    editor.MoveTo(2);
    // DeleteForward removes the byte at the caret (3) and leaves the caret at 2. DeleteBackward
    // then removes the byte before it (2), so the caret drops to 1.
    EXPECT_TRUE(editor.DeleteForward());
    EXPECT_EQ(editor.Bytes(), bytesOf({1, 2, 4, 5}));
    EXPECT_TRUE(editor.DeleteBackward());
    EXPECT_EQ(editor.Bytes(), bytesOf({1, 4, 5}));
    EXPECT_EQ(editor.Caret(), 1);
    editor.Select(1, 3);
    EXPECT_TRUE(editor.DeleteBackward());
    EXPECT_EQ(editor.Bytes(), bytesOf({1}));
    editor.MoveTo(1);
    // The caret is at the end of the one remaining byte, so nothing follows it and the delete
    // reports false.
    EXPECT_FALSE(editor.DeleteForward());
    editor.InsertBytes("ab");
    EXPECT_EQ(editor.Bytes(), bytesOf({1, 'a', 'b'}));

    while (editor.CanUndo()) editor.Undo();
    EXPECT_EQ(editor.Bytes(), bytesOf({1, 2, 3, 4, 5}));
    EXPECT_EQ(editor.Caret(), 2);
    EXPECT_FALSE(editor.Modified());
    EXPECT_TRUE(editor.Redo());
    EXPECT_EQ(editor.Bytes(), bytesOf({1, 2, 4, 5}));
    // A new change forgets what could be redone.
    editor.TypeByte(9);
    EXPECT_FALSE(editor.CanRedo());

    // Reset drops the whole undo history along with the bytes and puts the caret at 0.
    editor.Reset(bytesOf({7}));
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.Caret(), 0);
}

TEST(ByteEditor, EmptyBlocksTakeTypingAtTheirEnd) {
    // A default editor holds no bytes. Deleting, stepping and finding all fail or stay at 0, but
    // typing still works at the end position, and a lone '1' makes 0x10.
    TByteEditor editor;
    EXPECT_FALSE(editor.DeleteForward());
    EXPECT_FALSE(editor.DeleteBackward());
    editor.StepRight(false);
    EXPECT_EQ(editor.Caret(), 0);
    EXPECT_EQ(editor.Find("x", true), -1);
    editor.TypeHexDigit('1');
    EXPECT_EQ(editor.Bytes(), bytesOf({0x10}));
}

TEST(ByteEditor, CaretStepsByNibblesInTheHexPane) {
    TByteEditor editor(bytesOf({1, 2, 3}));
    // In the hex pane each step moves one nibble: (0,0) to (0,1) to (1,0), and back again.
    editor.StepRight(false);
    EXPECT_EQ(editor.Caret(), 0);
    EXPECT_EQ(editor.Nibble(), 1);
    editor.StepRight(false);
    EXPECT_EQ(editor.Caret(), 1);
    EXPECT_EQ(editor.Nibble(), 0);
    editor.StepLeft(false);
    EXPECT_EQ(editor.Caret(), 0);
    EXPECT_EQ(editor.Nibble(), 1);
    editor.SetPane(bp_text);
    // The text pane steps whole bytes. A step with the flag set extends the selection from where
    // the caret was, so two such steps select [1, 3).
    editor.StepRight(false);
    EXPECT_EQ(editor.Caret(), 1);
    editor.StepRight(true);
    editor.StepRight(true);
    EXPECT_EQ(editor.SelectionStart(), 1);
    EXPECT_EQ(editor.SelectionEnd(), 3);
    // MoveBy clamps to 0 and to the size (3), the end position.
    editor.MoveBy(100, false);
    EXPECT_EQ(editor.Caret(), 3);
    editor.MoveBy(-100, false);
    EXPECT_EQ(editor.Caret(), 0);
}

TEST(ByteEditor, FindGoesRoundInBothDirections) {
    TByteEditor editor("abcXYabcXY");
    EXPECT_EQ(editor.Find("XY", true), 3);
    EXPECT_EQ(editor.SelectionStart(), 3);
    EXPECT_EQ(editor.SelectionEnd(), 5);
    // A search starts after the current selection. From [8, 10) the next forward match wraps round
    // to 3, and a backward search from 3 wraps to 8.
    EXPECT_EQ(editor.Find("XY", true), 8);
    EXPECT_EQ(editor.Find("XY", true), 3);  // round to the start
    EXPECT_EQ(editor.Find("XY", false), 8);  // round to the end
    EXPECT_EQ(editor.Find("XY", false), 3);
    // A failed search returns -1 and keeps the old selection. A pattern longer than the data can
    // never match.
    EXPECT_EQ(editor.Find("zz", true), -1);
    EXPECT_EQ(editor.SelectionStart(), 3);  // unchanged
    EXPECT_EQ(editor.Find("abcXYabcXYabc", true), -1);
}

TEST(ByteEditor, OffsetsAndSpectrumText) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t offset;
    };
    // Hex needs a 0x, # or $ prefix or an h suffix, so a bare "1f" is refused. Outer spaces are
    // trimmed, but a space between digits fails.
    const Case cases[] = {{"16", true, 16},   {" 0x10 ", true, 16}, {"#1F", true, 31}, {"$ff", true, 255},
                          {"10h", true, 16},  {"0", true, 0},       {"", false, 0},    {"-1", false, 0},
                          {"1f", false, 0},   {"0x", false, 0},     {"12 34", false, 0}};
    for (const Case& c : cases) {
        std::int64_t offset = -1;
        EXPECT_EQ(ParseOffset(c.text, offset), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(offset, c.offset) << c.text;
    }
    bytestring bytes;
    // '£' maps to 96, '©' to 127, and both '↑' and '^' map to 94. 'é' has no code, so the call
    // returns false.
    EXPECT_TRUE(SpectrumTextBytes(U"A\u00A3\u00A9\u2191^ ", bytes));
    EXPECT_EQ(bytes, bytesOf({'A', 96, 127, 94, 94, ' '}));
    EXPECT_FALSE(SpectrumTextBytes(U"\u00E9", bytes));
}

// ---- The view ----

TEST(ByteView, PointsFindTheirBytes) {
    test::TFixedCanvas canvas;
    const TByteViewLayout layout = ByteViewLayout(canvas, 40);
    const int y = layout.lineHeight + 1;  // the second row in view
    const TRect pair = layout.HexCell(3, 0);
    // Rows hold 16 bytes. Pixel row y lies in view row 1, and with the top row 0 that gives 1 * 16
    // + 3 = 19. The left digit of a pair is nibble 0 and the right digit is nibble 1.
    TByteViewHit hit = ByteViewHitTest(layout, 0, pair.left + 1, y, 40);
    EXPECT_EQ(hit.offset, 19);
    EXPECT_EQ(hit.pane, bp_hex);
    EXPECT_EQ(hit.nibble, 0);
    hit = ByteViewHitTest(layout, 0, pair.left + layout.digitWidth + 1, y, 40);
    EXPECT_EQ(hit.nibble, 1);
    // With the top row at 2, view row 0 starts at offset 32. Column 15 gives 47, which is past the
    // size of 40, while column 8 gives exactly 40.
    hit = ByteViewHitTest(layout, 2, layout.TextCell(15, 0).left + 1, 0, 40);
    EXPECT_EQ(hit.offset, -1);  // past the end
    hit = ByteViewHitTest(layout, 2, layout.TextCell(8, 0).left + 1, 0, 40);
    EXPECT_EQ(hit.offset, 40);  // the end, where typing appends
    EXPECT_EQ(hit.pane, bp_text);
    // Points in the offset column or above the view hit no byte.
    EXPECT_EQ(ByteViewHitTest(layout, 0, layout.offsetX + 1, y, 40).offset, -1);
    EXPECT_EQ(ByteViewHitTest(layout, 0, pair.left, -5, 40).offset, -1);
}

TEST(ByteView, OnlyTheRowsInViewAreDrawn) {
    test::TFixedCanvas canvas;
    // 8 << 20 bytes put the last offset at 0x7FFFFF, six hex digits.
    TByteEditor editor(bytestring(8 << 20, 'A'));
    const TByteViewLayout layout = ByteViewLayout(canvas, editor.Size());
    EXPECT_EQ(layout.offsetDigits, 6);  // up to 7FFFFF
    editor.MoveTo(0x7FFFF0);
    canvas.Clear();
    // Top row 0x7FFFF starts at 0x7FFFF0. Ten lines fit, yet only that row and the end row below
    // it exist, so none of the other 524,287 rows above are drawn.
    PaintByteView(canvas, layout, editor, 0x7FFFF, 400, 10 * layout.lineHeight, StandardSinclairCharset(), true);
    // The last row (its 16 bytes) and the row of the end position.
    EXPECT_EQ(canvas.Of(test::fc_pattern).size(), 16u);
    const std::vector<test::TCanvasCall> texts = canvas.Of(test::fc_text);
    ASSERT_EQ(texts.size(), 2u + 16);
    EXPECT_EQ(texts.front().text, "7FFFF0");
    EXPECT_EQ(texts[1].text, "41");
    // The caret is framed in both panes.
    EXPECT_EQ(canvas.Of(test::fc_frame).size(), 2u);

    canvas.Clear();
    // At the top of the block, three lines of height draw exactly three full rows of glyphs.
    PaintByteView(canvas, layout, editor, 0, 400, 3 * layout.lineHeight, StandardSinclairCharset(), false);
    EXPECT_EQ(canvas.Of(test::fc_pattern).size(), 3u * 16);
}

TEST(ByteView, CodesThatAreNoCharactersShowAsPoints) {
    test::TFixedCanvas canvas;
    TByteEditor editor(bytesOf({'A', 0x0D, 0x90, 0xF5}));
    const TByteViewLayout layout = ByteViewLayout(canvas, editor.Size());
    // Glyph rows come from the charset at code * 8, eight bytes per code.
    PaintByteView(canvas, layout, editor, 0, 400, layout.lineHeight, StandardSinclairCharset(), false);
    const std::vector<test::TCanvasCall> glyphs = canvas.Of(test::fc_pattern);
    // 'A' and the user-defined graphic 144 are glyphs; ENTER and the token PRINT are not.
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].rows, std::vector<std::uint8_t>(StandardSinclairCharset().begin() + 'A' * 8,
                                                        StandardSinclairCharset().begin() + 'A' * 8 + 8));
    // The second glyph belongs to byte 2, 0x90, so it sits in text column 2. The two skipped codes
    // still take up their columns.
    EXPECT_EQ(glyphs[1].rect.left, layout.TextCell(2, 0).left);
}

}  // namespace
}  // namespace qw
