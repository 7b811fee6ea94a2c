// The data block composer, "Add/insert a new datablock...": a new header and data pair made
// from a file on disk (CODE at an address, a 6912-byte SCREEN$, a BAS text's program with its
// variables, or one of its arrays) or from bytes of a block of the open file, put at the end,
// before or after the selected block. The blocks are made by the core (ComposeFileBlocks) and
// inserted as one step of the block list's undo.
#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

#include "common/bytes.h"
#include "library/blocktools.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qw {

class TBlockListControl;

class TDataBlockComposerForm : public QDialog {
    Q_OBJECT

public:
    explicit TDataBlockComposerForm(QWidget* parent = nullptr);

    // Where the new blocks go.
    enum TPlace { cp_end = 0, cp_before = 1, cp_after = 2 };

    // Shows the dialog for the control's document and its selection; on OK the blocks are
    // inserted. The indexes of the new blocks (empty when nothing was added).
    std::vector<int> Execute(TBlockListControl& control, const std::vector<int>& selection);
    // The parts of Execute for callers that show the dialog themselves.
    void Setup(TBlockListControl& control, const std::vector<int>& selection);
    std::vector<int> Apply();
    // The file the dialog would compose now, or nothing (the info line says why).
    std::optional<TComposedFile> Composed();

    // Reads a file as the source (as Browse does after the file dialog).
    void SetSourceFile(const QString& path);

    QRadioButton* FileSource() const { return fileSource_; }
    QRadioButton* BlockSource() const { return blockSource_; }
    QLineEdit* PathEdit() const { return pathEdit_; }
    QComboBox* KindBox() const { return kindBox_; }
    QLineEdit* NameEdit() const { return nameEdit_; }
    QSpinBox* AddressBox() const { return addressBox_; }
    QCheckBox* LineCheck() const { return lineCheck_; }
    QSpinBox* LineBox() const { return lineBox_; }
    QComboBox* ArrayBox() const { return arrayBox_; }
    QSpinBox* OffsetBox() const { return offsetBox_; }
    QSpinBox* LengthBox() const { return lengthBox_; }
    QComboBox* PlaceBox() const { return placeBox_; }
    QLabel* InfoLabel() const { return info_; }
    QDialogButtonBox* Buttons() const { return buttons_; }

private:
    void browse();
    void sourceChanged();
    void refresh();
    int insertIndex() const;

    TBlockListControl* control_ = nullptr;
    std::vector<int> selection_;
    int sourceBlock_ = -1;        // the selected block whose bytes can be taken
    THeaderFamily family_ = hf_tape;  // the family of the headers composed into the open file
    bytestring fileBytes_;        // the file on disk as read
    bool fileRead_ = false;
    bytestring blockBytes_;       // the selected block's bytes
    QRadioButton* fileSource_;
    QRadioButton* blockSource_;
    QLineEdit* pathEdit_;
    QPushButton* browseButton_;
    QComboBox* kindBox_;
    QLineEdit* nameEdit_;
    QSpinBox* addressBox_;
    QCheckBox* lineCheck_;
    QSpinBox* lineBox_;
    QComboBox* arrayBox_;
    QSpinBox* offsetBox_;
    QSpinBox* lengthBox_;
    QComboBox* placeBox_;
    QLabel* info_;
    QDialogButtonBox* buttons_;
};

}  // namespace qw
