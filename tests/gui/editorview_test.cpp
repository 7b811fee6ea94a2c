#include "gui/editorview.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "gui/gui_support.h"

namespace qw {
namespace {

using namespace std::chrono_literals;

// An editor view on a listed program, shown at a fixed paint box size on the offscreen
// platform and fully painted once.
class EditorViewTest : public ::testing::Test {
protected:
    void open(int lineCount, QSize size = QSize(420, 300)) {
        ASSERT_TRUE(test::listProgram(document, lineCount));
        editor = std::make_unique<TEditorView>(document, palette);
        editor->resize(size);
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        ASSERT_TRUE(editor->PaintPending(false));
    }

    QRect lineRect(std::size_t row) const {
        const TDocumentView& view = editor->View();
        return QRect(0, view.LineTop(row) - editor->ScrollY(), editor->PaintBox()->width(), view.LineHeight(row));
    }

    TULAColorPalette palette;
    TEditorDocument document;
    std::unique_ptr<TEditorView> editor;
};

TEST_F(EditorViewTest, ScrollBarsFollowTheDocumentSize) {
    open(200);
    const TDocumentView& view = editor->View();
    const int boxHeight = editor->PaintBox()->height();
    ASSERT_GT(view.TotalHeight(), boxHeight);
    EXPECT_TRUE(editor->VerticalBar()->isEnabled());
    EXPECT_EQ(editor->VerticalBar()->maximum(), view.TotalHeight() - boxHeight);
    EXPECT_EQ(editor->VerticalBar()->pageStep(), boxHeight / 2);

    // Four times the zoom: four times the height and lines wider than the view.
    const int height1 = view.TotalHeight();
    editor->SetZoom(4);
    ASSERT_TRUE(editor->PaintPending(false));
    EXPECT_GE(view.TotalHeight(), 4 * height1 - 200);
    EXPECT_EQ(editor->VerticalBar()->maximum(), view.TotalHeight() - boxHeight);
    EXPECT_TRUE(editor->HorizontalBar()->isEnabled());
    EXPECT_EQ(editor->HorizontalBar()->maximum(), view.WidestLine() - editor->PaintBox()->width());

    // A short program fits: no scrolling, position 0.
    editor->SetZoom(1);
    editor->VerticalBar()->setValue(100);
    document.SetLines({});
    editor->DocumentChanged();
    ASSERT_TRUE(editor->PaintPending(false));
    EXPECT_FALSE(editor->VerticalBar()->isEnabled());
    EXPECT_EQ(editor->ScrollY(), 0);
}

TEST_F(EditorViewTest, ZoomIsKeptWithinOneToEight) {
    open(3);
    editor->SetZoom(0);
    EXPECT_EQ(editor->Zoom(), 1);
    editor->SetZoom(12);
    EXPECT_EQ(editor->Zoom(), 8);
    editor->SetZoom(3);
    EXPECT_EQ(document.settings.zoom, 3);
}

TEST_F(EditorViewTest, PictureShowsTheListingInSpectrumColours) {
    open(10);
    const QImage& picture = editor->Picture();
    ASSERT_EQ(picture.size(), editor->PaintBox()->size());
    // Paper 7 behind the listing, ink 0 for most of its text.
    const QRgb paper = test::rgbOf(palette.Paper(56));
    const QRgb ink = test::rgbOf(palette.Ink(56));
    EXPECT_GT(test::countPixels(picture, paper, lineRect(1)), lineRect(1).width() * lineRect(1).height() / 2);
    EXPECT_GT(test::countPixels(picture, ink, lineRect(1)), 10);
}

TEST_F(EditorViewTest, HeldKeyLimitsAnIdlePaintToTheCaretLine) {
    open(12);
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(5));
    editor->Keys() = TKeyRepeatTracker([&now] { return now; });
    TTextPosition caret;
    ASSERT_TRUE(document.FindCaret(caret));
    ASSERT_EQ(caret.row, 0);

