#include "windows/datablockcomposerform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "basic/bastext.h"
#include "common/safefile.h"
#include "library/blocklist.h"
#include "platform/clipboard.h"

namespace qw {
namespace {

constexpr int kDefaultAddress = 32768;

// Keeps the last message instead of showing it: the dialog says it in its info line.
class TNoticeUserInterface : public TSilentUserInterface {
public:
    std::string last;
    void message(TMessageKind, const std::string& text) override { last = text; }
};

// The kinds in the order of the kind box.
constexpr TComposeKind kKinds[] = {ck_code, ck_screen, ck_program, ck_numbers, ck_characters};

}  // namespace

TDataBlockComposerForm::TDataBlockComposerForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DataBlockComposer"));
    setWindowTitle(QStringLiteral("Add/insert a new datablock..."));
    fileSource_ = new QRadioButton(QStringLiteral("&File:"), this);
    blockSource_ = new QRadioButton(QStringLiteral("&Bytes of the selected block"), this);
    pathEdit_ = new QLineEdit(this);
    browseButton_ = new QPushButton(QStringLiteral("Br&owse..."), this);
    kindBox_ = new QComboBox(this);
    kindBox_->addItem(QStringLiteral("CODE at an address"));
    kindBox_->addItem(QStringLiteral("SCREEN$ (6912 bytes)"));
    kindBox_->addItem(QStringLiteral("Program with its variables (BAS text)"));
    kindBox_->addItem(QStringLiteral("Numbers array (a BAS text's Var line)"));
    kindBox_->addItem(QStringLiteral("Characters array (a BAS text's Var line)"));
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setMaxLength(10);
    addressBox_ = new QSpinBox(this);
    addressBox_->setRange(0, 65535);
    addressBox_->setValue(kDefaultAddress);
    lineCheck_ = new QCheckBox(QStringLiteral("Autostart &LINE"), this);
    lineBox_ = new QSpinBox(this);
    lineBox_->setRange(0, 9999);
    arrayBox_ = new QComboBox(this);
    offsetBox_ = new QSpinBox(this);
    lengthBox_ = new QSpinBox(this);
    placeBox_ = new QComboBox(this);
    placeBox_->addItem(QStringLiteral("At the end"));
    placeBox_->addItem(QStringLiteral("Before the selected block"));
    placeBox_->addItem(QStringLiteral("After the selected block"));
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("ComposerInfo"));
    info_->setWordWrap(true);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileSource_);
    fileRow->addWidget(pathEdit_, 1);
    fileRow->addWidget(browseButton_);
    auto* blockRow = new QHBoxLayout;
    blockRow->addWidget(blockSource_);
    blockRow->addWidget(new QLabel(QStringLiteral("from offset"), this));
    blockRow->addWidget(offsetBox_);
    blockRow->addWidget(new QLabel(QStringLiteral("length"), this));
    blockRow->addWidget(lengthBox_);
    blockRow->addStretch(1);
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(lineCheck_);
    lineRow->addWidget(lineBox_);
    lineRow->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Kind:"), kindBox_);
    form->addRow(QStringLiteral("&Name:"), nameEdit_);
    form->addRow(QStringLiteral("&Address:"), addressBox_);
    form->addRow(QString(), lineRow);
    form->addRow(QStringLiteral("A&rray:"), arrayBox_);
    form->addRow(QStringLiteral("&Place:"), placeBox_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(blockRow);
    layout->addLayout(form);
    layout->addWidget(info_);
    layout->addWidget(buttons_);

    connect(browseButton_, &QPushButton::clicked, this, &TDataBlockComposerForm::browse);
    connect(pathEdit_, &QLineEdit::editingFinished, this, [this] { SetSourceFile(pathEdit_->text()); });
    connect(fileSource_, &QRadioButton::toggled, this, &TDataBlockComposerForm::sourceChanged);
    connect(kindBox_, &QComboBox::currentIndexChanged, this, &TDataBlockComposerForm::sourceChanged);
    for (QSpinBox* box : {addressBox_, lineBox_, offsetBox_, lengthBox_})
        connect(box, &QSpinBox::valueChanged, this, &TDataBlockComposerForm::refresh);
    connect(lineCheck_, &QCheckBox::toggled, this, &TDataBlockComposerForm::refresh);
    connect(nameEdit_, &QLineEdit::textChanged, this, &TDataBlockComposerForm::refresh);
    connect(arrayBox_, &QComboBox::currentIndexChanged, this, &TDataBlockComposerForm::refresh);
    connect(placeBox_, &QComboBox::currentIndexChanged, this, &TDataBlockComposerForm::refresh);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TDataBlockComposerForm::Setup(TBlockListControl& control, const std::vector<int>& selection) {
    control_ = &control;
    selection_ = selection;
    std::sort(selection_.begin(), selection_.end());
    const TSpectrumFile& document = control.Document();
    sourceBlock_ = selection_.size() == 1 && document.HasBlockData(selection_.front()) ? selection_.front() : -1;
    blockBytes_.clear();
    if (sourceBlock_ >= 0 && !control.BlockBytesForTool(sourceBlock_, blockBytes_)) sourceBlock_ = -1;
    const int size = static_cast<int>(std::min<std::size_t>(blockBytes_.size(), 0x7FFFFFFF));
    offsetBox_->setRange(0, size);
    offsetBox_->setValue(0);
    lengthBox_->setRange(0, size);
    lengthBox_->setValue(size);
    blockSource_->setEnabled(sourceBlock_ >= 0);
    blockSource_->setText(sourceBlock_ >= 0 ? QStringLiteral("&Bytes of block %1")
                                                  .arg(QString::fromStdString(document.GetBlockNumberText(sourceBlock_)))
                                            : QStringLiteral("&Bytes of the selected block"));
    // Names as long as the file's headers take them (NAME.EXT on +3 disks).
    family_ = ComposedHeaderFamily(control.FileKind());
    nameEdit_->setMaxLength(HeaderNameLength(family_));
    placeBox_->setCurrentIndex(selection_.empty() ? cp_end : cp_after);
    placeBox_->setEnabled(!selection_.empty());
    fileSource_->setChecked(true);
    sourceChanged();
}

void TDataBlockComposerForm::browse() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Data file"), pathEdit_->text(),
                                                      QStringLiteral("All files (*);;BAS text (*.bas *.txt);;"
                                                                     "Screens (*.scr)"));
    if (!path.isEmpty()) SetSourceFile(path);
}

