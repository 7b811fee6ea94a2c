#include "windows/patterneditform.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cmath>

namespace qw {
namespace {

QColor toQColor(TColour colour) { return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

int PatternCellBorder(int index, int size) { return static_cast<int>(std::lround(index * (size / 8.0))); }

int PatternCellAt(int pixel, int size) {
    if (pixel < 0 || pixel >= size) return -1;
    // The cell whose rounded borders enclose the pixel, so that a click always hits the cell
    // drawn under the pointer.
    for (int cell = 0; cell < 8; ++cell)
        if (pixel < PatternCellBorder(cell + 1, size)) return cell;
    return -1;
}

std::uint8_t PackAttribute(int ink, int paper, int bright, int flash) {
    return static_cast<std::uint8_t>((ink & 7) + (paper & 7) * 8 + (bright & 1) * 64 + (flash & 1) * 128);
}

TPatternColours TPatternColours::FromAttribute(std::uint8_t attribute) {
    return {attribute & 7, (attribute >> 3) & 7, (attribute >> 6) & 1, (attribute >> 7) & 1};
}

bool TPatternColours::Valid() const {
    return inRange(ink, 0, 7) && inRange(paper, 0, 7) && inRange(bright, 0, 1) && inRange(flash, 0, 1);
}

TPatternInkPaper PatternDrawColours(bool coloured, const TPatternColours& colours, const TULAColorPalette& palette) {
    if (!coloured || !colours.Valid()) return {};
    const std::uint8_t attribute = colours.Attribute();
    return {palette.Ink(attribute), palette.Paper(attribute)};
}

std::string PatternPositionText(int column, int row) {
    return "X:" + std::to_string(column) + " Y:" + std::to_string(row);
}

std::string PatternBytesText(const TPatternRows& rows, bool coloured, std::uint8_t attribute) {
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(rows[i]);
    }
    if (coloured) text += " [A:" + std::to_string(attribute) + "]";
    return text;
}

bool TPatternModel::Pixel(int column, int row) const {
    if (!inRange(column, 0, 7) || !inRange(row, 0, 7)) return false;
    return (rows_[std::size_t(row)] & (0x80 >> column)) != 0;
}

void TPatternModel::SetPixel(int column, int row, bool set) {
    if (!inRange(column, 0, 7) || !inRange(row, 0, 7)) return;
    const auto bit = static_cast<std::uint8_t>(0x80 >> column);
    std::uint8_t& line = rows_[std::size_t(row)];
    line = set ? static_cast<std::uint8_t>(line | bit) : static_cast<std::uint8_t>(line & ~bit);
}

bool TPatternModel::Paint(int column, int row, TPatternDrawMode mode, bool rightButton) {
    if (!inRange(column, 0, 7) || !inRange(row, 0, 7)) return false;
    const bool set = (mode == dm_setPixels) != rightButton;
    if (Pixel(column, row) == set) return false;
    SetPixel(column, row, set);
    return true;
}

void PaintPattern(QPainter& painter, QSize size, const TPatternRows& rows, const TPatternInkPaper& colours) {
    const QColor ink = toQColor(colours.ink), paper = toQColor(colours.paper);
    const int w = size.width(), h = size.height();
    for (int row = 0; row < 8; ++row) {
        const int top = PatternCellBorder(row, h), bottom = PatternCellBorder(row + 1, h);
        for (int column = 0; column < 8; ++column) {
            const int left = PatternCellBorder(column, w), right = PatternCellBorder(column + 1, w);
            const bool set = (rows[std::size_t(row)] & (0x80 >> column)) != 0;
            painter.fillRect(QRect(left, top, right - left, bottom - top), set ? ink : paper);
        }
    }
    // Grid lines only where the cells are large enough to keep their pixels visible.
    if (w / 8.0 > 5) {
        for (int i = 1; i < 8; ++i) painter.fillRect(QRect(PatternCellBorder(i, w), 0, 1, h), Qt::gray);
        painter.fillRect(QRect(0, 0, 1, h), Qt::black);
        painter.fillRect(QRect(w - 1, 0, 1, h), Qt::black);
    }
    if (h / 8.0 > 5) {
        for (int i = 1; i < 8; ++i) painter.fillRect(QRect(0, PatternCellBorder(i, h), w, 1), Qt::gray);
        painter.fillRect(QRect(0, 0, w, 1), Qt::black);
        painter.fillRect(QRect(0, h - 1, w, 1), Qt::black);
    }
}

// --- TEffectBox ---

TEffectBox::TEffectBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) { setTristate(true); }

int TEffectBox::Value() const {
    switch (checkState()) {
        case Qt::Unchecked: return 0;
        case Qt::Checked: return 1;
        default: return noColourValue;
    }
}

void TEffectBox::SetValue(int value) {
    setCheckState(value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

void TEffectBox::nextCheckState() { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }

// --- TPatternPaintBox ---

TPatternPaintBox::TPatternPaintBox(TPatternEditForm& owner) : QWidget(&owner), owner_(owner) {
    setMouseTracking(true);
    setMinimumSize(64, 64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

bool TPatternPaintBox::CellAt(QPoint point, int& column, int& row) const {
    column = PatternCellAt(point.x(), width());
    row = PatternCellAt(point.y(), height());
    return column >= 0 && row >= 0;
}

void TPatternPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintPattern(painter, size(), owner_.Model().Rows(), owner_.DrawColours());
}

void TPatternPaintBox::pointerAt(QPoint point, Qt::MouseButtons buttons) {
    int column = 0, row = 0;
    if (CellAt(point, column, row))
        owner_.pointerOnCell(column, row, buttons);
    else
        owner_.pointerOutside();
}

void TPatternPaintBox::mousePressEvent(QMouseEvent* event) { pointerAt(event->position().toPoint(), event->buttons()); }

void TPatternPaintBox::mouseMoveEvent(QMouseEvent* event) { pointerAt(event->position().toPoint(), event->buttons()); }

void TPatternPaintBox::leaveEvent(QEvent*) { owner_.pointerOutside(); }

// --- TColourGrid ---

namespace {
constexpr int gridColumns = 4;
constexpr int gridCell = 24;
}  // namespace

TColourGrid::TColourGrid(const TULAColorPalette& palette, QWidget* parent) : QWidget(parent), palette_(palette) {
    setFixedSize(sizeHint());
}

QSize TColourGrid::sizeHint() const { return {gridColumns * gridCell + 1, 2 * gridCell + 1}; }

QRect TColourGrid::cellRect(int colour) const {
    return {(colour % gridColumns) * gridCell, (colour / gridColumns) * gridCell, gridCell, gridCell};
}

int TColourGrid::ColourAt(QPoint point) const {
    for (int colour = 0; colour < 8; ++colour)
        if (cellRect(colour).contains(point)) return colour;
    return -1;
}

void TColourGrid::SetInk(int ink) {
    ink_ = inRange(ink, 0, 7) ? ink : noColourValue;
    update();
    emit coloursChanged();
}

void TColourGrid::SetPaper(int paper) {
    paper_ = inRange(paper, 0, 7) ? paper : noColourValue;
    update();
    emit coloursChanged();
}

void TColourGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int colour = 0; colour < 8; ++colour) {
        const QRect cell = cellRect(colour);
        QColor fill = toQColor(TULAColorPalette::DefaultColour(colour, false));
        // Disabled: the colours washed out towards grey.
        if (!isEnabled()) fill = QColor((fill.red() + 2 * 192) / 3, (fill.green() + 2 * 192) / 3, (fill.blue() + 2 * 192) / 3);
        painter.fillRect(cell, fill);
        painter.setPen(isEnabled() ? Qt::black : Qt::gray);
        painter.drawRect(cell);
        QString mark;
        if (colour == ink_) mark += "I";
        if (colour == paper_) mark += "P";
        if (!mark.isEmpty()) {
            painter.setPen(colour < 4 ? Qt::white : Qt::black);
            painter.drawText(cell, Qt::AlignCenter, mark);
        }
    }
}

void TColourGrid::mousePressEvent(QMouseEvent* event) {
    const int colour = ColourAt(event->position().toPoint());
    if (colour < 0) return;
    if (event->button() == Qt::LeftButton) SetInk(colour);
    if (event->button() == Qt::RightButton) SetPaper(colour);
}

// --- TPatternEditForm ---

TPatternEditForm::TPatternEditForm(const TULAColorPalette& palette, QWidget* parent)
    : QDialog(parent), palette_(palette) {
    setWindowTitle("pattern editor");

    paintBox_ = new TPatternPaintBox(*this);
    paintBox_->resize(192, 192);
    colourGrid_ = new TColourGrid(palette_, this);
    colourGrid_->setToolTip("Left button: ink, right button: paper");
    brightBox_ = new TEffectBox("Bright", this);
    flashBox_ = new TEffectBox("Flash", this);
    setPixelsButton_ = new QRadioButton("set pixels", this);
    resetPixelsButton_ = new QRadioButton("reset pixels", this);
    setPixelsButton_->setChecked(true);
    auto* eraseButton = new QPushButton("Erase", this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* effects = new QHBoxLayout;
    effects->addWidget(brightBox_);
    effects->addWidget(flashBox_);
    auto* side = new QVBoxLayout;
    side->addWidget(colourGrid_);
    side->addLayout(effects);
    side->addSpacing(8);
    side->addWidget(setPixelsButton_);
    side->addWidget(resetPixelsButton_);
    side->addWidget(eraseButton);
    side->addStretch(1);
    side->addWidget(buttons);

    auto* body = new QHBoxLayout;
    body->addWidget(paintBox_, 1);
    body->addLayout(side);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    positionLabel_ = new QLabel(this);
    positionLabel_->setMinimumWidth(70);
    bytesLabel_ = new QLabel(this);
    status->addWidget(positionLabel_);
    status->addWidget(bytesLabel_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(status);

    connect(colourGrid_, &TColourGrid::coloursChanged, this, &TPatternEditForm::coloursChanged);
    connect(brightBox_, &QCheckBox::stateChanged, this, &TPatternEditForm::coloursChanged);
    connect(flashBox_, &QCheckBox::stateChanged, this, &TPatternEditForm::coloursChanged);
    connect(eraseButton, &QPushButton::clicked, this, &TPatternEditForm::Erase);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    resize(420, 300);
    Setup(false, {}, 56);
}

void TPatternEditForm::Setup(bool coloured, const TPatternRows& bytes, std::uint8_t attribute) {
    coloured_ = coloured;
    incomingAttribute_ = attribute;
    model_.SetRows(bytes);
    // A transparent block takes the colours of the text around it: the controls show the
    // neutral values and cannot be changed.
    const TPatternColours shown = coloured ? TPatternColours::FromAttribute(attribute) : TPatternColours{};
    colourGrid_->SetInk(shown.ink);
    colourGrid_->SetPaper(shown.paper);
    brightBox_->SetValue(shown.bright);
    flashBox_->SetValue(shown.flash);
    colourGrid_->setEnabled(coloured);
    brightBox_->setEnabled(coloured);
    flashBox_->setEnabled(coloured);
    positionLabel_->clear();
    updateBytesText();
    paintBox_->update();
}

bool TPatternEditForm::EditPattern(bool coloured, TPatternRows& bytes, std::uint8_t& attribute) {
    Setup(coloured, bytes, attribute);
    if (exec() != QDialog::Accepted) return false;
    Result(bytes, attribute);
    return true;
}

void TPatternEditForm::Result(TPatternRows& bytes, std::uint8_t& attribute) const {
    bytes = model_.Rows();
    if (coloured_ && Colours().Valid()) attribute = Colours().Attribute();
}

TPatternColours TPatternEditForm::Colours() const {
    return {colourGrid_->Ink(), colourGrid_->Paper(), brightBox_->Value(), flashBox_->Value()};
}

TPatternInkPaper TPatternEditForm::DrawColours() const { return PatternDrawColours(coloured_, Colours(), palette_); }

std::uint8_t TPatternEditForm::CurrentAttribute() const {
    const TPatternColours colours = Colours();
    return coloured_ && colours.Valid() ? colours.Attribute() : incomingAttribute_;
}

TPatternDrawMode TPatternEditForm::DrawMode() const {
    return resetPixelsButton_->isChecked() ? dm_resetPixels : dm_setPixels;
}

void TPatternEditForm::SetDrawMode(TPatternDrawMode mode) {
    (mode == dm_resetPixels ? resetPixelsButton_ : setPixelsButton_)->setChecked(true);
}

void TPatternEditForm::Erase() {
    model_.Erase();
    updateBytesText();
    paintBox_->update();
}

void TPatternEditForm::pointerOnCell(int column, int row, Qt::MouseButtons buttons) {
    positionLabel_->setText(QString::fromStdString(PatternPositionText(column, row)));
    if (!(buttons & (Qt::LeftButton | Qt::RightButton))) return;
    if (model_.Paint(column, row, DrawMode(), (buttons & Qt::RightButton) != 0)) {
        updateBytesText();
        paintBox_->update();
    }
}

void TPatternEditForm::pointerOutside() { positionLabel_->clear(); }

void TPatternEditForm::coloursChanged() {
    updateBytesText();
    paintBox_->update();
}

void TPatternEditForm::updateBytesText() {
    bytesLabel_->setText(QString::fromStdString(PatternBytesText(model_.Rows(), coloured_, CurrentAttribute())));
}

}  // namespace qw
