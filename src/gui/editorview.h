// The editor area of the main window: the paint box that shows the document, its scroll bars
// and the status line. Layout and painting are the document view's; this widget owns the
// off-screen picture they paint into, decides when to paint (a pending repaint is done when
// the event loop is idle) and runs the flash and selection scroll timers. Keys, mouse and the
// edit commands go to the editing controller it owns, with its undo history.
#pragma once

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "document/document.h"
#include "editor/editing.h"
#include "editor/spectrumkeyboard.h"
#include "editor/undo.h"
#include "editor/view.h"
#include "graphics/palette.h"
#include "gui/ctrlshortcuts.h"
#include "gui/keyrepeat.h"
#include "platform/qtcanvas.h"

class QKeyEvent;

namespace qw {

class TEditorView;

// The Windows virtual-key code (vk::) of a Qt key: letters, digits, caret keys, Backspace,
// Delete, Enter, Tab, Shift, Control, Caps Lock and Escape; 0 for any other key.
int VirtualKeyOf(int qtKey);
// The same for a key event. A digit key with Shift counts as the digit where the window system
// names it by its shifted character (Shift+9 comes as "(" on Linux): the digit is taken from the
// key's position, as a Spectrum takes CAPS SHIFT with a digit.
int VirtualKeyOf(const QKeyEvent& event);

// The controller's view of the drawing code: hit-testing, caret x and heights come from the
// editor view's document view, laid out first.
class TViewGeometry : public TCaretGeometry {
public:
    explicit TViewGeometry(TEditorView& owner) : owner_(owner) {}
    std::int32_t ColumnAt(std::size_t row, int x) override;
    int CaretX() override;
    int LineHeight(std::size_t row) override;
    int ViewHeight() override;

private:
    TEditorView& owner_;
};

// The surface the document is shown on: copies the off-screen picture and hands mouse and key
// input to the editor view.
class TPaintBox : public QWidget {
public:
    explicit TPaintBox(TEditorView& owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    // Tab is a key of the editor, not a focus move.
    bool focusNextPrevChild(bool next) override;

private:
    TEditorView& owner_;
};

class TEditorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int flashInterval = 200;   // ms
    static constexpr int scrollInterval = 60;   // ms
    static constexpr int scrollMargin = 5;      // pixels inside each edge of the paint box

    TEditorView(TEditorDocument& document, const TULAColorPalette& palette, QWidget* parent = nullptr);
    ~TEditorView() override;

    TEditorDocument& Document() { return document_; }
    TDocumentView& View() { return view_; }
    const TDocumentView& View() const { return view_; }
    // The editing controller and the undo history on the document.
    TEditor& Editor() { return editor_; }
    TUndoRecorder& Recorder() { return recorder_; }

    // After a command of the window ran on the controller: a change is laid out, the view
    // scrolls to the caret, the keyboard state shows; editStateChanged is sent either way.
    void CommandDone(bool changed);
    // Undo and redo with the layout and repaint they need.
    bool Undo();
    bool Redo();

    // Clipboard commands on the system clipboard.
    bool CopyToClipboard();
    bool CutToClipboard();
    bool PasteFromClipboard();
    bool PasteAvailable() const;

    // The edit commands on this editor (Undo, Redo, Cut, Copy, Paste, Select all), with their
    // Ctrl shortcuts while the Sinclair keyboard emulation is not in force; the main window
    // puts them into its Edit menu.
    QAction* UndoAction() const { return undoAction_; }
    QAction* RedoAction() const { return redoAction_; }
    QAction* CutAction() const { return cutAction_; }
    QAction* CopyAction() const { return copyAction_; }
    QAction* PasteAction() const { return pasteAction_; }
    QAction* SelectAllAction() const { return selectAllAction_; }
    // Enables the edit commands for the editor's state, completes the undo and redo captions
    // and gives or takes the Ctrl shortcuts. Runs with every editStateChanged.
    void UpdateCommands();
    // Whether Ctrl shortcuts are in force (the emulation is not).
    bool CtrlShortcutsOn() const { return ctrlShortcuts_.On(); }

    // The document changed: its changed lines are re-measured and everything is repainted
    // (with the scroll bars and the status line) when the event loop is next idle.
    void DocumentChanged();
    // The same, and afterwards the view scrolls so that the caret shows.
    void CaretMoved();
    // Only the picture needs painting again (flash, scrolling).
    void RequestLightRepaint();

    // The file type and path fields of the status line.
    void SetFileInfo(const QString& fileType, const QString& path);
    // The modified field of the status line, shown at once: the window's answer, which also
    // counts changes of the open file's blocks (until it is first given, the document's flag).
    void ShowModified(bool modified);