void TDataBlockComposerForm::SetSourceFile(const QString& path) {
    pathEdit_->setText(path);
    fileBytes_.clear();
    fileRead_ = !path.isEmpty() && ReadWholeFile(QFile::encodeName(path).toStdString(), fileBytes_);
    if (fileRead_) {
        // The kind the file most likely is.
        const QFileInfo info(path);
        const QString suffix = info.suffix().toLower();
        if (suffix == QStringLiteral("scr") && fileBytes_.size() == static_cast<std::size_t>(kScreenLength))
            kindBox_->setCurrentIndex(1);
        else if (suffix == QStringLiteral("bas"))
            kindBox_->setCurrentIndex(2);
        if (nameEdit_->text().isEmpty()) {
            // The file's name cut to fit: NAME.EXT on +3 disks, without the extension elsewhere.
            const QString name = family_ == hf_plus3 ? info.fileName() : info.completeBaseName();
            nameEdit_->setText(Cp1252ToQString(FitHeaderName(family_, QStringToCp1252(name))));
        }
    }
    fileSource_->setChecked(true);
    sourceChanged();
}

void TDataBlockComposerForm::sourceChanged() {
    const TComposeKind kind = kKinds[std::clamp(kindBox_->currentIndex(), 0, 4)];
    const bool fromFile = fileSource_->isChecked();
    // Arrays and programs come from BAS texts on disk; bytes of a block are code or a screen.
    if (!fromFile && kind != ck_code && kind != ck_screen) kindBox_->setCurrentIndex(0);
    // The arrays of the text, to choose from.
    {
        const QSignalBlocker blocker(arrayBox_);
        arrayBox_->clear();
        if (fromFile && (kind == ck_numbers || kind == ck_characters)) {
            bytestring program;
            bytestring variables;
            int autostart = -1;
            std::string error;
            TNoticeUserInterface ui;
            if (BasTextToProgram(fileBytes_, program, variables, autostart, error, ui))
                for (const TArrayVariable& array : ArrayVariables(variables))
                    if (array.characters == (kind == ck_characters))
                        arrayBox_->addItem(QString(QChar(array.letter)) + (array.characters ? "$()" : "()"),
                                           QChar(array.letter));
        }
    }
    if (fromFile && kind == ck_program) {
        // The text's own autostart line.
        TComposedFile file;
        file.kind = ck_program;
        TNoticeUserInterface ui;
        if (ReadComposeSource(fileBytes_, file, ui)) {
            lineCheck_->setChecked(file.line >= 0);
            lineBox_->setValue(std::max(file.line, 0));
        }
    }
    if (!fromFile && sourceBlock_ >= 0) {
        const int address = control_->Document().GetLoadAddress(sourceBlock_, true);
        if (address >= 0) addressBox_->setValue(std::min(address + offsetBox_->value(), 65535));
    }
    const TComposeKind now = kKinds[std::clamp(kindBox_->currentIndex(), 0, 4)];
    addressBox_->setEnabled(now == ck_code);
    lineCheck_->setEnabled(now == ck_program);
    lineBox_->setEnabled(now == ck_program);
    arrayBox_->setEnabled(now == ck_numbers || now == ck_characters);
    pathEdit_->setEnabled(fromFile);
    browseButton_->setEnabled(fromFile);
    offsetBox_->setEnabled(!fromFile);
    lengthBox_->setEnabled(!fromFile);
    refresh();
}

