#include "windows/fileattributesform.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "library/blocklist.h"
#include "platform/clipboard.h"

namespace qw {

TFileAttributesForm::TFileAttributesForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FileAttributes"));
    setWindowTitle(QStringLiteral("File attributes"));
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("AttributesInfo"));
    readOnly_ = new QCheckBox(QStringLiteral("&Read-only"), this);
    system_ = new QCheckBox(QStringLiteral("&System (left out of CAT)"), this);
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
    const bool plus3 = attributes->family == hf_plus3;
    info_->setText((plus3 ? QStringLiteral("+3DOS file: ") : QStringLiteral("+D file: ")) +
                   Cp1252ToQString(control.Document().GetDescription1(index)).trimmed());
    readOnly_->setText(plus3 ? QStringLiteral("&Read-only") : QStringLiteral("&Protected"));
    readOnly_->setChecked(attributes->readOnly);
    system_->setChecked(attributes->system);
    archive_->setChecked(attributes->archive);
    hidden_->setChecked(attributes->hidden);
    user_->setValue(attributes->user);
    system_->setVisible(plus3);
    archive_->setVisible(plus3);
    user_->setVisible(plus3);
    userLabel_->setVisible(plus3);
    hidden_->setVisible(!plus3);
    return true;
}

TFileAttributes TFileAttributesForm::Attributes() const {
    TFileAttributes attributes = original_;
    attributes.readOnly = readOnly_->isChecked();
    if (original_.family == hf_plus3) {
        attributes.system = system_->isChecked();
        attributes.archive = archive_->isChecked();
        attributes.user = user_->value();
    } else {
        attributes.hidden = hidden_->isChecked();
    }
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
