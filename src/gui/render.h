// Painting a whole document into one picture (headless rendering and tests).
#pragma once

#include <QImage>

#include <string>

#include "document/document.h"
#include "editor/view.h"
#include "graphics/palette.h"

namespace qw {

// The largest picture painted in one piece (pixels; 4 bytes each).
inline constexpr long long maxRenderPixels = 100LL * 1000 * 1000;

// Lays out every line and paints the full document rectangle (its widest line by its total
// height, at least 1 x 1) with the given switches and system colours. A null image, with the
// reason in `error`, when the picture would exceed maxRenderPixels or cannot be allocated.
QImage RenderWholeDocument(TEditorDocument& document, const TULAColorPalette& palette,
                           const TViewOptions& options = {}, const TSystemColours& colours = {},
                           std::string* error = nullptr);

}  // namespace qw
