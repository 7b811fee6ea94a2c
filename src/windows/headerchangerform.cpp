/*
 * A dialog that edits the tape or disk header of the block picked by a selection in the block
 * list. Setup finds that header, reads its fields into the widgets and keeps them as the original;
 * kindChanged then enables only the widgets that the chosen type uses. Fields builds new header
 * fields from the widgets, keeping the original family, and Apply passes them to the control's
 * ChangeHeader only when they differ from the original. Execute runs Setup, the modal dialog and
 * Apply in that order, and Fields and Apply rely on the control, index and original that Setup
 * stores.
 */
#include "windows/headerchangerform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "library/blocklist.h"
#include "platform/clipboard.h"

namespace qw {
namespace {

// The kinds in the order of the type box.
constexpr THeaderKind kKinds[] = {hk_program, hk_numbers, hk_characters, hk_bytes, hk_screen};

// A linear search over the five kinds of the type box; any other kind falls back to row 3, "Bytes
// (CODE)".
int RowOfKind(THeaderKind kind) {
    for (int row = 0; row < 5; ++row)
        if (kKinds[row] == kind) return row;
    return 3;
}

}  // namespace

THeaderChangerForm::THeaderChangerForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HeaderChanger"));
    setWindowTitle(QStringLiteral("Header changer"));
    typeBox_ = new QComboBox(this);
    typeBox_->addItem(QStringLiteral("Program"));
    typeBox_->addItem(QStringLiteral("Numbers array (DATA a())"));
    typeBox_->addItem(QStringLiteral("Characters array (DATA a$())"));
    typeBox_->addItem(QStringLiteral("Bytes (CODE)"));
    typeBox_->addItem(QStringLiteral("SCREEN$"));
    nameEdit_ = new QLineEdit(this);
    // Only a starting limit: Setup replaces it with the name length of the header's family.
    nameEdit_->setMaxLength(10);
    lineCheck_ = new QCheckBox(QStringLiteral("Autostart &LINE"), this);
    lineBox_ = new QSpinBox(this);
    lineBox_->setRange(0, 9999);
    addressBox_ = new QSpinBox(this);
    addressBox_->setRange(0, 65535);
    codeAutostartBox_ = new QSpinBox(this);
    codeAutostartBox_->setRange(0, 65535);
    // The special text shows at the minimum, so a value of 0 appears as "none".
    codeAutostartBox_->setSpecialValueText(QStringLiteral("none"));
    codeAutostartBox_->setToolTip(QStringLiteral("+D disks start code at this address after loading it"));
    variableBox_ = new QComboBox(this);
    // Row n holds letter 'a' + n, and Setup and Fields convert between rows and letters with that
    // rule.
    for (char letter = 'a'; letter <= 'z'; ++letter) variableBox_->addItem(QString(QChar(letter)));
    lengthBox_ = new QSpinBox(this);
    lengthBox_->setRange(0, 65535);
    programLengthBox_ = new QSpinBox(this);
    programLengthBox_->setRange(0, 65535);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("HeaderInfo"));
    info_->setWordWrap(true);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(lineCheck_);
    lineRow->addWidget(lineBox_);
    lineRow->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Type:"), typeBox_);
    form->addRow(QStringLiteral("&Name:"), nameEdit_);
    form->addRow(QString(), lineRow);
    form->addRow(QStringLiteral("Load &address:"), addressBox_);
    form->addRow(QStringLiteral("Code a&utostart (+D):"), codeAutostartBox_);
    form->addRow(QStringLiteral("Array &variable:"), variableBox_);
    form->addRow(QStringLiteral("&Length:"), lengthBox_);
    form->addRow(QStringLiteral("&Program length:"), programLengthBox_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(info_);
    layout->addWidget(buttons_);

    connect(typeBox_, &QComboBox::currentIndexChanged, this, &THeaderChangerForm::kindChanged);
    connect(lineCheck_, &QCheckBox::toggled, lineBox_, &QSpinBox::setEnabled);
    // Keeps the program length within the total length: lowering the length to 300 also brings a
    // program length of 500 down to 300.
    connect(lengthBox_, &QSpinBox::valueChanged, this, [this](int length) { programLengthBox_->setMaximum(length); });
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns false, leaving the widgets unfilled, when the selection yields no header index or its
// fields cannot be read.
bool THeaderChangerForm::Setup(TBlockListControl& control, const std::vector<int>& selection) {
    control_ = &control;
    const TSpectrumFile& document = control.Document();
    index_ = HeaderOfSelection(document, selection);
    const std::optional<THeaderFields> fields = index_ >= 0 ? ReadHeaderFields(document, index_) : std::nullopt;
    if (!fields) return false;
    original_ = *fields;
    setWindowTitle(QStringLiteral("Header changer - [%1] %2")
                       .arg(QString::fromStdString(document.GetBlockNumberText(index_)),
                            Cp1252ToQString(document.GetDescription1(index_))));
    int length = fields->length;
    int programLength = -1;
    // HeaderDataLengths may replace both lengths with those of the data after the header. It
    // returns whether such data exists, and programLength stays -1 unless it also gives a program
    // part.
    dataFollows_ = HeaderDataLengths(document, index_, length, programLength);
    programParts_ = programLength >= 0;
    {
        // Blocked so that kindChanged does not run while the other widgets still hold the previous
        // header's values; it is called once by hand at the end.
        const QSignalBlocker blocker(typeBox_);
        typeBox_->setCurrentIndex(RowOfKind(fields->kind));
    }
    nameEdit_->setMaxLength(HeaderNameLength(fields->family));
    nameEdit_->setText(Cp1252ToQString(fields->name));
    lineCheck_->setChecked(fields->line >= 0);
    // A line of -1 means no autostart, so the box shows 0 and the check is cleared.
    lineBox_->setValue(std::max(fields->line, 0));
    // A SCREEN$ header always shows address 16384, whatever address the header stores.
    addressBox_->setValue(fields->kind == hk_screen ? 16384 : fields->address);
    codeAutostartBox_->setValue(fields->codeAutostart);
    // A variable outside 'a' to 'z' is clamped to the nearest end of the list.
    variableBox_->setCurrentIndex(std::clamp(fields->variable - 'a', 0, 25));
    lengthBox_->setValue(dataFollows_ ? length : fields->length);
    // The maximum is raised before the value is set, so the old maximum cannot clip the new
    // program length.
    programLengthBox_->setMaximum(lengthBox_->value());
    programLengthBox_->setValue(programParts_ ? programLength : std::min(fields->programLength, lengthBox_->value()));
    info_->setText(dataFollows_ ? QStringLiteral("The lengths follow the %1 bytes of data after the header.").arg(length)
                                : QStringLiteral("No data follows this header."));
    kindChanged();
    nameEdit_->setFocus();
    return true;
}

void THeaderChangerForm::kindChanged() {
    // The clamp turns an index of -1, meaning no current item, into Program.
    const THeaderKind kind = kKinds[std::clamp(typeBox_->currentIndex(), 0, 4)];
    lineCheck_->setEnabled(kind == hk_program);
    lineBox_->setEnabled(kind == hk_program && lineCheck_->isChecked());
    addressBox_->setEnabled(kind == hk_bytes);
    if (kind == hk_screen) addressBox_->setValue(16384);
    // Only +D headers start code by themselves.
    codeAutostartBox_->setEnabled(original_.family == hf_mgt && (kind == hk_bytes || kind == hk_screen));
    variableBox_->setEnabled(kind == hk_numbers || kind == hk_characters);
    lengthBox_->setEnabled(!dataFollows_);
    // A program not yet cut into program and variables: the user says where its variables start.
    programLengthBox_->setEnabled(kind == hk_program && !programParts_);
    // Switching another kind to Program starts with the program length equal to the whole length,
    // which means no variables area.
    if (kind == hk_program && original_.kind != hk_program && !programParts_)
        programLengthBox_->setValue(lengthBox_->value());
}

THeaderFields THeaderChangerForm::Fields() const {
    THeaderFields fields;
    fields.family = original_.family;
    fields.kind = kKinds[std::clamp(typeBox_->currentIndex(), 0, 4)];
    fields.name = QStringToCp1252(nameEdit_->text());
    fields.line = lineCheck_->isChecked() ? lineBox_->value() : -1;
    fields.address = addressBox_->value();
    // Written only when the widget is enabled, so it is set only for +D Bytes and SCREEN$ headers;
    // otherwise the field keeps the value of a default-constructed THeaderFields.
    if (codeAutostartBox_->isEnabled()) fields.codeAutostart = codeAutostartBox_->value();
    // The max call makes an index of -1 give 'a'.
    fields.variable = static_cast<char>('a' + std::max(variableBox_->currentIndex(), 0));
    fields.length = lengthBox_->value();
    fields.programLength = programLengthBox_->value();
    return fields;
}

// Returns false without calling the control when no header was set up or no compared field
// changed. Program length counts only for Program headers.
bool THeaderChangerForm::Apply() {
    if (!control_ || index_ < 0) return false;
    const THeaderFields fields = Fields();
    const THeaderFields& old = original_;
    if (fields.kind == old.kind && fields.name == old.name && fields.line == old.line &&
        fields.address == old.address && fields.variable == old.variable && fields.length == old.length &&
        (fields.kind != hk_program || fields.programLength == old.programLength))
        return false;
    return control_->ChangeHeader(index_, fields);
}

// False when no header was found, when the dialog is cancelled, or when nothing changed; otherwise
// it returns the control's result.
bool THeaderChangerForm::Execute(TBlockListControl& control, const std::vector<int>& selection) {
    if (!Setup(control, selection)) return false;
    if (exec() != QDialog::Accepted) return false;
    return Apply();
}

}  // namespace qw
