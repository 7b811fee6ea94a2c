// GIF decoding through giflib: the first frame only, placed on the logical screen.
//
// The records are read one by one rather than with DGifSlurp, which decodes every frame and
// allocates each frame's raster before its size could be checked: a few bytes could ask for
// gigabytes. Interlaced frames come in four passes (rows 0, 4, 2, 1 modulo 8); they are
// put in place here.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "graphics/pictureformats.h"

namespace qw::pictures {

namespace {

struct TGifSource {
    std::string_view data;
    std::size_t position = 0;
};

int ReadGif(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<TGifSource*>(gif->UserData);
    if (length <= 0) return 0;
    const std::size_t count = std::min(static_cast<std::size_t>(length), source->data.size() - source->position);
    std::memcpy(out, source->data.data() + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

// Closes the file on every path.
struct TGifFile {
    GifFileType* gif = nullptr;
    ~TGifFile() {
        if (gif) DGifCloseFile(gif, nullptr);
    }
};

std::string GifMessage(int code) {
    const char* text = GifErrorString(code);
    return std::string("Corrupt GIF picture: ") + (text ? text : "unknown error") + "!";
}

bool DecodeFrame(GifFileType* gif, int transparentIndex, TImage& image, std::string& error) {
    const GifImageDesc& frame = gif->Image;
    if (!CheckPictureSize(frame.Width, frame.Height, error)) return false;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || !colours->Colors || colours->ColorCount <= 0) {
        error = "GIF picture without colour table!";
        return false;
    }
    // The frame on its logical screen; a frame that does not fit on the screen is the picture.
    std::int64_t screenWidth = gif->SWidth, screenHeight = gif->SHeight;
    std::int64_t left = frame.Left, top = frame.Top;
    if (left < 0 || top < 0 || left + frame.Width > screenWidth || top + frame.Height > screenHeight) {
        screenWidth = frame.Width;
        screenHeight = frame.Height;
        left = top = 0;
    }
    if (!CheckPictureSize(screenWidth, screenHeight, error)) return false;
    if (!AllocatePicture(image, static_cast<int>(screenWidth), static_cast<int>(screenHeight), transparent)) {
        error = outOfMemoryMessage;
        return false;
    }
    std::vector<std::uint32_t> palette(256, opaqueBlack);  // indexes past the table draw black
    for (int i = 0; i < std::min(colours->ColorCount, 256); ++i) {
        const GifColorType& c = colours->Colors[i];
        palette[i] = opaqueBlack | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
    }
    if (transparentIndex >= 0 && transparentIndex < 256) palette[transparentIndex] = transparent;

    std::vector<GifPixelType> line(frame.Width);
    auto readRow = [&](int row) {
        if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) {
            error = GifMessage(gif->Error);
            return false;
        }
        std::uint32_t* out = &image.At(static_cast<int>(left), static_cast<int>(top) + row);
        for (int x = 0; x < frame.Width; ++x) out[x] = palette[line[x]];
        return true;
    };
    if (frame.Interlace) {
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < frame.Height; row += kStep[pass])
                if (!readRow(row)) return false;
    } else {
        for (int row = 0; row < frame.Height; ++row)
            if (!readRow(row)) return false;
    }
    return true;
}

}  // namespace

bool DecodeGif(std::string_view data, TImage& image, std::string& error) {
    TGifSource source{data, 0};
    TGifFile file;
    int code = 0;
    file.gif = DGifOpen(&source, ReadGif, &code);
    if (!file.gif) {
        error = GifMessage(code);
        return false;
    }
    GifFileType* gif = file.gif;
    int transparentIndex = NO_TRANSPARENT_COLOR;
    while (true) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK) {
            error = GifMessage(gif->Error);
            return false;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) {
                error = GifMessage(gif->Error);
                return false;
            }
            return DecodeFrame(gif, transparentIndex, image, error);
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int extensionCode = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &extensionCode, &block) != GIF_OK) {
                error = GifMessage(gif->Error);
                return false;
            }
            // The graphics control block before a frame names its transparent colour.
            if (extensionCode == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparentIndex = control.TransparentColor;
            }
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
                    error = GifMessage(gif->Error);
                    return false;
                }
            }
            continue;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            error = "GIF picture without frames!";
            return false;
        }
        error = GifMessage(D_GIF_ERR_WRONG_RECORD);
        return false;
    }
}

}  // namespace qw::pictures
