#include "gui/editorview.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWheelEvent>

#include <algorithm>

#include "editor/objectpreviews.h"
#include "platform/clipboard.h"
#include "windows/charactergridform.h"

namespace qw {
namespace {

TColour fromQColor(const QColor& colour) { return MakeColour(colour.red(), colour.green(), colour.blue()); }

QLabel* makeStatusLabel(QWidget* parent, int minimumWidth) {
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(minimumWidth);
    return label;
}

// The help button's colour, weight and slant for each look.
struct THelpStyle {
    QColor colour;
    bool bold;
    bool italic;
};

THelpStyle helpStyle(THelpLook look, const QColor& normal) {
    switch (look) {
    case hl_symbolShift: return {Qt::red, false, false};
    case hl_symbolCaps: return {normal, true, false};
    case hl_syntaxError: return {Qt::red, true, false};
    case hl_syntaxOkay: return {QColor(0, 128, 0), false, false};
    case hl_remark: return {QColor(0, 128, 0), false, true};
    case hl_string: return {Qt::blue, false, false};
    case hl_syntaxHelp: return {QColor(255, 0, 255), true, true};
    case hl_capsShift:
    case hl_hidden: break;
    }
    return {normal, false, false};
}

}  // namespace

// --- Paint box ---------------------------------------------------------------------------

TPaintBox::TPaintBox(TEditorView& owner) : QWidget(&owner), owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(16, 16);
}

void TPaintBox::paintEvent(QPaintEvent*) { owner_.PaintBoxPaint(*this); }

void TPaintBox::resizeEvent(QResizeEvent*) { owner_.PaintBoxResized(); }

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) owner_.MousePressed(event->position().toPoint());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) owner_.MouseMoved(event->position().toPoint());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) owner_.MouseReleased(event->position().toPoint());
}

void TPaintBox::wheelEvent(QWheelEvent* event) {
    const QPoint steps = event->angleDelta() / 120;
    if (event->modifiers() & Qt::ShiftModifier || steps.y() == 0) {
        owner_.HorizontalBar()->setValue(owner_.HorizontalBar()->value() -
                                         (steps.y() != 0 ? steps.y() : steps.x()) * 3 *
                                             owner_.HorizontalBar()->singleStep());
    } else {
        owner_.VerticalBar()->setValue(owner_.VerticalBar()->value() -
                                       steps.y() * 3 * owner_.VerticalBar()->singleStep());
    }
    event->accept();
}

void TPaintBox::keyPressEvent(QKeyEvent* event) {
    if (owner_.KeyPressed(event)) {
        event->accept();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TPaintBox::keyReleaseEvent(QKeyEvent* event) {
    owner_.KeyReleased(event);
    QWidget::keyReleaseEvent(event);
}

bool TPaintBox::event(QEvent* event) {
    // While the Sinclair keyboard emulation is in force Ctrl is symbol shift: Ctrl keys go to
    // the editor even where a window shortcut would take them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) &&
            owner_.Editor().EmulationActive()) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool TPaintBox::focusNextPrevChild(bool) { return false; }

void TPaintBox::focusOutEvent(QFocusEvent* event) {
    owner_.FocusLost();
    QWidget::focusOutEvent(event);
}

// --- Editor view -------------------------------------------------------------------------

TEditorView::TEditorView(TEditorDocument& document, const TULAColorPalette& palette, QWidget* parent)
    : QWidget(parent),
      document_(document),
      view_(document, palette),
      context_(document),
      editor_(context_),
      recorder_(document),
      geometry_(*this) {
    context_.recordChange = recorder_.RecordChangeHook();
    context_.convertObjectsToPreview = [this] { ConvertObjectsToPreview(document_, view_.Palette().Entries()); };
    editor_.geometry = &geometry_;
    paintBox_ = new TPaintBox(*this);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    setFocusProxy(paintBox_);

    auto* status = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(2);
    positionLabel_ = makeStatusLabel(status, 110);
    modifiedLabel_ = makeStatusLabel(status, 60);
    fileTypeLabel_ = makeStatusLabel(status, 70);
    modeLabel_ = makeStatusLabel(status, 80);
    helpButton_ = new QToolButton(status);
    helpButton_->setAutoRaise(true);
    helpButton_->setFocusPolicy(Qt::NoFocus);
    helpButton_->hide();
    pathLabel_ = makeStatusLabel(status, 0);
    pathLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLayout->addWidget(positionLabel_);
    statusLayout->addWidget(modifiedLabel_);
    statusLayout->addWidget(fileTypeLabel_);
    statusLayout->addWidget(modeLabel_);
    statusLayout->addWidget(helpButton_);
    statusLayout->addWidget(pathLabel_, 1);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(paintBox_, 0, 0);
    grid->addWidget(vbar_, 0, 1);
    grid->addWidget(hbar_, 1, 0);
    grid->addWidget(status, 2, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    paintBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(hbar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (settingBars_ || value == scrollX_) return;
        scrollX_ = value;
        RequestLightRepaint();
    });
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (settingBars_ || value == scrollY_) return;
        scrollY_ = value;
        RequestLightRepaint();
    });

    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, &TEditorView::idle);
    connect(&flashTimer_, &QTimer::timeout, this, &TEditorView::FlashTick);
    connect(&scrollTimer_, &QTimer::timeout, this, &TEditorView::ScrollTick);
    scrollTimer_.start(scrollInterval);

    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) OnApplicationActive();
        });
        if (QGuiApplication::applicationState() == Qt::ApplicationActive) OnApplicationActive();
    }

    createActions();
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TEditorView::UpdateCommands);
    connect(this, &TEditorView::editStateChanged, this, &TEditorView::UpdateCommands);

    takeSystemColours();
    DocumentChanged();
    UpdateCommands();
}