    // Switching colours off changes every line's paper to the window colour.
    const QRgb spectrumPaper = test::rgbOf(palette.Paper(56));
    const QRect caretLine = lineRect(0), laterLine = lineRect(5);
    // (Anti-aliased text may blend into that grey here and there: a few pixels stay.)
    const int before = test::countPixels(editor->Picture(), spectrumPaper, laterLine);
    const int caretBefore = test::countPixels(editor->Picture(), spectrumPaper, caretLine);
    ASSERT_GT(before, laterLine.width() * laterLine.height() / 2);
    ASSERT_GT(caretBefore, caretLine.width() * caretLine.height() / 2);

    editor->KeyPressed(Qt::Key_A, false);
    editor->SetShowColours(false);
    EXPECT_FALSE(editor->PaintPending(true));
    EXPECT_TRUE(editor->RepaintPending());
    EXPECT_LT(test::countPixels(editor->Picture(), spectrumPaper, caretLine), caretBefore / 20) << "caret line repainted";
    EXPECT_EQ(test::countPixels(editor->Picture(), spectrumPaper, laterLine), before) << "later line untouched";

    // A paint that was not started by the idle handler is never cut short.
    now += 100ms;
    EXPECT_TRUE(editor->Keys().ShouldStopPainting());
    editor->SetShowColours(true);
    EXPECT_TRUE(editor->PaintPending(false));
    editor->SetShowColours(false);

