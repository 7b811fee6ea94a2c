#include "gui/render.h"

#include <algorithm>

#include "platform/qtcanvas.h"

namespace qw {

QImage RenderWholeDocument(TEditorDocument& document, const TULAColorPalette& palette, const TViewOptions& options,
                           const TSystemColours& colours, std::string* error) {
    TDocumentView view(document, palette);
    view.options = options;
    view.colours = colours;
    TQtCanvas measure;
    view.Layout(measure);
    const int width = std::max(1, view.WidestLine());
    const int height = std::max(1, view.TotalHeight());
    const auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return QImage();
    };
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (static_cast<long long>(width) * height > maxRenderPixels)
        return fail("The document is too large to paint in one picture (" + size + ")");
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return fail("Not enough memory for a picture of " + size);
    image.fill(Qt::black);
    // Painted in bands that share the picture's memory, so that no painter works with
    // coordinates beyond the raster engine's comfortable range.
    constexpr int bandHeight = 4096;
    for (int top = 0; top < height; top += bandHeight) {
        const int bandRows = std::min(bandHeight, height - top);
        QImage band(image.scanLine(top), width, bandRows, image.bytesPerLine(), QImage::Format_RGB32);
        TQtCanvas canvas(band);
        view.Paint(canvas, TRect{0, top, width, bandRows});
    }
    return image;
}

}  // namespace qw
