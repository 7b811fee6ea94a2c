// The editor's drawing surface on Qt: a QPainter on a QImage.
//
// A canvas made without an image only measures (its metrics come from a 1x1 image, so that
// measuring and painting agree). Fonts are asked for by name; names of the Windows world
// ("Arial", "Courier New") reach the fonts the system matches for them (fontconfig aliases,
// then Qt's style hints).
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/canvas.h"

namespace qw {

class TQtCanvas : public TCanvas {
public:
    // A canvas that measures only; the drawing calls do nothing.
    TQtCanvas();
    // A canvas that paints into `image`, which must outlive it. Painting ends with the canvas
    // (or with End).
    //
    // Texts are measured and drawn without kerning and ligatures and with whole-pixel advances
    // (as the window system's text output does), so that a run of characters is exactly as
    // wide as its characters measured one by one.
    explicit TQtCanvas(QImage& image);
    ~TQtCanvas() override;

    TQtCanvas(const TQtCanvas&) = delete;
    TQtCanvas& operator=(const TQtCanvas&) = delete;

    // Ends painting: the image holds everything drawn so far.
    void End();

    void SetFont(const TCanvasFont& font) override;
    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;
    void DrawText(int x, int y, std::string_view text, TColour colour) override;

    void FillRect(const TRect& rect, TColour colour) override;
    void FrameRect(const TRect& rect, TColour colour) override;
    // Horizontal and vertical lines set every other pixel from (x1, y1) up to and including
    // (x2, y2).
    void DrawDottedLine(int x1, int y1, int x2, int y2, TColour colour) override;

    void DrawImage(const TRect& target, const TImage& image) override;
    void DrawPattern(const TRect& target, const std::uint8_t* rows, int bytesPerRow, int widthBits, int heightRows,
                     TColour ink, TColour paper) override;

    // The Qt font for a canvas font (exposed for the status line and tests).
    static QFont MakeFont(const TCanvasFont& font);

private:
    // A font in use with its metrics and the advances of the characters 0..255, measured on
    // first use (-1 until then).
    struct TFontEntry {
        TCanvasFont key;
        QFont font;
        std::unique_ptr<QFontMetrics> metrics;
        std::array<std::int16_t, 256> advances;
    };

    void selectFont(const TCanvasFont& font);
    bool painting() const { return painter_ != nullptr; }

    QImage measureImage_;
    std::unique_ptr<QPainter> painter_;
    std::vector<std::unique_ptr<TFontEntry>> fonts_;
    TFontEntry* font_ = nullptr;
    QImage pattern_;  // reused for DrawPattern
};

}  // namespace qw