    // Released, the pending repaint completes.
    editor->KeyReleased(Qt::Key_A, false);
    EXPECT_TRUE(editor->PaintPending(true));
    EXPECT_FALSE(editor->RepaintPending());
    EXPECT_LT(test::countPixels(editor->Picture(), spectrumPaper, laterLine), before / 20);
}

TEST_F(EditorViewTest, AutoRepeatReleaseDoesNotReleaseTheKey) {
    open(3);
    editor->KeyPressed(Qt::Key_B, false);
    editor->KeyReleased(Qt::Key_B, true);
    EXPECT_TRUE(editor->Keys().IsDown(TrackedKeyCode(Qt::Key_B)));
    editor->KeyReleased(Qt::Key_B, false);
    EXPECT_FALSE(editor->Keys().IsDown(TrackedKeyCode(Qt::Key_B)));
}

TEST_F(EditorViewTest, FlashTimerStartsWhenActiveAndTogglesThePhase) {
    open(3);
    editor->OnApplicationActive();
    ASSERT_TRUE(editor->FlashTimerActive());
    const bool phase = editor->View().flashPhase;
    editor->PaintPending(false);
    editor->FlashTick();
    EXPECT_NE(editor->View().flashPhase, phase);
    EXPECT_TRUE(editor->RepaintPending());
    editor->FlashTick();
    EXPECT_EQ(editor->View().flashPhase, phase);
    // The running timer toggles it on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->View().flashPhase != phase; }, 3000));
}

TEST_F(EditorViewTest, FlashingTextChangesColoursWithThePhase) {
    // FLASH 1 in a string: ink and paper swap while the phase is on.
    TSilentUserInterface ui;
    bytestring program;
    ASSERT_TRUE(BasLinesToProgram({"10 PRINT \"\x12\x01WWWWWWWW\""}, tm_128k, program, ui));
    InstallBuiltinCharsets(document.Charsets(), "");
    ASSERT_TRUE(OpenBasicBlock(document, programblock, program, ui));
    editor = std::make_unique<TEditorView>(document, palette);
    editor->resize(400, 200);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    ASSERT_TRUE(editor->PaintPending(false));
    const QImage off = editor->Picture().copy();
    editor->FlashTick();
    ASSERT_TRUE(editor->PaintPending(false));
    EXPECT_NE(editor->Picture(), off);
    editor->FlashTick();
    ASSERT_TRUE(editor->PaintPending(false));
    EXPECT_EQ(editor->Picture(), off);
}

TEST_F(EditorViewTest, ClickPutsTheCaretAndDragSelects) {
    open(20);
    const QPoint onLine3(lineRect(3).left() + 40, lineRect(3).center().y());
    QTest::mouseClick(editor->PaintBox(), Qt::LeftButton, {}, onLine3);
    TTextPosition caret;
    ASSERT_TRUE(document.FindCaret(caret));
    EXPECT_EQ(caret.row, 3);
    EXPECT_GT(caret.column, 1);
    EXPECT_TRUE(document.SelectionEmpty());

    const QPoint onLine6(lineRect(6).left() + 60, lineRect(6).center().y());
    QTest::mousePress(editor->PaintBox(), Qt::LeftButton, {}, onLine3);
    EXPECT_FALSE(document.FindCaret(caret)) << "no caret marker while the mouse selects";
    QMouseEvent move(QEvent::MouseMove, onLine6, editor->PaintBox()->mapToGlobal(onLine6), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->PaintBox(), &move);
    QTest::mouseRelease(editor->PaintBox(), Qt::LeftButton, {}, onLine6);
    EXPECT_EQ(document.anchor.row, 3);
    EXPECT_EQ(document.selectionEnd.row, 6);
    ASSERT_TRUE(document.FindCaret(caret));
    EXPECT_EQ(caret.row, 6);
}

TEST_F(EditorViewTest, ArrowKeysMoveTheCaretAndTheViewFollows) {
    open(200, QSize(420, 200));
    TTextPosition caret;
    QTest::keyClick(editor->PaintBox(), Qt::Key_Down);
    ASSERT_TRUE(document.FindCaret(caret));
    EXPECT_EQ(caret.row, 1);
    QTest::keyClick(editor->PaintBox(), Qt::Key_Right);
    TTextPosition moved;
    ASSERT_TRUE(document.FindCaret(moved));
    EXPECT_EQ(moved.row, 1);
    EXPECT_GT(moved.column, caret.column);
    QTest::keyClick(editor->PaintBox(), Qt::Key_Left);
    ASSERT_TRUE(document.FindCaret(moved));
    EXPECT_EQ(moved, caret);

    // Far down: the view scrolls so that the caret line shows.
    for (int i = 0; i < 60; ++i) QTest::keyClick(editor->PaintBox(), Qt::Key_Down);
    ASSERT_TRUE(editor->PaintPending(false));
    ASSERT_TRUE(document.FindCaret(caret));
    EXPECT_EQ(caret.row, 61);
    const TCaretInfo& info = editor->View().Caret();
    EXPECT_GT(editor->ScrollY(), 0);
    EXPECT_GE(info.lineTop, editor->ScrollY());
    EXPECT_LE(info.lineBottom, editor->ScrollY() + editor->PaintBox()->height());
}

TEST_F(EditorViewTest, SelectionScrollsTheViewNearTheEdge) {
    open(200, QSize(420, 200));
    editor->MousePressed(QPoint(30, 30));
    ASSERT_TRUE(editor->Selecting());
    const int height = editor->PaintBox()->height();
    editor->MouseMoved(QPoint(30, height + 20));  // 20 pixels below the box
    const int before = editor->ScrollY();
    editor->ScrollTick();
    EXPECT_EQ(editor->ScrollY(), before + 26);
    editor->MouseReleased(QPoint(30, height + 20));
    EXPECT_FALSE(editor->Selecting());
    const int after = editor->ScrollY();
    editor->ScrollTick();  // not selecting: nothing moves
    EXPECT_EQ(editor->ScrollY(), after);
}

TEST_F(EditorViewTest, LosingTheFocusWhileSelectingPutsTheCaretBack) {
    open(10);
    editor->MousePressed(lineRect(2).center());
    editor->MouseMoved(lineRect(4).center());
    TTextPosition caret;
    ASSERT_FALSE(document.FindCaret(caret));
    editor->FocusLost();
    EXPECT_FALSE(editor->Selecting());
    ASSERT_TRUE(document.FindCaret(caret));
    EXPECT_EQ(caret.row, 4);
    EXPECT_EQ(document.anchor.row, 2);
}

TEST_F(EditorViewTest, StatusLineTellsPositionAndMode) {
    open(5);
    editor->SetFileInfo("*.tap-file", "/some/where/game.tap");
    EXPECT_EQ(editor->Status().position, "Col:0, Row:1");
    EXPECT_EQ(editor->Status().mode, "Basic mode");
    EXPECT_EQ(editor->Status().fileType, "*.tap-file");
    EXPECT_EQ(editor->Status().path, "/some/where/game.tap");
    QTest::keyClick(editor->PaintBox(), Qt::Key_Down);
    ASSERT_TRUE(editor->PaintPending(false));
    EXPECT_EQ(editor->Status().position, "Col:0, Row:2");
}

}  // namespace
}  // namespace qw