TEditorView::~TEditorView() {
    // The paint box reports its focus loss while it goes; it must go while this view is whole.
    delete paintBox_;
    paintBox_ = nullptr;
}

void TEditorView::takeSystemColours() {
    const QPalette pal = palette();
    view_.colours.window = fromQColor(pal.color(QPalette::Base));
    view_.colours.windowText = fromQColor(pal.color(QPalette::Text));
    view_.colours.buttonFace = fromQColor(pal.color(QPalette::Button));
    view_.colours.highlight = fromQColor(pal.color(QPalette::Highlight));
    view_.colours.highlightText = fromQColor(pal.color(QPalette::HighlightedText));
    view_.colours.desktop = fromQColor(pal.color(QPalette::Dark));
}

void TEditorView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        takeSystemColours();
        RequestLightRepaint();
    }
    QWidget::changeEvent(event);
}

// --- Repaint requests --------------------------------------------------------------------

void TEditorView::scheduleIdle(int delay) {
    if (idleTimer_.isActive() && idleTimer_.remainingTime() <= delay) return;
    idleTimer_.start(delay);
}

void TEditorView::DocumentChanged() {
    layoutPending_ = true;
    repaintPending_ = true;
    refreshPending_ = true;
    scheduleIdle();
}

void TEditorView::CaretMoved() {
    scrollToCaretPending_ = true;
    DocumentChanged();
}

void TEditorView::RequestLightRepaint() {
    repaintPending_ = true;
    scheduleIdle();
}

void TEditorView::idle() { PaintPending(true); }

// --- Layout and painting -----------------------------------------------------------------

TRect TEditorView::viewRect() const { return TRect{scrollX_, scrollY_, paintBox_->width(), paintBox_->height()}; }

void TEditorView::layoutNow(int bottom) {
    // A bounded pass measures what the view shows of a new text; the next idle pass does the rest.
    layoutPending_ = !view_.Layout(measureCanvas_, bottom);
    if (layoutPending_) scheduleIdle(0);
    updateScrollBars();
    if (scrollToCaretPending_) {
        scrollToCaretPending_ = false;
        int x = scrollX_, y = scrollY_;
        view_.ScrollToCaret(x, y, paintBox_->width(), paintBox_->height());
        ScrollTo(x, y);
    }
}

