// Printing the editor document: a print preview dialog that lays the document's lines out on
// pages and prints them. The document side is three operations, so that the dialog does not
// depend on the editor's internals.
#pragma once

#include <QRect>

#include <vector>

#include "common/userinterface.h"

class QPainter;
class QWidget;

namespace qw {

class TDocumentView;
class TULAColorPalette;

// What the print preview needs of a document.
class TPrintSource {
public:
    virtual ~TPrintSource() = default;
    // The width of the laid-out document in pixels (its widest line).
    virtual int DocumentWidth() = 0;
    // The height in pixels of line n; -1 beyond the last line.
    virtual int LineHeight(int n) = 0;
    // Paints line n, at its own pixel size, stretched into `target` of the painter.
    virtual void PaintLine(int n, QPainter& painter, const QRect& target) = 0;
};

// The print source of an editor document view: lines painted through the view's own drawing
// (without caret and selection), at the view's zoom.
class TDocumentPrintSource : public TPrintSource {
public:
    explicit TDocumentPrintSource(TDocumentView& view);
    int DocumentWidth() override;
    int LineHeight(int n) override;
    void PaintLine(int n, QPainter& painter, const QRect& target) override;

private:
    TDocumentView& view_;
};

// How the lines are put on the page.
struct TPrintLayout {
    double scale = 1.0;        // printed pixels per document pixel (after fitting)
    bool fitToWidth = true;    // scale so that the widest line fills the printable width
};

// One printed page: the lines first..last (inclusive) from the top of the printable area.
struct TPrintPage {
    int first = 0;
    int last = -1;
};

// Distributes lines of the given heights (document pixels) over pages of `pageHeight`
// (document pixels). A line taller than a page gets a page of its own; lines are never split.
std::vector<TPrintPage> PaginateLines(const std::vector<int>& lineHeights, int pageHeight);

// Shows the print preview with its settings (paper, margins, scale or fit to width) and prints
// from it. "No printer or error on calling printer setup!" when no printer can be reached.
void ShowPrintPreview(TPrintSource& source, TUserInterface& ui, QWidget* parent);

}  // namespace qw
