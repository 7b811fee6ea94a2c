// The header changer: a header's name, type (program, numbers, characters, bytes, SCREEN$),
// autostart line, load address and array name; its lengths follow the data after it and are
// shown, not typed, when data follows. Accepting rewrites the header through the core
// (TBlockListControl::ChangeHeader), one step of the block list's undo.
#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "library/blocktools.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace qw {

class TBlockListControl;

class THeaderChangerForm : public QDialog {
    Q_OBJECT

public:
    explicit THeaderChangerForm(QWidget* parent = nullptr);

    // Shows the header of the selection (HeaderOfSelection); on OK the header is rewritten.
    // True when it changed.
    bool Execute(TBlockListControl& control, const std::vector<int>& selection);
    // The parts of Execute for callers that show the dialog themselves.
    bool Setup(TBlockListControl& control, const std::vector<int>& selection);
    bool Apply();
    // The fields as the dialog holds them.
    THeaderFields Fields() const;
    int HeaderIndex() const { return index_; }

    QComboBox* TypeBox() const { return typeBox_; }
    QLineEdit* NameEdit() const { return nameEdit_; }
    QCheckBox* LineCheck() const { return lineCheck_; }
    QSpinBox* LineBox() const { return lineBox_; }
    QSpinBox* AddressBox() const { return addressBox_; }
    QSpinBox* CodeAutostartBox() const { return codeAutostartBox_; }
    QComboBox* VariableBox() const { return variableBox_; }
    QSpinBox* LengthBox() const { return lengthBox_; }
    QSpinBox* ProgramLengthBox() const { return programLengthBox_; }
    QLabel* InfoLabel() const { return info_; }
    QDialogButtonBox* Buttons() const { return buttons_; }

private:
    void kindChanged();

    TBlockListControl* control_ = nullptr;
    int index_ = -1;
    THeaderFields original_;
    bool dataFollows_ = false;
    bool programParts_ = false;  // the data after it is cut into program and variables
    QComboBox* typeBox_;
    QLineEdit* nameEdit_;
    QCheckBox* lineCheck_;
    QSpinBox* lineBox_;
    QSpinBox* addressBox_;
    QSpinBox* codeAutostartBox_;
    QComboBox* variableBox_;
    QSpinBox* lengthBox_;
    QSpinBox* programLengthBox_;
    QLabel* info_;
    QDialogButtonBox* buttons_;
};

}  // namespace qw