void TEditorView::updateScrollBars() {
    settingBars_ = true;
    const auto setBar = [](QScrollBar* bar, const TScrollRange& range) {
        if (range.enabled) {
            bar->setRange(0, std::max(0, range.maximum));
            bar->setPageStep(std::max(1, range.largeStep));
            bar->setSingleStep(std::max(1, range.smallStep));
        } else {
            bar->setRange(0, 0);
            bar->setValue(0);
        }
        bar->setEnabled(range.enabled);
    };
    setBar(hbar_, view_.HorizontalScroll(paintBox_->width()));
    setBar(vbar_, view_.VerticalScroll(paintBox_->height()));
    scrollX_ = hbar_->value();
    scrollY_ = vbar_->value();
    settingBars_ = false;
}

void TEditorView::ScrollTo(int x, int y) {
    settingBars_ = true;
    hbar_->setValue(x);
    vbar_->setValue(y);
    settingBars_ = false;
    if (hbar_->value() != scrollX_ || vbar_->value() != scrollY_) {
        scrollX_ = hbar_->value();
        scrollY_ = vbar_->value();
        RequestLightRepaint();
    }
}

bool TEditorView::PaintPending(bool fromIdle) {
    if (layoutPending_) {
        layoutNow(fromIdle ? scrollY_ + paintBox_->height() : std::numeric_limits<int>::max());
        refreshPending_ = true;
    } else if (refreshPending_) {
        updateScrollBars();
    }
    const QSize size(std::max(1, paintBox_->width()), std::max(1, paintBox_->height()));
    if (!repaintPending_ && picture_.size() == size) return true;
    if (picture_.size() != size) picture_ = QImage(size, QImage::Format_RGB32);

    bool complete;
    {
        TQtCanvas canvas(picture_);
        if (fromIdle) {
            complete = view_.Paint(canvas, viewRect(), [this] { return keys_.ShouldStopPainting(); });
        } else {
            complete = view_.Paint(canvas, viewRect());
        }
    }
    repaintPending_ = !complete;
    paintBox_->update();
    if (refreshPending_) {
        refreshPending_ = false;
        updateStatus();
    }
    // A paint cut short by a held key is finished once the key is released or has not
    // repeated for a while.
    if (!complete) scheduleIdle(100);
    return complete;
}

void TEditorView::PaintBoxPaint(QWidget& box) {
    const QSize size(std::max(1, box.width()), std::max(1, box.height()));
    if (picture_.size() != size) {
        // The picture must fit the box before anything can be shown; what it shows must be laid out.
        if (layoutPending_) layoutNow(scrollY_ + size.height());
        picture_ = QImage(size, QImage::Format_RGB32);
        TQtCanvas canvas(picture_);
        repaintPending_ = !view_.Paint(canvas, viewRect());
    }
    QPainter painter(&box);
    painter.drawImage(0, 0, picture_);
}

void TEditorView::PaintBoxResized() {
    refreshPending_ = true;
    RequestLightRepaint();
}

void TEditorView::updateStatus() {
    status_ = view_.Status(fileType_.toStdString(), path_.toStdString());
    if (modifiedShown_) status_.modified = *modifiedShown_ ? "modified" : "";
    positionLabel_->setText(QString::fromStdString(status_.position));
    modifiedLabel_->setText(QString::fromStdString(status_.modified));
    fileTypeLabel_->setText(QString::fromStdString(status_.fileType));
    modeLabel_->setText(QString::fromStdString(status_.mode));
    pathLabel_->setText(QString::fromStdString(status_.path));
    if (status_.helpLook == hl_hidden || status_.help.empty()) {
        helpButton_->hide();
    } else {
        const THelpStyle style = helpStyle(status_.helpLook, palette().color(QPalette::ButtonText));
        QPalette pal = helpButton_->palette();
        pal.setColor(QPalette::ButtonText, style.colour);
        helpButton_->setPalette(pal);
        QFont font = helpButton_->font();
        font.setBold(style.bold);
        font.setItalic(style.italic);
        helpButton_->setFont(font);
        QString caption = QString::fromStdString(status_.help);
        if (status_.helpHasMore) caption += QStringLiteral(" \u25BE");
        helpButton_->setText(caption);
        helpButton_->show();
    }
}

