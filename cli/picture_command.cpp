// qw picture: the picture a block holds as a PNG file.
#include <memory>
#include <string>

#include "commands.h"
#include "common/safefile.h"
#include "graphics/palette.h"
#include "library/blocknumbers.h"
#include "library/blockpictures.h"
#include "library/dispatch.h"
#include "loading.h"
#include "output.h"

namespace qw::cli {
namespace {

struct TPictureRequest {
    std::string file;
    std::string member;
    int block = -1;
    std::string output;
    std::string size;
};

// "WxH" to its two numbers; false on any other text.
bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    try {
        std::size_t end = 0;
        width = std::stoi(text.substr(0, x), &end);
        if (end != x) return false;
        const std::string rest = text.substr(x + 1);
        height = std::stoi(rest, &end);
        return end == rest.size() && width > 0 && height > 0;
    } catch (const std::exception&) {
        return false;
    }
}

int writePicture(const TPictureRequest& request, TTerminalUserInterface& ui) {
    int width = 0, height = 0;
    if (!request.size.empty() && !parseSize(request.size, width, height)) {
        ui.error("The size must be WIDTHxHEIGHT with both above 0, not \"" + request.size + "\"");
        return 1;
    }
    if (!OutputIsNotInput(request.file, request.output, ui)) return 1;
    TSpectrumFile document;
    if (!LoadDocument(request.file, document, ui, request.member)) return 1;
    const TULAColorPalette palette;
    int block = -1;
    if (request.block >= 0) {
        block = BlockOfNumber(document, request.block, {}, "picture", ui);
        if (block < 0) return 1;
        if (!BlockHoldsPicture(document, block)) {
            ui.error("Block " + document.GetBlockNumberText(block) + " holds no picture!");
            return 1;
        }
    } else {
        const std::vector<int> pictures = PictureBlockIndexes(document);
        if (pictures.empty()) {
            ui.error("No block of " + request.file + " holds a picture");
            return 1;
        }
        block = pictures.front();
    }
    bytestring png;
    std::string error;
    if (!BlockPicturePng(document, block, width, height, palette.Entries(), png, error)) {
        ui.error(error);
        return 1;
    }
    return SaveFile(request.output, png, ui) ? 0 : 1;
}

}  // namespace

TCommand pictureCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("picture", "Write the picture a block holds (a screen, a picture file, a "
                                              "character map, a tile) as a PNG file, in the default colours");
    auto request = std::make_shared<TPictureRequest>();
    sub->add_option("FILE", request->file, "A Spectrum file")->required();
    AddMemberOption(*sub, request->member);
    AddBlockOption(*sub, request->block, "The block number as `qw blocks` shows it (default: the first picture)");
    sub->add_option("-o,--output", request->output, "The PNG file to write")->required();
    sub->add_option("--size", request->size, "Shrink the picture into WIDTHxHEIGHT pixels (default: its own size)");
    return {sub, [request](TTerminalUserInterface& ui) { return writePicture(*request, ui); }};
}

}  // namespace qw::cli
