#include "windows/blockcomposerform.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/clipboard.h"

namespace qw {
namespace {

constexpr int kTapeNameLength = 10;

int nameLengthOf(blocktypes type) {
    if (type >= dskprogramheader && type <= dskbrokenheader) return 12;  // NAME.EXT
    if (type >= trdprogramheader && type <= trdprintheader) return 8;
    return kTapeNameLength;  // tape, microdrive and MGT headers
}

}  // namespace

bool HeaderHasLine(blocktypes type) {
    switch (type) {
    case tapeprogramlineheader:
    case mdrprogramlineheader:
    case dskprogramlineheader:
    case trdprogramlineheader:
    case mgtprogramlineheader: return true;
    default: return false;
    }
}

QString HeaderChoiceText(blocktypes type) {
    if (HeaderHasLine(type)) return QStringLiteral("Program with autostart LINE");
    switch (type) {
    case tapeprogramheader:
    case mdrprogramheader:
    case dskprogramheader:
    case trdprogramheader:
    case mgtprogramheader: return QStringLiteral("Program");
    default: return QString::fromLatin1(BlockTypeName(type));
    }
}

int HeaderNameLength(const TBlockArray& types) {
    int length = 0;
    for (blocktypes type : types) length = length == 0 ? nameLengthOf(type) : std::min(length, nameLengthOf(type));
    return length == 0 ? kTapeNameLength : length;
}

TBlockComposerForm::TBlockComposerForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BlockComposer"));
    typeBox_ = new QComboBox(this);
    nameEdit_ = new QLineEdit(this);
    lineBox_ = new QSpinBox(this);
    lineBox_->setRange(0, kMaxAutostartLine);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Header &type:"), typeBox_);
    form->addRow(QStringLiteral("File &name:"), nameEdit_);
    form->addRow(QStringLiteral("Autostart &LINE:"), lineBox_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);

    connect(typeBox_, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TBlockComposerForm::Setup(const QString& caption, const TBlockArray& types, int maxNameLength) {
    setWindowTitle(caption);
    types_ = types;
    {
        const QSignalBlocker blocker(typeBox_);
        typeBox_->clear();
        for (blocktypes type : types_) typeBox_->addItem(HeaderChoiceText(type), static_cast<int>(type));
        typeBox_->setCurrentIndex(types_.empty() ? -1 : 0);
    }
    nameEdit_->setMaxLength(std::max(1, maxNameLength));
    nameEdit_->clear();
    lineBox_->setValue(0);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!types_.empty());
    typeChanged();
    nameEdit_->setFocus();
}

std::optional<THeaderChoice> TBlockComposerForm::Choice() const {
    const int row = typeBox_->currentIndex();
    if (row < 0 || row >= static_cast<int>(types_.size())) return std::nullopt;
    THeaderChoice choice;
    choice.type = types_[static_cast<std::size_t>(row)];
    choice.name = QStringToCp1252(nameEdit_->text());
    choice.line = HeaderHasLine(choice.type) ? lineBox_->value() : 0;
    return choice;
}

std::optional<THeaderChoice> TBlockComposerForm::Execute(const QString& caption, const TBlockArray& types,
                                                         int maxNameLength) {
    Setup(caption, types, maxNameLength);
    if (types_.empty() || exec() != QDialog::Accepted) return std::nullopt;
    return Choice();
}

void TBlockComposerForm::typeChanged() {
    const int row = typeBox_->currentIndex();
    const bool line = row >= 0 && row < static_cast<int>(types_.size()) &&
                      HeaderHasLine(types_[static_cast<std::size_t>(row)]);
    lineBox_->setEnabled(line);
}

}  // namespace qw
