// The editor area driven by real key events: typing, the Sinclair keyboard emulation, undo
// through the Ctrl shortcuts and the system clipboard.
#include "gui/editorview.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "document/items.h"
#include "editor/builtin_charsets.h"
#include "platform/clipboard.h"

namespace qw {
namespace {

constexpr unsigned PRINT = 0xF5;
const bytestring caretMarker = bytesOf({cc_caret});

// An editor view on a Basic-mode document, active and with the focus in its paint box.
class EditingWidgetTest : public ::testing::Test {
protected:
    void open(std::vector<bytestring> lines, bool emulation) {
        InstallBuiltinCharsets(document.Charsets(), "");
        document.SetMode(em_basic);
        document.SetLines(std::move(lines));
        TTextPosition caret;
        ASSERT_TRUE(document.FindCaret(caret));
        document.CollapseSelection(caret);
        editor = std::make_unique<TEditorView>(document, palette);
        editor->Editor().options.sinclairKeyboard = emulation;
        editor->UpdateCommands();
        editor->resize(420, 300);
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        editor->PaintBox()->setFocus();
        ASSERT_TRUE(editor->PaintPending(false));
    }

    QWidget* box() const { return editor->PaintBox(); }

    TULAColorPalette palette;
    TEditorDocument document;
    std::unique_ptr<TEditorView> editor;
};

TEST_F(EditingWidgetTest, TypedLineIsTokenizedAndEnterEndsIt) {
    open({caretMarker}, false);
    QTest::keyClicks(box(), "10 print \"hello\"");
    QTest::keyClick(box(), Qt::Key_Return);
    ASSERT_EQ(document.LineCount(), 2u);
    EXPECT_EQ(document.Line(0), "  10" + bytesOf({PRINT}) + "\"hello\"");
    TTextPosition caret;
    ASSERT_TRUE(document.FindCaret(caret));
    EXPECT_EQ(caret.row, 1);
    EXPECT_TRUE(document.Modified());
    // The layout and repaint follow; the status line tells the new row.
    ASSERT_TRUE(editor->PaintPending(false));
    EXPECT_EQ(editor->Status().position.substr(editor->Status().position.find("Row")), "Row:2");
}

TEST_F(EditingWidgetTest, EmulationTypesKeywordsAndTakesCtrlAsSymbolShift) {
    open({caretMarker}, true);
    EXPECT_TRUE(editor->UndoAction()->shortcut().isEmpty()) << "Ctrl is symbol shift, not a shortcut";
    QTest::keyClicks(box(), "10 p");
    EXPECT_EQ(document.Line(0), "  10 " + bytesOf({PRINT}) + caretMarker);
    // Symbol shift + P is the double quote.
    QTest::keyClick(box(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(document.Line(0), "  10 " + bytesOf({PRINT}) + "\"" + caretMarker);

    // Emulation off: the Ctrl shortcuts come back with the next key.
    editor->Editor().options.sinclairKeyboard = false;
    QTest::keyClick(box(), Qt::Key_End);
    EXPECT_FALSE(editor->UndoAction()->shortcut().isEmpty());
}

TEST_F(EditingWidgetTest, CtrlZUndoesTypingAndCtrlYRedoesIt) {
    const bytestring original = "  10" + bytesOf({PRINT}) + "1" + caretMarker;
    open({original}, false);
    EXPECT_FALSE(editor->UndoAction()->isEnabled());
    QTest::keyClicks(box(), "23");
    const bytestring typed = document.Line(0);
    ASSERT_EQ(typed, "  10" + bytesOf({PRINT}) + "123" + caretMarker);
    EXPECT_TRUE(editor->UndoAction()->isEnabled());
    EXPECT_EQ(editor->UndoAction()->text(), "&Undo: Inserting text");

    QTest::keyClick(box(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document.Line(0), original);
    QTest::keyClick(box(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(document.Line(0), typed);
}

TEST_F(EditingWidgetTest, CopyAndPasteThroughTheSystemClipboardKeepColourCodes) {
    const bytestring ink = bytesOf({cc_ink, 2});
    open({"  10" + bytesOf({PRINT}) + "\"" + ink + "ab\"" + caretMarker}, false);
    QApplication::clipboard()->clear();
    EXPECT_FALSE(editor->PasteAction()->isEnabled());

    QTest::keyClick(box(), Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_FALSE(document.SelectionEmpty());
    QTest::keyClick(box(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat(privateClipboardMimeType));
    EXPECT_TRUE(mime->text().contains("\"ab\""));
    EXPECT_TRUE(editor->PasteAction()->isEnabled());

    QTest::keyClick(box(), Qt::Key_End);
    QTest::keyClick(box(), Qt::Key_V, Qt::ControlModifier);
    const bytestring& line = document.Line(0);
    const std::size_t first = line.find(ink);
    ASSERT_NE(first, bytestring::npos);
    EXPECT_NE(line.find(ink, first + ink.size()), bytestring::npos) << "the pasted copy keeps its INK code";
    EXPECT_EQ(document.LineCount(), 1u);
}

TEST(ClipboardText, Windows1252ConversionBothWays) {
    const std::string bytes = "a\x80\xA3\xE9";
    const QString text = Cp1252ToQString(bytes);
    EXPECT_EQ(text, QString::fromUtf8("a\u20AC\u00A3\u00E9"));
    EXPECT_EQ(QStringToCp1252(text), bytes);
    // Characters the code page lacks, inside and outside the basic plane.
    EXPECT_EQ(QStringToCp1252(QString::fromUtf8("x\u4E2Dy\U0001F600z")), "x?y?z");
}

}  // namespace
}  // namespace qw
