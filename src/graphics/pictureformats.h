// The decoders behind DecodePicture, one per format, and the helpers they share. Each returns
// false with a message in `error` on failure; `image` is then left in any state and the caller
// empties it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/image.h"

namespace qw::pictures {

bool DecodeBmp(std::string_view data, TImage& image, std::string& error);
bool DecodeJpeg(std::string_view data, TImage& image, std::string& error);
bool DecodePng(std::string_view data, TImage& image, std::string& error);
bool DecodeGif(std::string_view data, TImage& image, std::string& error);

// Whether a picture of this size may be decoded: both sides 1..maxPictureSide, at most
// maxPicturePixels.
bool PictureSizeFits(std::int64_t width, std::int64_t height);
// The same, setting the message when it does not.
bool CheckPictureSize(std::int64_t width, std::int64_t height, std::string& error);

// Sizes `image` to width x height pixels of `fill`; false when the memory cannot be had.
// The size must have passed CheckPictureSize.
bool AllocatePicture(TImage& image, int width, int height, std::uint32_t fill) noexcept;

inline constexpr const char* outOfMemoryMessage = "Not enough memory for the picture!";

inline constexpr std::uint32_t opaqueBlack = 0xFF000000u;
inline constexpr std::uint32_t transparent = 0x00000000u;

}  // namespace qw::pictures
