// A decoded picture in memory: 32-bit pixels, rows top first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qw {

// A colour as 0xRRGGBB.
using TColour = std::uint32_t;

inline constexpr TColour MakeColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (TColour(red) << 16) | (TColour(green) << 8) | TColour(blue);
}
inline constexpr std::uint8_t RedOf(TColour colour) { return std::uint8_t(colour >> 16); }
inline constexpr std::uint8_t GreenOf(TColour colour) { return std::uint8_t(colour >> 8); }
inline constexpr std::uint8_t BlueOf(TColour colour) { return std::uint8_t(colour); }

struct TImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, width x height, rows top first

    TImage() = default;
    TImage(int w, int h, std::uint32_t fill = 0xFF000000u)
        : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}

    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint32_t& At(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

}  // namespace qw