std::optional<TComposedFile> TDataBlockComposerForm::Composed() {
    TComposedFile file;
    file.kind = kKinds[std::clamp(kindBox_->currentIndex(), 0, 4)];
    file.name = QStringToCp1252(nameEdit_->text());
    file.address = addressBox_->value();
    if (file.kind == ck_numbers || file.kind == ck_characters) {
        if (arrayBox_->currentIndex() < 0) {
            info_->setText(QStringLiteral("The file holds no array of this kind (a BAS text with Var lines)"));
            return std::nullopt;
        }
        file.variable = static_cast<char>(arrayBox_->currentData().toChar().toLatin1());
    }
    TNoticeUserInterface ui;
    if (fileSource_->isChecked()) {
        if (pathEdit_->text().isEmpty() || !fileRead_) {
            info_->setText(pathEdit_->text().isEmpty() ? QStringLiteral("Choose a file to take the data from")
                                                       : QStringLiteral("Could not read file ") + pathEdit_->text());
            return std::nullopt;
        }
        if (!ReadComposeSource(fileBytes_, file, ui)) {
            info_->setText(QString::fromStdString(ui.last));
            return std::nullopt;
        }
    } else {
        const std::size_t offset = static_cast<std::size_t>(offsetBox_->value());
        file.data = blockBytes_.substr(std::min(offset, blockBytes_.size()), static_cast<std::size_t>(lengthBox_->value()));
    }
    file.line = file.kind == ck_program && lineCheck_->isChecked() ? lineBox_->value() : -1;
    const std::string problem = CheckComposedFile(file, control_ ? control_->FileKind() : invalidfile);
    if (!problem.empty()) {
        info_->setText(QString::fromStdString(problem));
        return std::nullopt;
    }
    const std::size_t length = file.data.size() + file.variables.size();
    info_->setText(QStringLiteral("%1 bytes").arg(length));
    return file;
}

void TDataBlockComposerForm::refresh() { buttons_->button(QDialogButtonBox::Ok)->setEnabled(Composed().has_value()); }

int TDataBlockComposerForm::insertIndex() const {
    if (selection_.empty() || placeBox_->currentIndex() == cp_end) return -1;
    if (placeBox_->currentIndex() == cp_before) return selection_.front();
    return FileInsertPositionAfter(control_->Document(), selection_.back());
}

std::vector<int> TDataBlockComposerForm::Apply() {
    const std::optional<TComposedFile> file = Composed();
    if (!control_ || !file) return {};
    return control_->ComposeFile(*file, insertIndex());
}

std::vector<int> TDataBlockComposerForm::Execute(TBlockListControl& control, const std::vector<int>& selection) {
    Setup(control, selection);
    if (exec() != QDialog::Accepted) return {};
    return Apply();
}

}  // namespace qw
