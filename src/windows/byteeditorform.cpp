#include "windows/byteeditorform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/builtin_charsets.h"
#include "common/format.h"
#include "library/blocklist.h"
#include "library/blocktools.h"
#include "platform/clipboard.h"

namespace qw {

// ---- The view ----

TByteEditorView::TByteEditorView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("ByteEditorView"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    layout_ = ByteViewLayout(measure_, 0);
    setMinimumWidth(layout_.width + verticalScrollBar()->sizeHint().width() + 4);
}

void TByteEditorView::SetBytes(bytestring bytes) {
    editor_.Reset(std::move(bytes));
    layout_ = ByteViewLayout(measure_, editor_.Size());
    setMinimumWidth(layout_.width + verticalScrollBar()->sizeHint().width() + 4);
    updateScrollBar();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit Changed();
}

std::int64_t TByteEditorView::FirstRow() const { return verticalScrollBar()->value(); }

int TByteEditorView::visibleRows() const { return std::max(1, viewport()->height() / std::max(1, layout_.lineHeight)); }

void TByteEditorView::updateScrollBar() {
    const std::int64_t rows = layout_.Rows(editor_.Size());
    const std::int64_t last = std::max<std::int64_t>(0, rows - visibleRows());
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<std::int64_t>(last, 0x7FFFFFFF)));
    verticalScrollBar()->setPageStep(visibleRows());
    verticalScrollBar()->setSingleStep(1);
}

void TByteEditorView::ShowCaret() {
    // The layout grows its offset column with the size.
    const TByteViewLayout layout = ByteViewLayout(measure_, editor_.Size());
    if (layout.offsetDigits != layout_.offsetDigits) {
        layout_ = layout;
        setMinimumWidth(layout_.width + verticalScrollBar()->sizeHint().width() + 4);
    }
    updateScrollBar();
    const std::int64_t row = editor_.Caret() / kBytesPerRow;
    const std::int64_t first = FirstRow();
    if (row < first)
        verticalScrollBar()->setValue(static_cast<int>(row));
    else if (row >= first + visibleRows())
        verticalScrollBar()->setValue(static_cast<int>(row - visibleRows() + 1));
    viewport()->update();
    emit Changed();
}

void TByteEditorView::paintEvent(QPaintEvent*) {
    QImage image(viewport()->size(), QImage::Format_RGB32);
    {
        TQtCanvas canvas(image);
        PaintByteView(canvas, layout_, editor_, FirstRow(), image.width(), image.height(), StandardSinclairCharset(),
                      hasFocus());
    }
    QPainter painter(viewport());
    painter.drawImage(0, 0, image);
}

void TByteEditorView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void TByteEditorView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TByteEditorView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool TByteEditorView::focusNextPrevChild(bool next) {
    // Tab goes from one pane to the other; the dialog's other fields are reached by the mouse
    // and their shortcuts.
    (void)next;
    editor_.SetPane(editor_.Pane() == bp_hex ? bp_text : bp_hex);
    ShowCaret();
    return true;
}

void TByteEditorView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const std::int64_t caret = editor_.Caret();
    const std::int64_t page = static_cast<std::int64_t>(visibleRows()) * kBytesPerRow;
    bool handled = true;
    switch (event->key()) {
        case Qt::Key_Left: editor_.StepLeft(shift); break;
        case Qt::Key_Right: editor_.StepRight(shift); break;
        case Qt::Key_Up: editor_.MoveBy(-kBytesPerRow, shift); break;
        case Qt::Key_Down: editor_.MoveBy(kBytesPerRow, shift); break;
        case Qt::Key_PageUp: editor_.MoveBy(-page, shift); break;
        case Qt::Key_PageDown: editor_.MoveBy(page, shift); break;
        case Qt::Key_Home: editor_.MoveTo(control ? 0 : caret - caret % kBytesPerRow, shift); break;
        case Qt::Key_End:
            editor_.MoveTo(control ? editor_.Size() : caret - caret % kBytesPerRow + kBytesPerRow - 1, shift);
            break;
        case Qt::Key_Insert: editor_.SetInsertMode(!editor_.InsertMode()); break;
        case Qt::Key_Delete:
            if (!readOnly_) editor_.DeleteForward();
            break;
        case Qt::Key_Backspace:
            if (!readOnly_) editor_.DeleteBackward();
            break;
        default: handled = false; break;
    }
    if (!handled && control) {
        handled = true;
        switch (event->key()) {
            case Qt::Key_Z:
                if (!readOnly_) shift ? editor_.Redo() : editor_.Undo();
                break;
            case Qt::Key_Y:
                if (!readOnly_) editor_.Redo();
                break;
            case Qt::Key_A: editor_.SelectAll(); break;
            default: handled = false; break;
        }
    }
    if (!handled && !control && !event->text().isEmpty() && !readOnly_) {
        const std::u32string typed = event->text().toStdU32String();
        if (editor_.Pane() == bp_hex) {
            handled = typed.size() == 1 && typed[0] < 128 && editor_.TypeHexDigit(static_cast<char>(typed[0]));
        } else {
            bytestring codes;
            handled = SpectrumTextBytes(typed, codes);
            for (char code : codes) editor_.TypeByte(static_cast<std::uint8_t>(code));
        }
    }
    if (!handled) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    ShowCaret();
}

