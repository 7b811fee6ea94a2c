#include "graphics/picture.h"

#include <new>

#include "graphics/pictureformats.h"

namespace qw {

namespace pictures {

bool PictureSizeFits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= maxPictureSide && height <= maxPictureSide &&
           width * height <= maxPicturePixels;
}

bool CheckPictureSize(std::int64_t width, std::int64_t height, std::string& error) {
    if (PictureSizeFits(width, height)) return true;
    if (width <= 0 || height <= 0)
        error = "Picture has no pixels!";
    else
        error = "Picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")!";
    return false;
}

bool AllocatePicture(TImage& image, int width, int height, std::uint32_t fill) noexcept {
    try {
        image.pixels.assign(std::size_t(width) * std::size_t(height), fill);
    } catch (const std::bad_alloc&) {
        image = TImage{};
        return false;
    }
    image.width = width;
    image.height = height;
    return true;
}

}  // namespace pictures

namespace {

enum TPictureFormat { pf_none, pf_bmp, pf_jpeg, pf_gif, pf_png };

// The format named by an object extension: case and trailing blanks do not matter.
TPictureFormat FormatOfExtension(std::string_view extension) {
    while (!extension.empty() && extension.back() == ' ') extension.remove_suffix(1);
    if (extension.size() != 3) return pf_none;
    std::string upper(extension);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == "BMP") return pf_bmp;
    if (upper == "JPG" || upper == "JPE") return pf_jpeg;
    if (upper == "GIF") return pf_gif;
    if (upper == "PNG") return pf_png;
    return pf_none;
}

TPictureFormat FormatOfSignature(std::string_view data) {
    if (data.starts_with("BM")) return pf_bmp;
    if (data.starts_with("\xFF\xD8\xFF")) return pf_jpeg;
    if (data.starts_with("GIF87a") || data.starts_with("GIF89a")) return pf_gif;
    if (data.starts_with("\x89PNG\r\n\x1A\n")) return pf_png;
    return pf_none;
}

bool Decode(TPictureFormat format, std::string_view data, TImage& image, std::string* error) {
    std::string message;
    bool ok = false;
    image = TImage{};
    switch (format) {
        case pf_bmp: ok = pictures::DecodeBmp(data, image, message); break;
        case pf_jpeg: ok = pictures::DecodeJpeg(data, image, message); break;
        case pf_gif: ok = pictures::DecodeGif(data, image, message); break;
        case pf_png: ok = pictures::DecodePng(data, image, message); break;
        case pf_none: message = "Unknown picture format!"; break;
    }
    if (ok && (image.Empty() || image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))) {
        ok = false;
        message = "Internal error!";
    }
    if (!ok) {
        image = TImage{};
        if (error) *error = message.empty() ? "Corrupt picture!" : message;
    }
    return ok;
}

}  // namespace

bool IsDecodablePictureExtension(std::string_view extension) { return FormatOfExtension(extension) != pf_none; }

bool DecodePicture(std::string_view extension, std::string_view data, TImage& image, std::string* error) {
    const TPictureFormat byExtension = FormatOfExtension(extension);
    if (byExtension == pf_none) {
        image = TImage{};
        if (error) *error = "Not a picture extension: \"" + std::string(extension) + "\"!";
        return false;
    }
    const TPictureFormat bySignature = FormatOfSignature(data);
    return Decode(bySignature != pf_none ? bySignature : byExtension, data, image, error);
}

bool DecodePictureData(std::string_view data, TImage& image, std::string* error) {
    return Decode(FormatOfSignature(data), data, image, error);
}

}  // namespace qw