void TEditorView::ShowModified(bool modified) {
    modifiedShown_ = modified;
    status_.modified = modified ? "modified" : "";
    modifiedLabel_->setText(QString::fromStdString(status_.modified));
}

void TEditorView::SetFileInfo(const QString& fileType, const QString& path) {
    fileType_ = fileType;
    path_ = path;
    updateStatus();
}

// --- View switches -----------------------------------------------------------------------

void TEditorView::viewSwitchChanged() {
    view_.InvalidateLayout();
    DocumentChanged();
}

void TEditorView::SetZoom(int zoom) {
    document_.settings.zoom = std::clamp(zoom, 1, 8);
    viewSwitchChanged();
}

void TEditorView::SetShowColours(bool on) {
    view_.options.showColours = on;
    viewSwitchChanged();
}

void TEditorView::SetShowControlCodes(bool on) {
    view_.options.showControlCodes = on;
    viewSwitchChanged();
}

void TEditorView::SetRasterJump(bool on) {
    view_.options.rasterJump = on;
    viewSwitchChanged();
}

void TEditorView::SetWideIndex(int index) {
    view_.options.wideIndex = std::clamp(index, 0, 1);
    viewSwitchChanged();
}

void TEditorView::SetSmallIndex(int index) {
    view_.options.smallIndex = std::clamp(index, 0, 1);
    viewSwitchChanged();
}

void TEditorView::SetSinclairFont(bool on) {
    document_.settings.sinclairFont = on;
    viewSwitchChanged();
}

void TEditorView::SetWindowsCursor(bool on) {
    view_.options.windowsCursor = on;
    viewSwitchChanged();
}

// --- Timers ------------------------------------------------------------------------------

void TEditorView::OnApplicationActive() {
    if (!flashTimer_.isActive()) flashTimer_.start(flashInterval);
}

void TEditorView::FlashTick() {
    view_.flashPhase = !view_.flashPhase;
    RequestLightRepaint();
}

void TEditorView::ScrollTick() {
    if (!editor_.MouseSelecting()) return;
    const int dx = SelectionScrollDelta(lastPointer_.x(), paintBox_->width(), scrollMargin);
    const int dy = SelectionScrollDelta(lastPointer_.y(), paintBox_->height(), scrollMargin);
    if (dx == 0 && dy == 0) return;
    ScrollTo(scrollX_ + dx, scrollY_ + dy);
    MouseMoved(lastPointer_);
}

// --- Mouse and keys ----------------------------------------------------------------------

int VirtualKeyOf(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
    switch (qtKey) {
    case Qt::Key_Backspace: return vk::back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::enter;
    case Qt::Key_Shift: return vk::shift;
    case Qt::Key_Control: return vk::control;
    case Qt::Key_CapsLock: return vk::capsLock;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return vk::pageUp;
    case Qt::Key_PageDown: return vk::pageDown;
    case Qt::Key_End: return vk::end;
    case Qt::Key_Home: return vk::home;
    case Qt::Key_Left: return vk::left;
    case Qt::Key_Up: return vk::up;
    case Qt::Key_Right: return vk::right;
    case Qt::Key_Down: return vk::down;
    case Qt::Key_Delete: return vk::deleteKey;
    default: return 0;
    }
}

int VirtualKeyOf(const QKeyEvent& event) {
    const int key = VirtualKeyOf(event.key());
    if (key != 0 || !(event.modifiers() & Qt::ShiftModifier)) return key;
#if defined(Q_OS_LINUX)
    // X11 and Wayland key codes of the digit row, 1 to 9 and 0 (the same in the evdev and the
    // older XFree86 key code sets).
    const quint32 code = event.nativeScanCode();
    if (code >= 10 && code <= 18) return int('1' + (code - 10));
    if (code == 19) return '0';
#endif
    return 0;
}

namespace {

TKeyModifiers modifiersOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return {bool(modifiers & Qt::ShiftModifier), bool(modifiers & Qt::ControlModifier),
            bool(modifiers & Qt::AltModifier)};
}

}  // namespace

std::int32_t TViewGeometry::ColumnAt(std::size_t row, int x) {
    owner_.EnsureLayout();
    TDocumentView& view = owner_.View();
    return view.HitTest(owner_.MeasureCanvas(), x, view.LineTop(row)).column;
}

