// PNG decoding through libpng's simplified interface, which does its own error recovery and
// converts every colour type, bit depth and interlacing to 8-bit BGRA (ARGB on big-endian
// machines: 0xAARRGGBB words either way).
#include <bit>
#include <cstring>

#include <png.h>

#include "graphics/pictureformats.h"

namespace qw::pictures {

namespace {

constexpr png_uint_32 kPixelFormat = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

std::string PngMessage(const png_image& png) {
    std::string text(png.message, strnlen(png.message, sizeof png.message));
    return "Corrupt PNG picture: " + (text.empty() ? std::string("unknown error") : text) + "!";
}

}  // namespace

bool DecodePng(std::string_view data, TImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
        error = PngMessage(png);
        png_image_free(&png);
        return false;
    }
    if (!CheckPictureSize(png.width, png.height, error)) {
        png_image_free(&png);
        return false;
    }
    if (!AllocatePicture(image, static_cast<int>(png.width), static_cast<int>(png.height), transparent)) {
        error = outOfMemoryMessage;
        png_image_free(&png);
        return false;
    }
    png.format = kPixelFormat;
    // No background: transparent pixels keep their alpha.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        error = PngMessage(png);
        png_image_free(&png);
        return false;
    }
    png_image_free(&png);
    return true;
}

}  // namespace qw::pictures
