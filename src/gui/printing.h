// Printing the editor document: a print preview dialog that lays the document's lines out on
// pages and prints them. The document side is three operations, so that the dialog does not
// depend on the editor's internals.
#pragma once

#include <QRect>

#include <memory>
#include <vector>

#include "common/userinterface.h"

class QPainter;
class QPrinter;
class QWidget;

namespace qw {

class TDocumentView;
class TEditorDocument;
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

// The print source of an editor document view: lines painted through the document view's own
// drawing, with its switches, colours, palette and zoom, but without caret and selection.
//
// The document is copied when the source is first asked (without its caret marker and with an
// empty selection) and laid out and painted by a view of its own, so that printing never
// touches the document, its layout records or its modified flag. Changes made to the document
// after that are not seen.
class TDocumentPrintSource : public TPrintSource {
public:
    explicit TDocumentPrintSource(TDocumentView& view);
    ~TDocumentPrintSource() override;
    int DocumentWidth() override;
    int LineHeight(int n) override;
    void PaintLine(int n, QPainter& painter, const QRect& target) override;

private:
    TDocumentView& prepared();

    TDocumentView& view_;
    std::unique_ptr<TEditorDocument> copy_;
    std::unique_ptr<TDocumentView> printView_;
};

// How the lines are put on the page.
struct TPrintLayout {
    // Size on paper of a document pixel, in units of 1/96 inch (1.0 prints a line as large as
    // a screen of 96 dots per inch shows it). Used when not fitting to width; kept within
    // 0.01 to 100.
    double scale = 1.0;
    bool fitToWidth = true;    // scale so that the widest line fills the printable width
};

// One printed page: the lines first..last (inclusive) from the top of the printable area.
struct TPrintPage {
    int first = 0;
    int last = -1;
    friend bool operator==(const TPrintPage&, const TPrintPage&) = default;
};

// Distributes lines of the given heights (document pixels) over pages of `pageHeight`
// (document pixels). A line taller than a page gets a page of its own; lines are never split.
// Negative heights count as 0, and lines of no height join the page before them; a page
// height below 1 counts as 1. No lines give no pages.
std::vector<TPrintPage> PaginateLines(const std::vector<int>& lineHeights, int pageHeight);

// Prints the source's lines on the printer's pages, one page after the other, each line at
// the layout's scale from the left edge of the printable area; a line taller than a page is
// shrunk onto a page of its own. Only the pages in the printer's page ranges are printed (all
// when it has none). This is the routine behind the preview and the print command.
// Returns the number of pages printed, or -1 when the printer cannot be painted on.
int PrintPages(TPrintSource& source, QPrinter& printer, const TPrintLayout& layout);

// Shows the print preview with its settings (paper and margins through the page setup,
// fit to width or a scale in per cent) and prints from it. "No printer or error on calling
// printer setup!" when no printer can be reached.
void ShowPrintPreview(TPrintSource& source, TUserInterface& ui, QWidget* parent);

}  // namespace qw
