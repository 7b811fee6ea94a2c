// The file attributes dialog: the read-only, system and archive flags and the user number of
// a +3DOS file, or the protected and hidden flags of a +D (MGT) file; a TR-DOS file shows that
// it has none. Attributes a format has not got are shown disabled. Accepting changes the
// header's attributes through the disk model (TBlockListControl::ChangeFileAttributes), one
// step of the block list's undo; the disk writers put them into the directory.
#pragma once

#include <QDialog>

#include "library/disks/fileattributes.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace qw {

class TBlockListControl;

class TFileAttributesForm : public QDialog {
    Q_OBJECT

public:
    explicit TFileAttributesForm(QWidget* parent = nullptr);

    // Shows the attributes of header `index`; on OK they are changed. True when they changed.
    bool Execute(TBlockListControl& control, int index);
    // The parts of Execute for callers that show the dialog themselves.
    bool Setup(TBlockListControl& control, int index);
    bool Apply();
    TFileAttributes Attributes() const;

    QCheckBox* ReadOnlyBox() const { return readOnly_; }
    QCheckBox* SystemBox() const { return system_; }
    QCheckBox* ArchiveBox() const { return archive_; }
    QCheckBox* HiddenBox() const { return hidden_; }
    QSpinBox* UserBox() const { return user_; }
    QLabel* InfoLabel() const { return info_; }
    QDialogButtonBox* Buttons() const { return buttons_; }

private:
    TBlockListControl* control_ = nullptr;
    int index_ = -1;
    TFileAttributes original_;
    QCheckBox* readOnly_;
    QCheckBox* system_;
    QCheckBox* archive_;
    QCheckBox* hidden_;
    QSpinBox* user_;
    QLabel* userLabel_;
    QLabel* info_;
    QDialogButtonBox* buttons_;
};

}  // namespace qw
