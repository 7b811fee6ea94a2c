// `quillwork --render-to OUT.png`: the editor's picture of a program, without a window.
#pragma once

#include <QString>

namespace qw {

struct TRenderRequest {
    QString output;        // the PNG file to write
    QString input;         // the Spectrum file
    int block = -1;        // as `qw blocks` numbers them; -1: the first program (else variables) block
    int zoom = 1;          // 1..8
    bool sinclairFont = false;
    QString programFolder; // where the character sets beside the program are looked for
};

// Loads, lists, paints and writes the picture. Messages go to standard error; the result is
// the exit status (0 success, 1 failure).
int RenderToFile(const TRenderRequest& request);

}  // namespace qw
