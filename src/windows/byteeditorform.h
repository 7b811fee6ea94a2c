// The byte editor: a block's bytes in hex and as Spectrum characters, edited in place, with
// insert and delete, going to an offset, finding bytes or text, undo, and the tape checksum of
// the block's record. The editing is TByteEditor's and the drawing byteview's; this is the Qt
// frame around them. Accepting writes the bytes back as one step of the block list's undo.
#pragma once

#include <QAbstractScrollArea>
#include <QDialog>

#include <cstdint>

#include "editor/byteeditor.h"
#include "editor/byteview.h"
#include "platform/qtcanvas.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace qw {

class TBlockListControl;

// The bytes as rows of hex pairs and characters; only the rows in view are drawn.
class TByteEditorView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TByteEditorView(QWidget* parent = nullptr);

    TByteEditor& Editor() { return editor_; }
    const TByteEditor& Editor() const { return editor_; }
    void SetBytes(bytestring bytes);
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool ReadOnly() const { return readOnly_; }
    const TByteViewLayout& Layout() const { return layout_; }
    std::int64_t FirstRow() const;
    // Scrolls so that the caret's row is in view, and repaints.
    void ShowCaret();

signals:
    // The caret, the selection or the bytes changed.
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void updateScrollBar();
    int visibleRows() const;

    TByteEditor editor_;
    TQtCanvas measure_;
    TByteViewLayout layout_;
    bool readOnly_ = false;
};

class TByteEditorForm : public QDialog {
    Q_OBJECT

public:
    explicit TByteEditorForm(QWidget* parent = nullptr);

    // Shows the bytes of block `index` of the control's document; on OK they go back into the
    // block (TBlockListControl::ChangeBlockBytes). True when the block changed.
    bool Execute(TBlockListControl& control, int index);
    // The parts of Execute for callers that show the dialog themselves.
    bool Setup(TBlockListControl& control, int index);
    bool Apply();

    TByteEditorView* View() const { return view_; }
    QLineEdit* OffsetEdit() const { return offsetEdit_; }
    QLineEdit* FindEdit() const { return findEdit_; }
    QComboBox* FindKind() const { return findKind_; }
    QCheckBox* InsertBox() const { return insertBox_; }
    QCheckBox* CorrectChecksumBox() const { return correctBox_; }
    QLabel* StatusLabel() const { return status_; }
    QLabel* ChecksumLabel() const { return checksum_; }
    QDialogButtonBox* Buttons() const { return buttons_; }
    // Finds the text of the find field (hex bytes or Spectrum text) forward or backward; false,
    // after saying so in the status line, when it is not there or cannot be read.
    bool FindNext(bool forward);
    bool GoToOffset();

private:
    void showState();

    TBlockListControl* control_ = nullptr;
    int index_ = -1;
    QString notice_;
    TByteEditorView* view_;
    QLineEdit* offsetEdit_;
    QLineEdit* findEdit_;
    QComboBox* findKind_;
    QCheckBox* insertBox_;
    QCheckBox* correctBox_;
    QLabel* status_;
    QLabel* checksum_;
    QDialogButtonBox* buttons_;
};

}  // namespace qw
