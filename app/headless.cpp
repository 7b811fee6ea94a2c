#include "headless.h"

#include <QFileInfo>
#include <QImageWriter>

#include <cstdio>
#include <string>

#include "document/document.h"
#include "editor/builtin_charsets.h"
#include "common/safefile.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "graphics/shrink.h"
#include "gui/opening.h"
#include "gui/render.h"
#include "library/blocknumbers.h"
#include "library/blockpictures.h"
#include "editor/blockedit.h"
#include "library/spectrumfile.h"

namespace qw {
namespace {

void printError(const std::string& text) { std::fprintf(stderr, "quillwork: %s\n", text.c_str()); }

// Messages on standard error; questions are answered with Cancel, nothing waits for input.
class TStderrUserInterface : public TUserInterface {
public:
    void message(TMessageKind kind, const std::string& text) override {
        printError(kind == TMessageKind::mk_error ? text : (kind == TMessageKind::mk_warning ? "warning: " : "") + text);
    }
    TAnswer ask(TQuestionKind, const std::string& text) override {
        printError(text + " (answered Cancel)");
        return TAnswer::an_cancel;
    }
    void progressBegin(const std::string&, std::int64_t) override {}
    bool progress(std::int64_t) override { return true; }
    void progressEnd() override {}
};

// A block that is no program or variables area but holds a picture is written as that picture,
// each pixel zoom x zoom.
int WritePicture(const TSpectrumFile& file, int block, const TRenderRequest& request) {
    const TULAColorPalette palette;
    TImage picture;
    if (!RenderBlockPicture(picture, file, block, true, palette.Entries())) {
        printError("Block " + std::to_string(block) + " holds no picture!");
        return 1;
    }
    if (request.zoom > 1) {
        TImage zoomed(picture.width * request.zoom, picture.height * request.zoom);
        StretchPicture(picture, zoomed);
        picture = std::move(zoomed);
    }
    const bytestring png = EncodePng(picture);
    if (png.empty()) {
        printError("Cannot write " + request.output.toStdString());
        return 1;
    }
    if (const TWriteResult written = WriteFileSafely(request.output.toStdString(), png); !written) {
        printError(WriteFailedText("Cannot write", request.output.toStdString(), written.reason));
        return 1;
    }
    return 0;
}

}  // namespace

int RenderToFile(const TRenderRequest& request) {
    const std::string input = request.input.toStdString();
    const std::string output = request.output.toStdString();
    if (request.zoom < 1 || request.zoom > 8) {
        printError("The zoom must be 1 to 8, not " + std::to_string(request.zoom));
        return 1;
    }
    const QFileInfo inputInfo(request.input);
    if (!inputInfo.exists()) {
        printError("File does not exist: " + input);
        return 1;
    }
    if (!inputInfo.isFile() || !inputInfo.isReadable()) {
        printError("Cannot read " + input);
        return 1;
    }

    TStderrUserInterface ui;
    TSpectrumFile file;
    if (!LoadContainerFile(input, file, ui)) return 1;
    int block = -1;
    if (request.block >= 0) {
        // A block number names a picture block or a program or variables block.
        const int first = BlockOfNumber(file, request.block, {}, "block", ui);
        if (first < 0) return 1;
        if (!IsEditableBasicBlock(file.GetBlockType(first)) && BlockHoldsPicture(file, first))
            return WritePicture(file, first, request);
        block = EditableBlockOfNumber(file, request.block, ui);
        if (block < 0) return 1;
    } else {
        block = DefaultEditableBlock(file);
        if (block < 0) {
            const std::vector<int> pictures = PictureBlockIndexes(file);
            if (!pictures.empty()) return WritePicture(file, pictures.front(), request);
            printError("No BASIC program or variables block in " + input);
            return 1;
        }
    }

    TEditorDocument document;
    InstallBuiltinCharsets(document.Charsets(), request.programFolder.toStdString());
    document.settings.zoom = request.zoom;
    document.settings.sinclairFont = request.sinclairFont;
    if (!OpenBlockInDocument(document, file, block, ui)) return 1;

    const TULAColorPalette palette;
    std::string error;
    const QImage picture = RenderWholeDocument(document, palette, TViewOptions{}, TSystemColours{}, &error);
    if (picture.isNull()) {
        printError(error);
        return 1;
    }
    QImageWriter writer(request.output, "png");
    if (!writer.write(picture)) {
        printError("Cannot write " + output + ": " + writer.errorString().toStdString());
        return 1;
    }
    return 0;
}

}  // namespace qw
