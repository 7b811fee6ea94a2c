// Decoding a Spectrum-screen-sized picture (256 x 192) as JPEG and PNG, as the editor does for
// every embedded picture it draws, and encoding the JPEG preview of an embedded file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "graphics/picture.h"

namespace {

using qw::bytestring;

// Attribute-like 8 x 8 cells of colour with a pixel pattern inside, like a Spectrum screen.
const qw::TImage& screenPicture() {
    static const qw::TImage image = [] {
        qw::TImage picture(256, 192);
        std::uint32_t seed = 1;
        for (int cellY = 0; cellY < 24; ++cellY)
            for (int cellX = 0; cellX < 32; ++cellX) {
                seed = seed * 1103515245u + 12345u;
                const std::uint32_t ink = 0xFF000000u | ((seed >> 8) & 0xC0C0C0u);
                const std::uint32_t paper = 0xFF000000u | ((seed >> 4) & 0x3F3F3Fu);
                for (int y = 0; y < 8; ++y) {
                    seed = seed * 1103515245u + 12345u;
                    for (int x = 0; x < 8; ++x)
                        picture.At(cellX * 8 + x, cellY * 8 + y) = ((seed >> (16 + x)) & 1) ? ink : paper;
                }
            }
        return picture;
    }();
    return image;
}

const bytestring& screenJpeg() {
    static const bytestring jpeg = qw::EncodeJpeg(screenPicture());
    return jpeg;
}

const bytestring& screenPng() {
    static const bytestring png = [] {
        const qw::TImage& picture = screenPicture();
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = 256;
        image.height = 192;
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> rgb;
        for (std::uint32_t pixel : picture.pixels) {
            rgb.push_back(std::uint8_t(pixel >> 16));
            rgb.push_back(std::uint8_t(pixel >> 8));
            rgb.push_back(std::uint8_t(pixel));
        }
        png_alloc_size_t size = 0;
        if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) std::abort();
        bytestring out(size, '\0');
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) std::abort();
        out.resize(size);
        return out;
    }();
    return png;
}

void decodeBench(benchmark::State& state, const bytestring& data) {
    if (data.empty()) std::abort();
    for (auto _ : state) {
        qw::TImage image;
        if (!qw::DecodePictureData(data, image)) std::abort();
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
    state.counters["file bytes"] = static_cast<double>(data.size());
}

void BM_PictureDecodeJpeg(benchmark::State& state) { decodeBench(state, screenJpeg()); }
BENCHMARK(BM_PictureDecodeJpeg)->Unit(benchmark::kMicrosecond);

void BM_PictureDecodePng(benchmark::State& state) { decodeBench(state, screenPng()); }
BENCHMARK(BM_PictureDecodePng)->Unit(benchmark::kMicrosecond);

void BM_PictureEncodeJpeg(benchmark::State& state) {
    for (auto _ : state) {
        const bytestring jpeg = qw::EncodeJpeg(screenPicture());
        if (jpeg.empty()) std::abort();
        benchmark::DoNotOptimize(jpeg.data());
    }
}
BENCHMARK(BM_PictureEncodeJpeg)->Unit(benchmark::kMicrosecond);

}  // namespace