void TByteEditorView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const TByteViewHit hit = ByteViewHitTest(layout_, FirstRow(), at.x(), at.y(), editor_.Size());
    if (hit.offset < 0) return;
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    if (!extend) editor_.SetPane(hit.pane);
    editor_.MoveTo(hit.offset, extend, hit.nibble);
    ShowCaret();
}

void TByteEditorView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint at = event->position().toPoint();
    const TByteViewHit hit = ByteViewHitTest(layout_, FirstRow(), at.x(), std::max(0, at.y()), editor_.Size());
    if (hit.offset < 0) return;
    editor_.MoveTo(hit.offset, true);
    ShowCaret();
}

// ---- The dialog ----

TByteEditorForm::TByteEditorForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ByteEditor"));
    setWindowTitle(QStringLiteral("Byte editor"));
    view_ = new TByteEditorView(this);
    offsetEdit_ = new QLineEdit(this);
    offsetEdit_->setObjectName(QStringLiteral("OffsetEdit"));
    offsetEdit_->setPlaceholderText(QStringLiteral("16, 0x10 or 10h"));
    auto* goButton = new QPushButton(QStringLiteral("&Go"), this);
    findEdit_ = new QLineEdit(this);
    findEdit_->setObjectName(QStringLiteral("FindEdit"));
    findKind_ = new QComboBox(this);
    findKind_->addItem(QStringLiteral("Hex bytes"));
    findKind_->addItem(QStringLiteral("Text"));
    auto* nextButton = new QPushButton(QStringLiteral("Find &next"), this);
    auto* previousButton = new QPushButton(QStringLiteral("Find &previous"), this);
    insertBox_ = new QCheckBox(QStringLiteral("&Insert mode"), this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("ByteStatus"));
    checksum_ = new QLabel(this);
    checksum_->setObjectName(QStringLiteral("ByteChecksum"));
    correctBox_ = new QCheckBox(QStringLiteral("C&orrect the checksum"), this);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    for (QPushButton* button : {goButton, nextButton, previousButton}) button->setAutoDefault(false);
    buttons_->button(QDialogButtonBox::Ok)->setAutoDefault(false);

    auto* offsetLabel = new QLabel(QStringLiteral("Go to &offset:"), this);
    offsetLabel->setBuddy(offsetEdit_);
    auto* findLabel = new QLabel(QStringLiteral("&Find:"), this);
    findLabel->setBuddy(findEdit_);
    auto* goRow = new QHBoxLayout;
    goRow->addWidget(offsetLabel);
    goRow->addWidget(offsetEdit_);
    goRow->addWidget(goButton);
    goRow->addStretch(1);
    goRow->addWidget(insertBox_);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(findEdit_, 1);
    findRow->addWidget(findKind_);
    findRow->addWidget(nextButton);
    findRow->addWidget(previousButton);
    auto* checksumRow = new QHBoxLayout;
    checksumRow->addWidget(checksum_, 1);
    checksumRow->addWidget(correctBox_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(goRow);
    layout->addLayout(findRow);
    layout->addWidget(view_, 1);
    layout->addWidget(status_);
    layout->addLayout(checksumRow);
    layout->addWidget(buttons_);
    resize(view_->minimumWidth() + 40, 480);

    connect(goButton, &QPushButton::clicked, this, [this] { GoToOffset(); });
    connect(offsetEdit_, &QLineEdit::returnPressed, this, [this] { GoToOffset(); });
    connect(nextButton, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(previousButton, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { FindNext(true); });
    connect(insertBox_, &QCheckBox::toggled, this, [this](bool on) {
        view_->Editor().SetInsertMode(on);
        view_->setFocus();
    });
    connect(correctBox_, &QCheckBox::toggled, this, [this] { showState(); });
    connect(view_, &TByteEditorView::Changed, this, [this] {
        notice_.clear();
        showState();
    });
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TByteEditorForm::Setup(TBlockListControl& control, int index) {
    control_ = &control;
    index_ = index;
    bytestring bytes;
    if (!control.BlockBytesForTool(index, bytes)) return false;
    const TSpectrumFile& document = control.Document();
    setWindowTitle(QStringLiteral("Byte editor - [%1] %2")
                       .arg(QString::fromStdString(document.GetBlockNumberText(index)),
                            Cp1252ToQString(document.GetDescription1(index)).trimmed()));
    const bool editable = CanEditBlockBytes(document, index);
    view_->SetReadOnly(!editable);
    view_->SetBytes(std::move(bytes));
    insertBox_->setChecked(false);
    insertBox_->setEnabled(editable);
    correctBox_->setChecked(false);
    findEdit_->clear();
    offsetEdit_->clear();
    notice_.clear();
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(editable);
    showState();
    view_->setFocus();
    return true;
}

bool TByteEditorForm::Apply() {
    if (!control_ || view_->ReadOnly()) return false;
    const bool correct = !correctBox_->isHidden() && correctBox_->isChecked();
    if (!view_->Editor().Modified() && !correct) return false;
    return control_->ChangeBlockBytes(index_, view_->Editor().Bytes(), correct);
}

bool TByteEditorForm::Execute(TBlockListControl& control, int index) {
    if (!Setup(control, index)) return false;
    if (exec() != QDialog::Accepted) return false;
    return Apply();
}

bool TByteEditorForm::GoToOffset() {
    std::int64_t offset = 0;
    if (!ParseOffset(offsetEdit_->text().toStdString(), offset) || offset > view_->Editor().Size()) {
        notice_ = QStringLiteral("No offset %1 in %2 bytes").arg(offsetEdit_->text()).arg(view_->Editor().Size());
        showState();
        return false;
    }
    view_->Editor().MoveTo(offset);
    view_->ShowCaret();
    view_->setFocus();
    return true;
}

bool TByteEditorForm::FindNext(bool forward) {
    bytestring pattern;
    const bool hex = findKind_->currentIndex() == 0;
    bool read = false;
    if (hex) {
        const std::optional<std::string> bytes = ParseHexBytes(findEdit_->text().toStdString());
        read = bytes.has_value();
        if (read) pattern = *bytes;
    } else {
        read = SpectrumTextBytes(findEdit_->text().toStdU32String(), pattern);
    }
    if (!read || pattern.empty()) {
        notice_ = hex ? QStringLiteral("Type the bytes to find in hex: 3E 01 C9")
                      : QStringLiteral("The text holds a character the Spectrum has not got");
        showState();
        return false;
    }
    if (view_->Editor().Find(pattern, forward) < 0) {
        notice_ = QStringLiteral("Not found: %1").arg(findEdit_->text());
        showState();
        return false;
    }
    view_->ShowCaret();
    return true;
}

void TByteEditorForm::showState() {
    const TByteEditor& editor = view_->Editor();
    QString text;
    const std::int64_t caret = editor.Caret();
    const auto hexOf = [](std::int64_t value, int digits) {
        return QStringLiteral("%1h").arg(value, digits, 16, QLatin1Char('0')).toUpper().replace('H', 'h');
    };
    text = QStringLiteral("Offset %1 (%2)").arg(caret).arg(hexOf(caret, 4));
    if (caret < editor.Size()) {
        const int byte = static_cast<unsigned char>(editor.Bytes()[static_cast<std::size_t>(caret)]);
        text += QStringLiteral(", byte %1 (%2)").arg(byte).arg(hexOf(byte, 2));
    }
    if (editor.HasSelection())
        text += QStringLiteral("; %1 bytes selected").arg(editor.SelectionEnd() - editor.SelectionStart());
    text += QStringLiteral("; %1 bytes").arg(editor.Size());
    if (editor.Modified()) text += QStringLiteral(", changed");
    if (view_->ReadOnly()) text += QStringLiteral(" (this block's bytes cannot be changed here)");
    if (!notice_.isEmpty()) text += QStringLiteral(" - ") + notice_;
    status_->setText(text);

    std::optional<TRecordChecksum> sum;
    if (control_) sum = RecordChecksum(control_->Document(), index_, editor.Bytes());
    if (!sum) {
        checksum_->setText(QStringLiteral("No tape record: no checksum"));
        correctBox_->hide();
        return;
    }
    TRecordChecksum shown = *sum;
    if (correctBox_->isChecked()) shown.stored = -1;
    checksum_->setText(QString::fromStdString(RecordChecksumText(shown)));
    correctBox_->setVisible(sum->stored >= 0);
}

}  // namespace qw
