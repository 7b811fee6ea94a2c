#include "platform/qtcanvas.h"

#include <QColor>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace qw {
namespace {

QColor toQColor(TColour colour) { return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

QRect toQRect(const TRect& rect) { return QRect(rect.left, rect.top, rect.width, rect.height); }

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

bool containsNoCase(const QString& text, const char* word) { return text.contains(QLatin1String(word), Qt::CaseInsensitive); }

}  // namespace

TQtCanvas::TQtCanvas() : measureImage_(1, 1, QImage::Format_RGB32) { selectFont(TCanvasFont{}); }

TQtCanvas::TQtCanvas(QImage& image) : measureImage_(1, 1, QImage::Format_RGB32) {
    if (!image.isNull()) {
        painter_ = std::make_unique<QPainter>(&image);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    selectFont(TCanvasFont{});
}

TQtCanvas::~TQtCanvas() { End(); }

void TQtCanvas::End() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

QFont TQtCanvas::MakeFont(const TCanvasFont& font) {
    QFont result(QString::fromStdString(font.name));
    // When no font of that name exists, the hint leads the match to a font of the same kind.
    const QString name = result.family();
    if (containsNoCase(name, "courier") || containsNoCase(name, "mono") || containsNoCase(name, "console") ||
        containsNoCase(name, "fixed")) {
        result.setStyleHint(QFont::TypeWriter);
    } else if (containsNoCase(name, "times") || containsNoCase(name, "serif") || containsNoCase(name, "roman")) {
        result.setStyleHint(QFont::Serif);
    } else {
        result.setStyleHint(QFont::SansSerif);
    }
    result.setPixelSize(std::max(1, font.pixelHeight));
    // Whole-pixel advances, as the window system's text metrics give them: a run of
    // characters is as wide as its characters measured one by one.
    result.setHintingPreference(QFont::PreferFullHinting);
    result.setKerning(false);
    result.setStyleStrategy(QFont::PreferNoShaping);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    // The height asked for is the cell height, as the window system's fonts take it: use the
    // largest pixel size whose line height fits in it.
    while (result.pixelSize() > 1 && QFontMetrics(result).height() > font.pixelHeight)
        result.setPixelSize(result.pixelSize() - 1);
    return result;
}

void TQtCanvas::selectFont(const TCanvasFont& font) {
    if (font_ && font_->key == font) return;
    TFontEntry* entry = nullptr;
    for (const auto& known : fonts_)
        if (known->key == font) entry = known.get();
    if (!entry) {
        // A document uses a handful of fonts; the list only grows large through many sizes.
        if (fonts_.size() >= 64) fonts_.clear();
        auto made = std::make_unique<TFontEntry>();
        made->key = font;
        made->font = MakeFont(font);
        made->metrics = std::make_unique<QFontMetrics>(made->font, &measureImage_);
        made->advances.fill(-1);
        entry = made.get();
        fonts_.push_back(std::move(made));
    }
    font_ = entry;
    if (painter_) painter_->setFont(font_->font);
}

void TQtCanvas::SetFont(const TCanvasFont& font) { selectFont(font); }

int TQtCanvas::TextWidth(std::string_view text) {
    // Characters up to 255 add up their stored advances; any other text is measured whole.
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned code = std::uint8_t(text[i]);
        if (code >= 0x80) {
            if ((code & 0xE0) != 0xC0 || i + 1 >= text.size()) return font_->metrics->horizontalAdvance(toQString(text));
            code = ((code & 0x1F) << 6) | (std::uint8_t(text[i + 1]) & 0x3F);
            if (code >= 256) return font_->metrics->horizontalAdvance(toQString(text));
            ++i;
        }
        std::int16_t& advance = font_->advances[code];
        if (advance < 0) advance = std::int16_t(font_->metrics->horizontalAdvance(QChar(char16_t(code))));
        width += advance;
    }
    return width;
}

int TQtCanvas::TextHeight(std::string_view /*text*/) {
    // The cell height of the font, as text metrics of the window system report it.
    return font_->metrics->height();
}

void TQtCanvas::DrawText(int x, int y, std::string_view text, TColour colour) {
    if (!painting() || text.empty()) return;
    painter_->setPen(toQColor(colour));
    painter_->drawText(QPoint(x, y + font_->metrics->ascent()), toQString(text));
}

void TQtCanvas::FillRect(const TRect& rect, TColour colour) {
    if (!painting() || rect.Empty()) return;
    painter_->fillRect(toQRect(rect), toQColor(colour));
}

void TQtCanvas::FrameRect(const TRect& rect, TColour colour) {
    if (!painting() || rect.Empty()) return;
    const QColor c = toQColor(colour);
    painter_->fillRect(QRect(rect.left, rect.top, rect.width, 1), c);
    painter_->fillRect(QRect(rect.left, rect.Bottom() - 1, rect.width, 1), c);
    painter_->fillRect(QRect(rect.left, rect.top, 1, rect.height), c);
    painter_->fillRect(QRect(rect.Right() - 1, rect.top, 1, rect.height), c);
}

void TQtCanvas::DrawDottedLine(int x1, int y1, int x2, int y2, TColour colour) {
    if (!painting()) return;
    const QColor c = toQColor(colour);
    if (y1 == y2) {
        const int step = x2 >= x1 ? 2 : -2;
        for (int x = x1; step > 0 ? x <= x2 : x >= x2; x += step) painter_->fillRect(QRect(x, y1, 1, 1), c);
    } else if (x1 == x2) {
        const int step = y2 >= y1 ? 2 : -2;
        for (int y = y1; step > 0 ? y <= y2 : y >= y2; y += step) painter_->fillRect(QRect(x1, y, 1, 1), c);
    } else {
        QPen pen(c);
        pen.setStyle(Qt::DotLine);
        painter_->setPen(pen);
        painter_->drawLine(x1, y1, x2, y2);
    }
}

void TQtCanvas::DrawImage(const TRect& target, const TImage& image) {
    if (!painting() || target.Empty() || image.Empty()) return;
    if (image.pixels.size() < std::size_t(image.width) * std::size_t(image.height)) return;
    const QImage source(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                        qsizetype(image.width) * 4, QImage::Format_ARGB32);
    painter_->drawImage(toQRect(target), source);
}

void TQtCanvas::DrawPattern(const TRect& target, const std::uint8_t* rows, int bytesPerRow, int widthBits,
                            int heightRows, TColour ink, TColour paper) {
    if (!painting() || target.Empty() || rows == nullptr || widthBits <= 0 || heightRows <= 0 || bytesPerRow <= 0)
        return;
    widthBits = std::min(widthBits, bytesPerRow * 8);
    if (pattern_.width() != widthBits || pattern_.height() != heightRows)
        pattern_ = QImage(widthBits, heightRows, QImage::Format_RGB32);
    const QRgb inkRgb = 0xFF000000u | ink;
    const QRgb paperRgb = 0xFF000000u | paper;
    for (int y = 0; y < heightRows; ++y) {
        const std::uint8_t* row = rows + std::size_t(y) * std::size_t(bytesPerRow);
        auto* out = reinterpret_cast<QRgb*>(pattern_.scanLine(y));
        for (int x = 0; x < widthBits; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? inkRgb : paperRgb;
    }
    painter_->drawImage(toQRect(target), pattern_);
}

}  // namespace qw
