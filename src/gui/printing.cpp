#include "gui/printing.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPageRanges>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QToolBar>

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "editor/view.h"
#include "platform/qtcanvas.h"

namespace qw {

namespace {

constexpr const char* noPrinterText = "No printer or error on calling printer setup!";

// Lines are painted in tiles of at most this many pixels each way, so that a very wide or tall
// line never needs one huge picture.
constexpr int tileSize = 4096;

// A screen pixel is 1/96 inch: the unit of the layout's scale.
constexpr double screenDotsPerInch = 96.0;

}  // namespace

// --- The editor document as a print source ---------------------------------------------------

TDocumentPrintSource::TDocumentPrintSource(TDocumentView& view) : view_(view) {}

TDocumentPrintSource::~TDocumentPrintSource() = default;

TDocumentView& TDocumentPrintSource::prepared() {
    if (printView_) return *printView_;
    copy_ = std::make_unique<TEditorDocument>(view_.Document());
    copy_->onModeChanged = nullptr;
    TTextPosition caret;
    copy_->RemoveCaret(caret);
    copy_->CollapseSelection({});
    printView_ = std::make_unique<TDocumentView>(*copy_, view_.Palette());
    printView_->options = view_.options;
    printView_->colours = view_.colours;
    TQtCanvas measure;
    printView_->Layout(measure);
    return *printView_;
}

int TDocumentPrintSource::DocumentWidth() { return prepared().WidestLine(); }

int TDocumentPrintSource::LineHeight(int n) {
    TDocumentView& view = prepared();
    if (n < 0 || static_cast<std::size_t>(n) >= copy_->LineCount()) return -1;
    return view.LineHeight(static_cast<std::size_t>(n));
}

void TDocumentPrintSource::PaintLine(int n, QPainter& painter, const QRect& target) {
    TDocumentView& view = prepared();
    const int width = view.WidestLine();
    const int height = LineHeight(n);
    if (height <= 0 || width <= 0 || target.isEmpty()) return;
    const int top = view.LineTop(static_cast<std::size_t>(n));
    const double xScale = static_cast<double>(target.width()) / width;
    const double yScale = static_cast<double>(target.height()) / height;

    painter.save();
    // Pixel fonts stay sharp when enlarged; shrunk lines are smoothed so that thin strokes
    // do not drop out.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, xScale < 1.0 || yScale < 1.0);
    for (int y = 0; y < height; y += tileSize) {
        const int tileHeight = std::min(tileSize, height - y);
        for (int x = 0; x < width; x += tileSize) {
            const int tileWidth = std::min(tileSize, width - x);
            QImage tile(tileWidth, tileHeight, QImage::Format_RGB32);
            if (tile.isNull()) continue;  // no memory for it: the tile stays blank
            tile.fill(Qt::white);
            {
                TQtCanvas canvas(tile);
                view.Paint(canvas, TRect{x, top + y, tileWidth, tileHeight});
            }
            const QRectF to(target.left() + x * xScale, target.top() + y * yScale, tileWidth * xScale,
                            tileHeight * yScale);
            painter.drawImage(to, tile, QRectF(tile.rect()));
        }
    }
    painter.restore();
}

// --- Pages ---------------------------------------------------------------------------------

std::vector<TPrintPage> PaginateLines(const std::vector<int>& lineHeights, int pageHeight) {
    pageHeight = std::max(pageHeight, 1);
    std::vector<TPrintPage> pages;
    long long used = 0;
    for (int n = 0; n < static_cast<int>(lineHeights.size()); ++n) {
        const long long height = std::max(lineHeights[static_cast<std::size_t>(n)], 0);
        if (pages.empty() || (height > 0 && used + height > pageHeight)) {
            pages.push_back({n, n});
            used = height;
        } else {
            pages.back().last = n;
            used += height;
        }
    }
    return pages;
}

int PrintPages(TPrintSource& source, QPrinter& printer, const TPrintLayout& layout) {
    const int width = std::max(source.DocumentWidth(), 0);
    std::vector<int> heights;
    for (int n = 0;; ++n) {
        const int height = source.LineHeight(n);
        if (height < 0) break;
        heights.push_back(height);
    }

    QPainter painter;
    if (!painter.begin(&printer)) return -1;

    // The painter's origin is the top-left corner of the printable area.
    const int areaWidth = printer.width();
    const int areaHeight = printer.height();
    double scale = std::clamp(layout.scale, 0.01, 100.0) * printer.resolution() / screenDotsPerInch;
    if (layout.fitToWidth && width > 0 && areaWidth > 0) scale = static_cast<double>(areaWidth) / width;
    // Lines whose heights add up to at most this many document pixels fill a page (the small
    // allowance keeps an exact fit from being lost to rounding).
    const double pageLines = std::floor(areaHeight / scale + 1e-6);
    const int pageHeight = static_cast<int>(std::clamp(pageLines, 1.0, 1e9));

    const std::vector<TPrintPage> pages = PaginateLines(heights, pageHeight);
    const QPageRanges ranges = printer.pageRanges();
    const auto scaled = [scale](long long pixels) { return static_cast<int>(std::lround(pixels * scale)); };

    int printed = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (!ranges.isEmpty() && !ranges.contains(static_cast<int>(p) + 1)) continue;
        if (printed > 0 && !printer.newPage()) break;
        ++printed;
        const TPrintPage& page = pages[p];
        long long y = 0;  // document pixels from the top of the page
        for (int n = page.first; n <= page.last; ++n) {
            const int height = heights[static_cast<std::size_t>(n)];
            if (height <= 0) continue;
            QRect target(0, scaled(y), scaled(width), scaled(y + height) - scaled(y));
            if (target.height() > areaHeight && areaHeight > 0) {
                // Alone on its page and still too tall: shrunk to the page's height.
                const double shrink = static_cast<double>(areaHeight) / target.height();
                target = QRect(0, 0, static_cast<int>(std::lround(target.width() * shrink)), areaHeight);
            }
            source.PaintLine(n, painter, target);
            y += height;
        }
    }
    painter.end();
    return printed;
}

