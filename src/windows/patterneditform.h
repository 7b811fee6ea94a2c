// The pattern editor: edits the 8 x 8 pixels of a transparent or coloured 8x8 graphic block
// and, for a coloured block, its attribute.
//
// The rules the dialog follows (cell geometry, painting a pixel, attribute packing, status
// texts) are free functions and a small model class, so that tests can check them without
// rendering.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "graphics/image.h"
#include "graphics/palette.h"

namespace qw {

using TPatternRows = std::array<std::uint8_t, 8>;  // row 0 at the top, bit 7 = leftmost pixel

inline constexpr int noColourValue = -1;  // a colour control that holds no valid value

// The left (top) edge of cell `index` (0..8) of an area `size` pixels wide (high): the real
// cell size size / 8 times the index, rounded. Border(8) is the area's size.
int PatternCellBorder(int index, int size);

// The cell (0..7) whose drawn rectangle holds pixel `pixel` of an area `size` pixels wide
// (high); -1 outside the area.
int PatternCellAt(int pixel, int size);

// ink + paper x 8 + bright x 64 + flash x 128.
std::uint8_t PackAttribute(int ink, int paper, int bright, int flash);

// The four colour controls. A control holds ink or paper 0..7, bright or flash 0..1, or no
// value (noColourValue, or anything outside its range).
struct TPatternColours {
    int ink = 0;
    int paper = 7;
    int bright = 0;
    int flash = 0;

    static TPatternColours FromAttribute(std::uint8_t attribute);
    // Whether all four controls hold valid values.
    bool Valid() const;
    // The packed attribute; meaningful only while Valid().
    std::uint8_t Attribute() const { return PackAttribute(ink, paper, bright, flash); }
};

struct TPatternInkPaper {
    TColour ink = 0x000000;
    TColour paper = 0xFFFFFF;
};

// The colours set and clear pixels are drawn in: the palette's ink and paper of the attribute
// for a coloured block whose controls are all valid, else black and white.
TPatternInkPaper PatternDrawColours(bool coloured, const TPatternColours& colours, const TULAColorPalette& palette);

// Paints the pattern over an area of `size`: set pixels in ink, clear ones in paper, and grid
// lines (outer black, inner grey) across cells wider (higher) than 5 pixels.
void PaintPattern(QPainter& painter, QSize size, const TPatternRows& rows, const TPatternInkPaper& colours);

// "X:" + column + " Y:" + row.
std::string PatternPositionText(int column, int row);

// The 8 bytes as "a, b, ..."; for a coloured block followed by " [A:" + attribute + "]".
std::string PatternBytesText(const TPatternRows& rows, bool coloured, std::uint8_t attribute);

enum TPatternDrawMode : std::uint8_t { dm_setPixels = 0, dm_resetPixels = 1 };

// The pattern being edited.
class TPatternModel {
public:
    const TPatternRows& Rows() const { return rows_; }
    void SetRows(const TPatternRows& rows) { rows_ = rows; }

    bool Pixel(int column, int row) const;
    void SetPixel(int column, int row, bool set);

    // A mouse press or drag on a cell: the pixel is set when the mode is "set pixels" XOR the
    // right button is held, else cleared. Cells outside 0..7 are ignored. True when the
    // pattern changed.
    bool Paint(int column, int row, TPatternDrawMode mode, bool rightButton);

    void Erase() { rows_.fill(0); }

private:
    TPatternRows rows_{};
};

class TPatternEditForm;

// The bright and flash buttons: checked = 1, unchecked = 0, partly checked = no value. A click
// toggles between 0 and 1 (from no value it goes to 1); no value is set only by the program.
class TEffectBox : public QCheckBox {
public:
    explicit TEffectBox(const QString& text, QWidget* parent = nullptr);

    // 0, 1 or noColourValue.
    int Value() const;
    void SetValue(int value);

protected:
    void nextCheckState() override;
};

// The 8 x 8 paint area.
class TPatternPaintBox : public QWidget {
public:
    explicit TPatternPaintBox(TPatternEditForm& owner);

    // The cell under a point of the box; false outside the 8 x 8 cells.
    bool CellAt(QPoint point, int& column, int& row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void pointerAt(QPoint point, Qt::MouseButtons buttons);

    TPatternEditForm& owner_;
};

// Eight colour cells: the left button chooses the ink, the right button the paper.
class TColourGrid : public QWidget {
    Q_OBJECT

public:
    explicit TColourGrid(const TULAColorPalette& palette, QWidget* parent = nullptr);

    int Ink() const { return ink_; }
    int Paper() const { return paper_; }
    // noColourValue (or any value outside 0..7) clears the mark.
    void SetInk(int ink);
    void SetPaper(int paper);

    // The colour number (0..7) under a point, -1 when none.
    int ColourAt(QPoint point) const;

    QSize sizeHint() const override;

signals:
    void coloursChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect cellRect(int colour) const;

    const TULAColorPalette& palette_;
    int ink_ = 0;
    int paper_ = 7;
};

class TPatternEditForm : public QDialog {
    Q_OBJECT

public:
    // The palette must outlive the dialog.
    explicit TPatternEditForm(const TULAColorPalette& palette, QWidget* parent = nullptr);

    // Shows the dialog modally for a pattern. On OK returns true with the edited bytes and,
    // for a coloured block whose colour controls all hold valid values, the new attribute; the
    // attribute is left as it was otherwise.
    bool EditPattern(bool coloured, TPatternRows& bytes, std::uint8_t& attribute);

    // The parts of EditPattern, for callers that show the dialog themselves.
    void Setup(bool coloured, const TPatternRows& bytes, std::uint8_t attribute);
    // The edited bytes; the attribute only for a coloured block whose controls are all valid.
    void Result(TPatternRows& bytes, std::uint8_t& attribute) const;

    bool Coloured() const { return coloured_; }
    const TPatternModel& Model() const { return model_; }
    TPatternColours Colours() const;
    TPatternInkPaper DrawColours() const;
    TPatternDrawMode DrawMode() const;
    void SetDrawMode(TPatternDrawMode mode);
    // The attribute the dialog would return now (the incoming one while a control has no
    // valid value or the block is transparent).
    std::uint8_t CurrentAttribute() const;

    // Clears all 64 pixels.
    void Erase();

    // The controls, for tests and the caller's layout tweaks.
    TPatternPaintBox* PaintBox() const { return paintBox_; }
    TColourGrid* ColourGrid() const { return colourGrid_; }
    TEffectBox* BrightBox() const { return brightBox_; }
    TEffectBox* FlashBox() const { return flashBox_; }
    QString PositionText() const { return positionLabel_->text(); }
    QString BytesText() const { return bytesLabel_->text(); }

private:
    friend class TPatternPaintBox;

    void pointerOnCell(int column, int row, Qt::MouseButtons buttons);
    void pointerOutside();
    void coloursChanged();
    void updateBytesText();

    const TULAColorPalette& palette_;
    TPatternModel model_;
    bool coloured_ = false;
    std::uint8_t incomingAttribute_ = 56;

    TPatternPaintBox* paintBox_;
    TColourGrid* colourGrid_;
    TEffectBox* brightBox_;
    TEffectBox* flashBox_;
    QRadioButton* setPixelsButton_;
    QRadioButton* resetPixelsButton_;
    QLabel* positionLabel_;
    QLabel* bytesLabel_;
};

}  // namespace qw
