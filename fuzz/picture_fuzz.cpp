// Picture decoders (BMP, JPEG, GIF, PNG by signature) on arbitrary bytes; a decoded picture must
// be whole, and small ones are encoded again as JPEG.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "graphics/picture.h"

using namespace qw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TImage image;
    std::string error;
    if (!DecodePictureData(bytes, image, &error)) {
        if (!image.Empty() || error.empty()) std::abort();
        return 0;
    }
    if (image.Empty() || image.width > maxPictureSide || image.height > maxPictureSide ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        std::abort();
    if (image.pixels.size() <= 4096 && EncodeJpeg(image).empty()) std::abort();
    return 0;
}