// --- The preview dialog ----------------------------------------------------------------------

void ShowPrintPreview(TPrintSource& source, TUserInterface& ui, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid()) {
        ui.error(noPrinterText);
        return;
    }
    printer.setDocName(QStringLiteral("Quillwork"));

    QPrintPreviewDialog dialog(&printer, parent);
    QPrintPreviewWidget* preview = dialog.findChild<QPrintPreviewWidget*>();
    TPrintLayout layout;

    // The settings row: fit to the page width, or a fixed scale.
    auto* settings = new QWidget(&dialog);
    settings->setObjectName(QStringLiteral("printSettings"));
    auto* fit = new QCheckBox(QStringLiteral("Fit to page width"), settings);
    fit->setObjectName(QStringLiteral("fitToWidth"));
    fit->setChecked(layout.fitToWidth);
    auto* scaleLabel = new QLabel(QStringLiteral("Scale:"), settings);
    auto* scale = new QSpinBox(settings);
    scale->setObjectName(QStringLiteral("scalePercent"));
    scale->setRange(10, 1000);
    scale->setSingleStep(10);
    scale->setSuffix(QStringLiteral(" %"));
    scale->setValue(static_cast<int>(std::lround(layout.scale * 100)));
    scale->setEnabled(!layout.fitToWidth);
    scaleLabel->setBuddy(scale);
    auto* row = new QHBoxLayout(settings);
    row->addWidget(fit);
    row->addSpacing(16);
    row->addWidget(scaleLabel);
    row->addWidget(scale);
    row->addStretch(1);
    if (auto* box = qobject_cast<QBoxLayout*>(dialog.layout()))
        box->addWidget(settings);
    else if (auto* bar = dialog.findChild<QToolBar*>())
        bar->addWidget(settings);

    const auto refresh = [preview] {
        if (preview) preview->updatePreview();
    };
    QObject::connect(fit, &QCheckBox::toggled, &dialog, [&layout, scale, refresh](bool on) {
        layout.fitToWidth = on;
        scale->setEnabled(!on);
        refresh();
    });
    QObject::connect(scale, &QSpinBox::valueChanged, &dialog, [&layout, refresh](int percent) {
        layout.scale = percent / 100.0;
        refresh();
    });
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        if (target && PrintPages(source, *target, layout) < 0) ui.error(noPrinterText);
    });
    dialog.exec();
}

}  // namespace qw
