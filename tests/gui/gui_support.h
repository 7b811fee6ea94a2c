// Helpers of the GUI tests: listed programs, pixel checks of pictures.
#pragma once

#include <QColor>
#include <QImage>

#include <string>
#include <vector>

#include "basic/bastext.h"
#include "common/userinterface.h"
#include "document/document.h"
#include "editor/blockedit.h"
#include "editor/builtin_charsets.h"
#include "graphics/image.h"

namespace qw::test {

// Lists a program of `lineCount` numbered lines (PRINT with a string and numbers, colour
// items) into the document, in Basic mode with the built-in character sets installed.
inline bool listProgram(TEditorDocument& document, int lineCount) {
    std::vector<bytestring> lines;
    for (int i = 1; i <= lineCount; ++i) {
        const std::string n = std::to_string(i * 10);
        lines.push_back(n + " PRINT INK " + std::to_string(i % 8) + ";\"Line " + n + "\";" + n + "*2: LET a=a+" + n);
    }
    TSilentUserInterface ui;
    bytestring program;
    if (!BasLinesToProgram(lines, tm_128k, program, ui)) return false;
    InstallBuiltinCharsets(document.Charsets(), "");
    return OpenBasicBlock(document, programblock, program, ui);
}

// A colour as QImage::pixel gives it without its alpha byte (0xRRGGBB, as TColour).
inline QRgb rgbOf(TColour colour) { return colour & 0xFFFFFF; }

// Pixels of a colour inside a rectangle of the picture.
inline int countPixels(const QImage& image, QRgb colour, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    area = area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
    return count;
}

}  // namespace qw::test
