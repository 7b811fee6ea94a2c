// Printing: pages of lines, the editor document as a print source, printing to PDF and the
// preview dialog.
#include "gui/printing.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/view.h"
#include "gui/gui_support.h"
#include "platform/qtcanvas.h"
#include "support/recording_ui.h"

namespace qw {
namespace {

// --- Pages ---

TEST(PaginateLines, Cases) {
    struct TCase {
        const char* name;
        std::vector<int> heights;
        int pageHeight;
        std::vector<TPrintPage> pages;
    };
    const TCase cases[] = {
        {"empty document", {}, 100, {}},
        {"one line", {10}, 100, {{0, 0}}},
        {"all on one page", {10, 20, 30}, 100, {{0, 2}}},
        {"exact fit", {10, 10, 10, 10}, 20, {{0, 1}, {2, 3}}},
        {"one pixel over", {10, 11, 9}, 20, {{0, 0}, {1, 2}}},
        {"tall line in the middle", {5, 50, 5}, 20, {{0, 0}, {1, 1}, {2, 2}}},
        {"tall first line", {50, 5, 5}, 20, {{0, 0}, {1, 2}}},
        {"tall lines only", {30, 40}, 20, {{0, 0}, {1, 1}}},
        {"line as tall as the page", {20, 20}, 20, {{0, 0}, {1, 1}}},
        {"zero heights", {0, 0, 0}, 20, {{0, 2}}},
        {"zero height after a full page", {10, 10, 0}, 20, {{0, 2}}},
        {"negative heights count as zero", {-5, 10, -1, 10}, 20, {{0, 3}}},
        {"page height zero", {10, 10}, 0, {{0, 0}, {1, 1}}},
        {"page height negative", {10, 0, 10}, -7, {{0, 1}, {2, 2}}},
        {"no height after a tall line", {30, 0, 0, 5}, 20, {{0, 2}, {3, 3}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaginateLines(c.heights, c.pageHeight), c.pages);
    }
}

// Every line lands on exactly one page, in order; a page holds more than one line of height
// only when they fit; and each page is as full as it can be (the next page's first line would
// not fit).
TEST(PaginateLines, PagesAreFullAndNeverOverfilled) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<int> heights(random() % 60);
        for (int& h : heights) h = static_cast<int>(random() % 90) - 5;
        const int pageHeight = static_cast<int>(random() % 120) + 1;
        const auto pages = PaginateLines(heights, pageHeight);
        const auto h = [&](int n) { return std::max(heights[static_cast<std::size_t>(n)], 0); };
        int next = 0;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            ASSERT_EQ(pages[p].first, next);
            ASSERT_GE(pages[p].last, pages[p].first);
            int sum = 0, linesOfHeight = 0;
            for (int n = pages[p].first; n <= pages[p].last; ++n) {
                sum += h(n);
                if (h(n) > 0) ++linesOfHeight;
            }
            if (p > 0) {
                EXPECT_GT(h(pages[p].first), 0) << "a page starts with a line of height";
            }
            if (linesOfHeight > 1) {
                EXPECT_LE(sum, pageHeight);
            }
            if (p + 1 < pages.size()) {
                EXPECT_GT(sum + h(pages[p + 1].first), pageHeight);
            }
            next = pages[p].last + 1;
        }
        EXPECT_EQ(next, static_cast<int>(heights.size()));
    }
}

// --- Printing to PDF ---

// Pages in a PDF file that Qt wrote: its page objects.
int pdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = file.readAll();
    if (!pdf.startsWith("%PDF")) return -1;
    int count = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1)) {
        const qsizetype after = at + 11;
        if (after >= pdf.size() || pdf[after] != 's') ++count;
    }
    return count;
}

// A PDF printer at 96 dots per inch (one device pixel per document pixel at 100 %) on square
// pages without margins: the printable area is `pixels` x `pixels`.
void setUpPdf(QPrinter& printer, const QString& path, int pixels) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(96);
    const double points = pixels * 72.0 / 96.0;
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(points, points), QPageSize::Point, QStringLiteral("test")),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

// Lines of given heights that record where they were painted.
class TFakeSource : public TPrintSource {
public:
    struct TCall {
        int line;
        QRect target;
    };
    int width = 300;
    std::vector<int> heights;
    std::vector<TCall> calls;