int TViewGeometry::CaretX() {
    owner_.EnsureLayout();
    return owner_.View().Caret().left;
}

int TViewGeometry::LineHeight(std::size_t row) {
    owner_.EnsureLayout();
    return owner_.View().LineHeight(row);
}

int TViewGeometry::ViewHeight() { return owner_.PaintBox()->height(); }

void TEditorView::EnsureLayout() { view_.Layout(measureCanvas_); }

TTextPosition TEditorView::hitTest(QPoint point) {
    if (layoutPending_) layoutNow();
    EnsureLayout();
    return view_.HitTest(measureCanvas_, point.x() + scrollX_, point.y() + scrollY_);
}

void TEditorView::MousePressed(QPoint point) {
    emit userInput();
    lastPointer_ = point;
    paintBox_->setFocus();
    // The controller takes the caret marker out while the mouse selects, so that positions
    // are those of the plain text; it returns at the selection's end on release.
    editor_.MouseDown(hitTest(point));
    DocumentChanged();
    emit editStateChanged();
}

void TEditorView::MouseMoved(QPoint point) {
    lastPointer_ = point;
    if (!editor_.MouseSelecting()) return;
    if (editor_.MouseMove(hitTest(point))) DocumentChanged();
}

void TEditorView::MouseReleased(QPoint point) {
    if (!editor_.MouseSelecting()) return;
    MouseMoved(point);
    editor_.MouseUp();
    CommandDone(true);
}

bool TEditorView::KeyPressed(int qtKey, bool /*autoRepeat*/) {
    keys_.Press(TrackedKeyCode(qtKey));
    return false;
}

void TEditorView::KeyReleased(int qtKey, bool autoRepeat) {
    // Auto-repeat sends releases between the repeated presses; the key is still held.
    if (autoRepeat) return;
    keys_.Release(TrackedKeyCode(qtKey));
    if (repaintPending_) scheduleIdle();
}

bool TEditorView::KeyPressed(QKeyEvent* event) {
    emit userInput();
    KeyPressed(event->key(), event->isAutoRepeat());
    if (editor_.MouseSelecting()) return true;
    const TKeyModifiers modifiers = modifiersOf(*event);
    const int key = VirtualKeyOf(*event);
    TKeyOutcome outcome = editor_.KeyDown(key, modifiers);
    bool used = outcome.handled;
    if (!outcome.handled && !modifiers.alt && !event->text().isEmpty()) {
        const int character = CharacterCodeOfText(event->text());
        if (character > 31) {
            const TKeyOutcome typed = editor_.KeyPress(std::uint32_t(character));
            outcome.changed = outcome.changed || typed.changed;
            outcome.keyboardChanged = outcome.keyboardChanged || typed.keyboardChanged;
            used = true;
        }
    }
    applyOutcome(outcome);
    return used;
}

void TEditorView::KeyReleased(QKeyEvent* event) {
    KeyReleased(event->key(), event->isAutoRepeat());
    if (event->isAutoRepeat()) return;
    applyOutcome(editor_.KeyUp(VirtualKeyOf(*event), modifiersOf(*event)));
}

void TEditorView::VirtualKey(const TVirtualKeyEvent& event) {
    if (editor_.MouseSelecting()) return;
    switch (event.kind) {
    case TVirtualKeyEvent::ke_down: applyOutcome(editor_.KeyDown(event.code, event.modifiers)); break;
    case TVirtualKeyEvent::ke_press: applyOutcome(editor_.KeyPress(std::uint32_t(event.code))); break;
    case TVirtualKeyEvent::ke_up: applyOutcome(editor_.KeyUp(event.code, event.modifiers)); break;
    }
}

void TEditorView::applyOutcome(const TKeyOutcome& outcome) {
    if (outcome.scroll != 0)
        vbar_->triggerAction(outcome.scroll < 0 ? QAbstractSlider::SliderSingleStepSub
                                                : QAbstractSlider::SliderSingleStepAdd);
    CommandDone(outcome.changed);
}

