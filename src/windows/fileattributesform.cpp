#include "windows/fileattributesform.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "library/blocklist.h"
#include "platform/clipboard.h"

namespace qw {

TFileAttributesForm::TFileAttributesForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FileAttributes"));
    setWindowTitle(QStringLiteral("File attributes"));
    info_ = new QLabel(this);
    info_->setWordWrap(true);
    info_->setObjectName(QStringLiteral("AttributesInfo"));
    readOnly_ = new QCheckBox(QStringLiteral("&Read-only"), this);
    system_ = new QCheckBox(QStringLiteral("&System"), this);
    archive_ = new QCheckBox(QStringLiteral("&Archive"), this);
    hidden_ = new QCheckBox(QStringLiteral("&Hidden"), this);
    user_ = new QSpinBox(this);
    user_->setRange(0, kMaxPlus3User);
    userLabel_ = new QLabel(QStringLiteral("&User number:"), this);
    userLabel_->setBuddy(user_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* userRow = new QHBoxLayout;
    userRow->addWidget(userLabel_);
    userRow->addWidget(user_);
    userRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info_);
    layout->addWidget(readOnly_);
    layout->addWidget(system_);
    layout->addWidget(archive_);
    layout->addWidget(hidden_);
    layout->addLayout(userRow);
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TFileAttributesForm::Setup(TBlockListControl& control, int index) {
    const std::optional<TFileAttributes> attributes = ReadFileAttributes(control.Document(), index);
    if (!attributes) return false;
    control_ = &control;
    index_ = index;
    original_ = *attributes;
    const THeaderFamily family = attributes->family;
    const bool plus3 = family == hf_plus3;
    const bool mgt = family == hf_mgt;
    const QString name = Cp1252ToQString(control.Document().GetDescription1(index)).trimmed();
    // Every attribute is shown; those the file's format has not got are disabled, and the text
    // says what each one is on this disk.
    if (plus3) {
        info_->setText(QStringLiteral("+3DOS file: %1\nThe flags are the top bits of the three extension letters.")
                           .arg(name));
        readOnly_->setText(QStringLiteral("&Read-only: the file cannot be written over or erased"));
        system_->setText(QStringLiteral("&System: hidden, left out of CAT and DIR"));
        archive_->setText(QStringLiteral("&Archive: the file has been backed up"));
        hidden_->setText(QStringLiteral("&Hidden: +3DOS hides a file by its system flag"));
    } else if (mgt) {
        info_->setText(QStringLiteral("+D file: %1\nThe flags are the top bits of the directory's type byte.").arg(name));
        readOnly_->setText(QStringLiteral("&Protected: the file cannot be written over or erased"));
        system_->setText(QStringLiteral("&System: +D disks have no such flag"));
        archive_->setText(QStringLiteral("&Archive: +D disks have no such flag"));
        hidden_->setText(QStringLiteral("&Hidden: left out of CAT"));
    } else {
        info_->setText(QStringLiteral("TR-DOS file: %1\nTR-DOS files have no attributes: the catalogue keeps only the "
                                      "name, type, start and length.")
                           .arg(name));
        readOnly_->setText(QStringLiteral("&Read-only"));
        system_->setText(QStringLiteral("&System"));
        archive_->setText(QStringLiteral("&Archive"));
        hidden_->setText(QStringLiteral("&Hidden"));
    }
    userLabel_->setText(plus3 ? QStringLiteral("&User number (the CP/M user area, 0 to 15):")
                              : QStringLiteral("&User number (+3DOS only):"));
    readOnly_->setChecked(attributes->readOnly);
    system_->setChecked(attributes->system);
    archive_->setChecked(attributes->archive);
    hidden_->setChecked(attributes->hidden);
    user_->setValue(attributes->user);
    readOnly_->setEnabled(HasReadOnly(family));
    system_->setEnabled(HasSystemArchiveAndUser(family));
    archive_->setEnabled(HasSystemArchiveAndUser(family));
    user_->setEnabled(HasSystemArchiveAndUser(family));
    userLabel_->setEnabled(HasSystemArchiveAndUser(family));
    hidden_->setEnabled(HasHidden(family));
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(family != hf_trdos);
    return true;
}

TFileAttributes TFileAttributesForm::Attributes() const {
    // Only what the format has; the rest stays as read.
    TFileAttributes attributes = original_;
    if (HasReadOnly(original_.family)) attributes.readOnly = readOnly_->isChecked();
    if (HasSystemArchiveAndUser(original_.family)) {
        attributes.system = system_->isChecked();
        attributes.archive = archive_->isChecked();
        attributes.user = user_->value();
    }
    if (HasHidden(original_.family)) attributes.hidden = hidden_->isChecked();
    return attributes;
}

bool TFileAttributesForm::Apply() {
    if (!control_ || index_ < 0) return false;
    const TFileAttributes attributes = Attributes();
    if (attributes == original_) return false;
    return control_->ChangeFileAttributes(index_, attributes);
}

bool TFileAttributesForm::Execute(TBlockListControl& control, int index) {
    if (!Setup(control, index)) return false;
    if (exec() != QDialog::Accepted) return false;
    return Apply();
}

}  // namespace qw