    int DocumentWidth() override { return width; }
    int LineHeight(int n) override {
        return n >= 0 && n < static_cast<int>(heights.size()) ? heights[static_cast<std::size_t>(n)] : -1;
    }
    void PaintLine(int n, QPainter& painter, const QRect& target) override {
        calls.push_back({n, target});
        painter.fillRect(target, Qt::black);
    }
};

class PrintPagesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString pdfPath() { return folder.filePath(QStringLiteral("print%1.pdf").arg(++count)); }

    QTemporaryDir folder;
    int count = 0;
};

TEST_F(PrintPagesTest, ScaleDecidesLinesPerPage) {
    struct TCase {
        const char* name;
        int width;
        std::vector<int> heights;
        TPrintLayout layout;
        int pages;
        int targetWidth;
    };
    const std::vector<int> hundred(100, 50);
    const TCase cases[] = {
        // 800 pixels fitted into 400: lines 25 high, exactly 16 to a page.
        {"fit to width, shrinking", 800, hundred, {1.0, true}, 7, 400},
        // 100 pixels fitted into 400: lines 200 high, two to a page.
        {"fit to width, enlarging", 100, std::vector<int>(5, 50), {1.0, true}, 3, 400},
        {"100 per cent", 300, hundred, {1.0, false}, 13, 300},
        {"200 per cent", 150, hundred, {2.0, false}, 25, 300},
        {"50 per cent", 300, hundred, {0.5, false}, 7, 150},
        {"tall line alone and shrunk", 300, {50, 1000, 50}, {1.0, false}, 3, 300},
    };
    const int area = 400;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeSource source;
        source.width = c.width;
        source.heights = c.heights;
        QPrinter printer;
        const QString path = pdfPath();
        setUpPdf(printer, path, area);
        EXPECT_EQ(PrintPages(source, printer, c.layout), c.pages);
        EXPECT_EQ(pdfPageCount(path), c.pages);

        // Each line once, in order; a new page starts at the top; lines follow each other
        // without gaps or overlaps and stay inside the printable area.
        ASSERT_EQ(source.calls.size(), c.heights.size());
        int pages = 0;
        int previousBottom = 0;
        for (std::size_t i = 0; i < source.calls.size(); ++i) {
            const QRect& t = source.calls[i].target;
            EXPECT_EQ(source.calls[i].line, static_cast<int>(i));
            EXPECT_EQ(t.left(), 0);
            if (i == 0 || t.top() < previousBottom) {
                ++pages;
                EXPECT_EQ(t.top(), 0) << "line " << i;
            } else {
                EXPECT_EQ(t.top(), previousBottom) << "line " << i;
            }
            EXPECT_LE(t.top() + t.height(), area) << "line " << i;
            EXPECT_LE(t.width(), area) << "line " << i;
            previousBottom = t.top() + t.height();
        }
        EXPECT_EQ(pages, c.pages);
        if (c.heights.size() != 3) {
            for (const auto& call : source.calls) EXPECT_EQ(call.target.width(), c.targetWidth);
        } else {
            // The tall line fills the page's height and keeps its proportions.
            EXPECT_EQ(source.calls[1].target.height(), area);
            EXPECT_EQ(source.calls[1].target.width(), 300 * area / 1000);
        }
    }
}

TEST_F(PrintPagesTest, OnlyThePagesInTheRangesArePrinted) {
    TFakeSource source;
    source.heights.assign(40, 100);  // four lines to a page: 10 pages
    QPrinter printer;
    const QString path = pdfPath();
    setUpPdf(printer, path, 400);
    QPageRanges ranges;
    ranges.addRange(2, 3);
    ranges.addPage(9);
    printer.setPageRanges(ranges);
    EXPECT_EQ(PrintPages(source, printer, {1.0, false}), 3);
    EXPECT_EQ(pdfPageCount(path), 3);
    std::vector<int> lines;
    for (const auto& call : source.calls) lines.push_back(call.line);
    EXPECT_EQ(lines, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 32, 33, 34, 35}));
}

TEST_F(PrintPagesTest, AnUnusablePrinterIsReported) {
    TFakeSource source;
    source.heights = {10};
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("no/such/folder/out.pdf")));
    EXPECT_EQ(PrintPages(source, printer, {}), -1);
    EXPECT_TRUE(source.calls.empty());
}

// --- The editor document as a print source ---

bytestring caretByte() { return bytestring(1, static_cast<char>(cc_caret)); }