void TEditorView::syncKeyboardState() {
    const TCursorModes modes = editor_.CursorModes();
    const TKeyboardShift shift = editor_.Keyboard().shiftDisplay;
    if (modes.extended != view_.cursorModes.extended || modes.graphics != view_.cursorModes.graphics ||
        modes.capsLock != view_.cursorModes.capsLock || shift != view_.keyboardShift) {
        view_.cursorModes = modes;
        view_.keyboardShift = shift;
        // The layout pass re-measures the caret line for a new cursor letter; the status line
        // shows the shift state.
        DocumentChanged();
    }
}

void TEditorView::CommandDone(bool changed) {
    if (changed) CaretMoved();
    syncKeyboardState();
    emit editStateChanged();
}

bool TEditorView::Undo() {
    const bool done = recorder_.Undo(false);
    CommandDone(done);
    return done;
}

bool TEditorView::Redo() {
    const bool done = recorder_.Redo(false);
    CommandDone(done);
    return done;
}

bool TEditorView::CopyToClipboard() {
    std::unique_ptr<QMimeData> mime = ClipboardMimeData(editor_.Copy());
    if (!mime) return false;
    QGuiApplication::clipboard()->setMimeData(mime.release());
    emit editStateChanged();
    return true;
}

bool TEditorView::CutToClipboard() {
    std::unique_ptr<QMimeData> mime = ClipboardMimeData(editor_.Cut());
    if (!mime) return false;
    QGuiApplication::clipboard()->setMimeData(mime.release());
    CommandDone(true);
    return true;
}

bool TEditorView::PasteFromClipboard() {
    const bool changed = editor_.Paste(ClipboardDataFromMime(QGuiApplication::clipboard()->mimeData()));
    CommandDone(changed);
    return changed;
}

QAction* TEditorView::addAction(const QString& caption, QKeySequence shortcut) {
    auto* action = new QAction(caption, this);
    ctrlShortcuts_.Add(action, shortcut);
    // The commands act on this editor: their keys count while the focus is in it.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QWidget::addAction(action);
    return action;
}

void TEditorView::createActions() {
    undoAction_ = addAction(QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(undoAction_, &QAction::triggered, this, &TEditorView::Undo);
    redoAction_ = addAction(QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    connect(redoAction_, &QAction::triggered, this, &TEditorView::Redo);
    cutAction_ = addAction(QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(cutAction_, &QAction::triggered, this, &TEditorView::CutToClipboard);
    copyAction_ = addAction(QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(copyAction_, &QAction::triggered, this, &TEditorView::CopyToClipboard);
    pasteAction_ = addAction(QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(pasteAction_, &QAction::triggered, this, &TEditorView::PasteFromClipboard);
    selectAllAction_ = addAction(QStringLiteral("Select &all"), QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(selectAllAction_, &QAction::triggered, this, [this] { CommandDone(editor_.SelectAll()); });
}

void TEditorView::UpdateCommands() {
    undoAction_->setEnabled(recorder_.UndoEnabled());
    redoAction_->setEnabled(recorder_.RedoEnabled());
    const std::optional<std::string> undoHint = recorder_.CompleteHint("$undo");
    const std::optional<std::string> redoHint = recorder_.CompleteHint("$redo");
    undoAction_->setText(undoHint ? "&" + QString::fromStdString(*undoHint) : QStringLiteral("&Undo"));
    redoAction_->setText(redoHint ? "&" + QString::fromStdString(*redoHint) : QStringLiteral("&Redo"));
    const bool selection = !document_.SelectionEmpty();
    cutAction_->setEnabled(selection);
    copyAction_->setEnabled(selection);
    pasteAction_->setEnabled(PasteAvailable());

    ctrlShortcuts_.SetOn(!editor_.EmulationActive());
}

bool TEditorView::PasteAvailable() const {
    return ClipboardHasEditorData(QGuiApplication::clipboard()->mimeData());
}

void TEditorView::FocusLost() {
    keys_.ReleaseAll();
    // A selection the mouse can no longer finish ends here, with the caret back in place.
    if (editor_.MouseSelecting()) {
        editor_.MouseUp();
        CaretMoved();
    }
    if (repaintPending_) scheduleIdle();
}

}  // namespace qw