    // View switches: each marks every line for re-measuring and repaints.
    int Zoom() const { return document_.settings.zoom; }
    void SetZoom(int zoom);  // clamped to 1..8
    void SetShowColours(bool on);
    void SetShowControlCodes(bool on);
    void SetRasterJump(bool on);
    void SetWideIndex(int index);
    void SetSmallIndex(int index);
    void SetSinclairFont(bool on);
    void SetWindowsCursor(bool on);

    // Runs a pending layout and paint at once (what the idle handler does). With `fromIdle`
    // the key auto-repeat rule may stop the paint after the caret line; the repaint then stays
    // pending. Returns whether the whole view was painted.
    bool PaintPending(bool fromIdle);
    bool RepaintPending() const { return repaintPending_ || layoutPending_; }

    int ScrollX() const { return scrollX_; }
    int ScrollY() const { return scrollY_; }
    void ScrollTo(int x, int y);

    // The flash timer starts when the application becomes active and runs from then on.
    void OnApplicationActive();
    bool FlashTimerActive() const { return flashTimer_.isActive(); }
    // One tick of the flash timer: toggles the flash phase and asks for a light repaint.
    void FlashTick();
    // One tick of the selection scroll timer.
    void ScrollTick();

    TKeyRepeatTracker& Keys() { return keys_; }
    const QImage& Picture() const { return picture_; }
    QWidget* PaintBox() const { return paintBox_; }
    QScrollBar* HorizontalBar() const { return hbar_; }
    QScrollBar* VerticalBar() const { return vbar_; }
    const TStatusTexts& Status() const { return status_; }
    QToolButton* HelpButton() const { return helpButton_; }
    // The measuring canvas of the layout pass.
    TQtCanvas& MeasureCanvas() { return measureCanvas_; }

    // Input from the paint box (points in paint-box coordinates).
    void MousePressed(QPoint point);
    void MouseMoved(QPoint point);
    void MouseReleased(QPoint point);
    // Key input: the held-key record, then the controller (KeyDown, and KeyPress with the
    // typed character unless the key-down consumed the key). Returns whether the key was used.
    bool KeyPressed(QKeyEvent* event);
    void KeyReleased(QKeyEvent* event);
    // The held-key record alone.
    bool KeyPressed(int qtKey, bool autoRepeat);
    void KeyReleased(int qtKey, bool autoRepeat);
    // A key of the virtual keyboard, through the same controller handlers as the PC keyboard's.
    void VirtualKey(const TVirtualKeyEvent& event);
    void FocusLost();
    void PaintBoxResized();
    void PaintBoxPaint(QWidget& box);
    bool Selecting() const { return editor_.MouseSelecting(); }
    // Lays out changed lines now (hit-testing and caret moves need a current layout).
    void EnsureLayout();

signals:
    // Sent after every key, mouse action and command: the window refreshes its command states.
    void editStateChanged();
    // A key was pressed or the mouse clicked in the paint box (before the editor handles it).
    void userInput();

protected:
    void changeEvent(QEvent* event) override;

private:
    void scheduleIdle(int delay = 0);
    void idle();
    // Lays out the text; with a `bottom` (a document y) perhaps only down to there.
    void layoutNow(int bottom = std::numeric_limits<int>::max());
    void updateScrollBars();
    void updateStatus();
    void takeSystemColours();
    void viewSwitchChanged();
    TRect viewRect() const;
    TTextPosition hitTest(QPoint point);
    void applyOutcome(const TKeyOutcome& outcome);
    void createActions();
    QAction* addAction(const QString& caption, QKeySequence shortcut);
    void syncKeyboardState();

    TEditorDocument& document_;
    TDocumentView view_;
    TEditingContext context_;
    TEditor editor_;
    TUndoRecorder recorder_;
    TViewGeometry geometry_;
    TQtCanvas measureCanvas_;
    QImage picture_;
    TKeyRepeatTracker keys_;

    TPaintBox* paintBox_;
    QScrollBar* hbar_;
    QScrollBar* vbar_;
    QLabel* positionLabel_;
    QLabel* modifiedLabel_;
    QLabel* fileTypeLabel_;
    QLabel* modeLabel_;
    QToolButton* helpButton_;
    QLabel* pathLabel_;

    QTimer idleTimer_;
    QTimer flashTimer_;
    QTimer scrollTimer_;

    QString fileType_;
    QString path_;
    std::optional<bool> modifiedShown_;
    TStatusTexts status_;
    int scrollX_ = 0;
    int scrollY_ = 0;
    bool layoutPending_ = true;
    bool repaintPending_ = true;
    bool refreshPending_ = true;     // scroll bars and status line
    bool scrollToCaretPending_ = false;
    bool settingBars_ = false;
    QPoint lastPointer_;

    TCtrlShortcuts ctrlShortcuts_;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* selectAllAction_ = nullptr;
};

}  // namespace qw