class DocumentPrintSourceTest : public ::testing::Test {
protected:
    // Paints line n of the source at its own size onto white.
    static QImage paintLine(TPrintSource& source, int n) {
        QImage image(std::max(1, source.DocumentWidth()), std::max(1, source.LineHeight(n)), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        source.PaintLine(n, painter, image.rect());
        painter.end();
        return image;
    }

    TULAColorPalette palette;
};

TEST_F(DocumentPrintSourceTest, LinesHaveTheirSizes) {
    TEditorDocument document;
    document.SetLines({"Hello world" + caretByte(), "", "A much longer third line of text"});
    TDocumentView view(document, palette);
    TDocumentPrintSource source(view);

    ASSERT_GT(source.DocumentWidth(), 0);
    for (int n = 0; n < 3; ++n) EXPECT_GT(source.LineHeight(n), 0) << n;
    EXPECT_EQ(source.LineHeight(3), -1);
    EXPECT_EQ(source.LineHeight(100), -1);
    EXPECT_EQ(source.LineHeight(-1), -1);

    // The widest line is the third, measured as the document's own view measures it.
    TQtCanvas measure;
    view.Layout(measure);
    EXPECT_EQ(source.DocumentWidth(), view.WidestLine());
    EXPECT_EQ(source.DocumentWidth(), document.State(2).lineWidth);
    EXPECT_EQ(source.LineHeight(2), view.LineHeight(2));
}

TEST_F(DocumentPrintSourceTest, LinesAreThoseTheViewPaints) {
    TEditorDocument document;
    ASSERT_TRUE(test::listProgram(document, 6));
    TDocumentView view(document, palette);
    TDocumentPrintSource source(view);
    // A line without the caret looks as the view shows it.
    TQtCanvas measure;
    view.Layout(measure);
    const int n = 3;
    ASSERT_EQ(source.LineHeight(n), view.LineHeight(n));
    QImage shown(source.DocumentWidth(), view.LineHeight(n), QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        TQtCanvas canvas(shown);
        view.Paint(canvas, TRect{0, view.LineTop(n), shown.width(), shown.height()});
    }
    const QImage printed = paintLine(source, n);
    EXPECT_EQ(printed, shown);
    EXPECT_GT(test::countPixels(printed, test::rgbOf(palette.Ink(56))), 20) << "the line's text";
}

TEST_F(DocumentPrintSourceTest, CaretAndSelectionAreLeftOutAndTheDocumentIsKept) {
    const std::vector<bytestring> withCaret = {"First" + caretByte() + " line", "Second line"};
    TEditorDocument document;
    document.SetLines(withCaret);
    document.SetSelection({1, 0}, {7, 1});
    document.SetModified(false);
    TDocumentView view(document, palette);
    TQtCanvas measure;
    view.Layout(measure);
    ASSERT_TRUE(view.Caret().present);

    // The same text without caret or selection.
    TEditorDocument plain;
    plain.SetLines({"First line", "Second line"});
    TDocumentView plainView(plain, palette);
    TDocumentPrintSource plainSource(plainView);

    TDocumentPrintSource source(view);
    EXPECT_EQ(source.DocumentWidth(), plainSource.DocumentWidth());
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const QImage printed = paintLine(source, n);
        EXPECT_EQ(printed, paintLine(plainSource, n));
        EXPECT_EQ(test::countPixels(printed, test::rgbOf(view.colours.highlight)), 0);
        EXPECT_GT(test::countPixels(printed, test::rgbOf(palette.Ink(56))), 10);

        // On screen the line shows the selection: printing did leave something out.
        QImage shown(view.WidestLine(), view.LineHeight(n), QImage::Format_RGB32);
        shown.fill(Qt::white);
        {
            TQtCanvas canvas(shown);
            view.Paint(canvas, TRect{0, view.LineTop(n), shown.width(), shown.height()});
        }
        EXPECT_GT(test::countPixels(shown, test::rgbOf(view.colours.highlight)), 10);
    }

    // The document itself is untouched: lines, caret, selection, modified flag, layout.
    EXPECT_EQ(document.Lines(), withCaret);
    EXPECT_FALSE(document.Modified());
    EXPECT_EQ(document.anchor, (TTextPosition{1, 0}));
    EXPECT_EQ(document.selectionEnd, (TTextPosition{7, 1}));
    for (std::size_t row = 0; row < document.LineCount(); ++row) EXPECT_TRUE(document.State(row).layoutValid) << row;
    EXPECT_TRUE(view.Caret().present);
}

