// The block composer for a new program header: the caller's caption, a choice between the
// header types offered ("Program" and "Program with autostart LINE"), the file name and the
// autostart line (enabled for the LINE type only).
#pragma once

#include <QDialog>
#include <QString>

#include <optional>

#include "library/blocklist.h"
#include "library/blocktypes.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

namespace qw {

inline constexpr int kMaxAutostartLine = 9999;

// What the type choice shows for a header type: "Program with autostart LINE" for the types
// with a LINE, "Program" for the other program headers, the type's name otherwise.
QString HeaderChoiceText(blocktypes type);
// Whether the header type carries an autostart line.
bool HeaderHasLine(blocktypes type);
// The longest file name the headers of the offered types hold: 10 on tape, microdrive and
// MGT disks, 8 on TR-DOS disks, 12 ("NAME.EXT") on +3 disks; the smallest over the types.
int HeaderNameLength(const TBlockArray& types);

class TBlockComposerForm : public QDialog {
    Q_OBJECT

public:
    explicit TBlockComposerForm(QWidget* parent = nullptr);

    // Shows the dialog modally for the offered types; the choice on OK, nothing on Cancel or
    // when no type is offered.
    std::optional<THeaderChoice> Execute(const QString& caption, const TBlockArray& types, int maxNameLength);

    // The parts of Execute, for callers that show the dialog themselves: Setup fills the
    // dialog (first type chosen, name empty, line 0), Choice reads it.
    void Setup(const QString& caption, const TBlockArray& types, int maxNameLength);
    std::optional<THeaderChoice> Choice() const;

    QComboBox* TypeBox() const { return typeBox_; }
    QLineEdit* NameEdit() const { return nameEdit_; }
    QSpinBox* LineBox() const { return lineBox_; }
    QDialogButtonBox* Buttons() const { return buttons_; }

private:
    void typeChanged();

    TBlockArray types_;
    QComboBox* typeBox_;
    QLineEdit* nameEdit_;
    QSpinBox* lineBox_;
    QDialogButtonBox* buttons_;
};

}  // namespace qw
