#include "windows/optionsform.h"

#include "windows/executionoptionsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qw {
namespace {

QSpinBox* spinBox(int low, int high, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    return box;
}

// The installed screen fonts.
QComboBox* fontBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family)) box->addItem(family);
    return box;
}

// Selects a font name; a name that is not installed is put at the top, so that OK keeps it.
void selectFont(QComboBox& box, const std::string& name) {
    for (int row = box.count() - 1; row >= 0; --row)
        if (box.itemData(row).toBool()) box.removeItem(row);  // a name added for an earlier call
    const QString wanted = QString::fromStdString(name);
    int row = box.findText(wanted, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (row < 0) row = box.findText(wanted, Qt::MatchFixedString);
    if (row < 0 && !wanted.isEmpty()) {
        box.insertItem(0, wanted, true);
        row = 0;
    }
    box.setCurrentIndex(row);
}

}  // namespace

TOptionsForm::TOptionsForm(QWidget* parent, const QString& programFolder) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));

    undoRange_ = spinBox(kMinUndoRange, kMaxUndoRange, this);
    textStart_ = spinBox(kMinNumeratorStart, kMaxNumeratorStart, this);
    textIncrement_ = spinBox(kMinNumeratorIncrement, kMaxNumeratorIncrement, this);
    basicStart_ = spinBox(kMinNumeratorStart, kMaxNumeratorStart, this);
    basicIncrement_ = spinBox(kMinNumeratorIncrement, kMaxNumeratorIncrement, this);
    layoutSize_ = new QComboBox(this);
    for (TIconScaling scaling : {TIconScaling::is_small, TIconScaling::is_medium, TIconScaling::is_large})
        layoutSize_->addItem(QString::fromLatin1(IconScalingName(scaling)), static_cast<int>(scaling));
    textFont_ = fontBox(this);
    textFontHeight_ = spinBox(kMinStandardFontHeight, kMaxStandardFontHeight, this);
    basicFont_ = fontBox(this);
    basicFontHeight_ = spinBox(kMinStandardFontHeight, kMaxStandardFontHeight, this);
    windowsCursor_ = new QCheckBox(QStringLiteral("Use simple cursor in Windows mode"), this);
    implodeTzxGroups_ = new QCheckBox(QStringLiteral("Implode TZX groups when loading TZX files"), this);

    auto* editing = new QGroupBox(QStringLiteral("Editing"), this);
    auto* editingLayout = new QFormLayout(editing);
    editingLayout->addRow(QStringLiteral("Undo range:"), undoRange_);
    editingLayout->addRow(QStringLiteral("Layout size:"), layoutSize_);

    auto* numerator = new QGroupBox(QStringLiteral("Auto numbering"), this);
    auto* numeratorLayout = new QFormLayout(numerator);
    numeratorLayout->addRow(QStringLiteral("Text mode start:"), textStart_);
    numeratorLayout->addRow(QStringLiteral("Text mode increment:"), textIncrement_);
    numeratorLayout->addRow(QStringLiteral("Basic mode start:"), basicStart_);
    numeratorLayout->addRow(QStringLiteral("Basic mode increment:"), basicIncrement_);

    auto* fonts = new QGroupBox(QStringLiteral("Standard fonts"), this);
    auto* fontsLayout = new QFormLayout(fonts);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(textFont_, 1);
    textRow->addWidget(textFontHeight_);
    auto* basicRow = new QHBoxLayout;
    basicRow->addWidget(basicFont_, 1);
    basicRow->addWidget(basicFontHeight_);
    fontsLayout->addRow(QStringLiteral("Text font and height:"), textRow);
    fontsLayout->addRow(QStringLiteral("BASIC font and height:"), basicRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* general = new QWidget(this);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(editing);
    generalLayout->addWidget(numerator);
    generalLayout->addWidget(fonts);
    generalLayout->addWidget(windowsCursor_);
    generalLayout->addWidget(implodeTzxGroups_);
    generalLayout->addStretch(1);
    applications_ = new TExecutionOptionsForm(programFolder, this);
    auto* pages = new QTabWidget(this);
    pages->addTab(general, QStringLiteral("Editor"));
    pages->addTab(applications_, QStringLiteral("Applications"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addWidget(buttons);

    SetValues(TEditorSettings());
}

void TOptionsForm::SetValues(const TEditorSettings& settings) {
    undoRange_->setValue(settings.undoRange);
    textStart_->setValue(settings.numeratorStartTextMode);
    textIncrement_->setValue(settings.autoNumerateIncrementTextMode);
    basicStart_->setValue(settings.numeratorStartBasicMode);
    basicIncrement_->setValue(settings.autoNumerateIncrementBasicMode);
    layoutSize_->setCurrentIndex(layoutSize_->findData(static_cast<int>(settings.iconScaling)));
    selectFont(*textFont_, settings.standardTextFontName);
    textFontHeight_->setValue(settings.standardTextFontHeight);
    selectFont(*basicFont_, settings.standardBasicFontName);
    basicFontHeight_->setValue(settings.standardBasicFontHeight);
    windowsCursor_->setChecked(settings.useWindowsCursor);
    implodeTzxGroups_->setChecked(settings.implodeTzxGroups);
}

void TOptionsForm::GetValues(TEditorSettings& settings) const {
    settings.undoRange = undoRange_->value();
    settings.numeratorStartTextMode = textStart_->value();
    settings.autoNumerateIncrementTextMode = textIncrement_->value();
    settings.numeratorStartBasicMode = basicStart_->value();
    settings.autoNumerateIncrementBasicMode = basicIncrement_->value();
    settings.iconScaling = static_cast<TIconScaling>(layoutSize_->currentData().toInt());
    // Without any font to choose from the name stays as it was.
    if (textFont_->currentIndex() >= 0) settings.standardTextFontName = textFont_->currentText().toStdString();
    settings.standardTextFontHeight = textFontHeight_->value();
    if (basicFont_->currentIndex() >= 0) settings.standardBasicFontName = basicFont_->currentText().toStdString();
    settings.standardBasicFontHeight = basicFontHeight_->value();
    settings.useWindowsCursor = windowsCursor_->isChecked();
    settings.implodeTzxGroups = implodeTzxGroups_->isChecked();
}

bool TOptionsForm::Execute(TEditorSettings& settings) {
    SetValues(settings);
    if (exec() != QDialog::Accepted) return false;
    GetValues(settings);
    return true;
}

bool TOptionsForm::Execute(TEditorSettings& settings, TApplicationsTable& applications) {
    applications_->SetTable(applications);
    if (!Execute(settings)) return false;
    applications = applications_->Table();
    return true;
}

}  // namespace qw