TEST_F(DocumentPrintSourceTest, ViewPaletteSwitchesColoursAndZoomCarryOver) {
    TEditorDocument document;
    ASSERT_TRUE(test::listProgram(document, 3));
    const TColour paper = 0x12AB34;
    palette.SetEntry(TULAColorPalette::PaperIndex(56), paper);
    TDocumentView view(document, palette);
    TDocumentPrintSource normal(view);
    const int width1 = normal.DocumentWidth(), height1 = normal.LineHeight(1);
    const QImage line = paintLine(normal, 1);
    EXPECT_GT(test::countPixels(line, test::rgbOf(paper)), line.width() * line.height() / 3);

    // Colours switched off: the view's window colour behind the text.
    view.options.showColours = false;
    view.colours.window = 0xA1B2C3;
    TDocumentPrintSource plain(view);
    const QImage plainLine = paintLine(plain, 1);
    EXPECT_EQ(test::countPixels(plainLine, test::rgbOf(paper)), 0);
    EXPECT_GT(test::countPixels(plainLine, 0xA1B2C3), plainLine.width() * plainLine.height() / 3);

    document.settings.zoom = 3;
    TDocumentPrintSource zoomed(view);
    EXPECT_GE(zoomed.DocumentWidth(), 3 * width1 - 30);
    EXPECT_NEAR(zoomed.LineHeight(1), 3 * height1, 4);
}

TEST_F(PrintPagesTest, DocumentPrintsToPdf) {
    TULAColorPalette palette;
    TEditorDocument document;
    ASSERT_TRUE(test::listProgram(document, 120));
    TDocumentView view(document, palette);
    TDocumentPrintSource source(view);

    const int area = 400;
    int expected = 0;
    for (int n = 0, used = area; source.LineHeight(n) >= 0; ++n) {
        if (used + source.LineHeight(n) > area) {
            ++expected;
            used = 0;
        }
        used += source.LineHeight(n);
    }
    ASSERT_GT(expected, 2);

    QPrinter printer;
    const QString path = pdfPath();
    setUpPdf(printer, path, area);
    ASSERT_GE(source.DocumentWidth(), 200);
    EXPECT_EQ(PrintPages(source, printer, {1.0, false}), expected);
    EXPECT_EQ(pdfPageCount(path), expected);
    EXPECT_GT(QFile(path).size(), 2000);
    EXPECT_FALSE(document.Modified());
}

// --- The preview dialog ---

// Runs a check on the print preview once it shows, then closes the preview.
class TPreviewCheck {
public:
    explicit TPreviewCheck(std::function<void(QPrintPreviewDialog&)> check) : check_(std::move(check)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            poll_.stop();
            seen = true;
            check_(*dialog);
            dialog->reject();
        });
        poll_.start(20);
    }

    bool seen = false;

private:
    std::function<void(QPrintPreviewDialog&)> check_;
    QTimer poll_;
};

TEST(PrintPreview, ShowsThePagesAndFollowsTheScale) {
    TFakeSource source;
    source.width = 100;
    source.heights.assign(30, 20);
    test::TRecordingUserInterface ui;
    int fitPages = -1, scaledPages = -1;
    TPreviewCheck check([&](QPrintPreviewDialog& dialog) {
        auto* preview = dialog.findChild<QPrintPreviewWidget*>();
        auto* fit = dialog.findChild<QCheckBox*>(QStringLiteral("fitToWidth"));
        auto* scale = dialog.findChild<QSpinBox*>(QStringLiteral("scalePercent"));
        ASSERT_TRUE(preview && fit && scale);
        EXPECT_TRUE(fit->isChecked());
        EXPECT_FALSE(scale->isEnabled());
        fitPages = preview->pageCount();
        // 100 pixels wide fitted to the paper width: the 20-pixel lines become large.
        fit->setChecked(false);
        EXPECT_TRUE(scale->isEnabled());
        scale->setValue(100);
        scaledPages = preview->pageCount();
    });
    ShowPrintPreview(source, ui, nullptr);
    if (!check.seen) {
        ASSERT_EQ(ui.texts(), (std::vector<std::string>{"No printer or error on calling printer setup!"}));
        GTEST_SKIP() << "no printer and no PDF output here";
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_GT(fitPages, 1);
    EXPECT_EQ(scaledPages, 1) << "30 lines of 20 pixels at screen size fit on one page";
}

}  // namespace
}  // namespace qw
