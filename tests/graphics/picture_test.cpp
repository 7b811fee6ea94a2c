#include "graphics/picture.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace qw {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// ---- Fixtures ----

// A picture of four coloured quarters, wide enough for JPEG to keep the colours in their middles.
TImage Quarters(int width, int height) {
    TImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.At(x, y) = kOpaque | (bottom ? (right ? 0xFFFF00u : 0x0000FFu) : (right ? 0x00FF00u : 0xFF0000u));
        }
    return image;
}

// A picture with detail everywhere, so that JPEG quality shows in the size.
TImage Noise(int width, int height) {
    TImage image(width, height);
    std::uint32_t seed = 12345;
    for (std::uint32_t& pixel : image.pixels) {
        seed = seed * 1103515245u + 12345u;
        pixel = kOpaque | (seed >> 8);
    }
    return image;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

// PNG through libpng's simplified writer; the pixels as 0xAARRGGBB.
bytestring PngOf(const TImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_ARGB;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t pixel : image.pixels)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(pixel >> shift));
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, bytes.data(), 0, nullptr)) return {};
    bytestring out(size, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, bytes.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

void AppendPngData(png_structp png, png_bytep data, png_size_t length) {
    static_cast<bytestring*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// An Adam7-interlaced 8-bit palette PNG whose entry 0 is transparent, through libpng's full
// writer (the simplified one writes neither). `indexes` row by row.
bool WriteInterlacedPalettePng(bytestring* out, int width, int height, const png_color* colours, int count,
                               const std::uint8_t* indexes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendPngData, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, count);
    png_byte alpha[1] = {0};
    png_set_tRNS(png, info, alpha, 1, nullptr);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) png_write_row(png, indexes + std::size_t(y) * std::size_t(width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A CMYK JPEG as Adobe applications write it: inks stored inverted, with an Adobe marker.
bytestring AdobeCmykJpeg(int width, int height, const std::uint8_t cmyk[4]) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_CMYK);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * 4);
    for (int x = 0; x < width; ++x)
        for (int i = 0; i < 4; ++i) row[std::size_t(x) * 4 + i] = JSAMPLE(255 - cmyk[i]);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    bytestring out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

struct TGifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    std::vector<std::uint8_t> indexes;  // row by row, top first
};

struct TGifRecipe {
    int screenWidth = 0, screenHeight = 0;
    std::vector<GifColorType> colours;  // a power of two in count
    int transparentIndex = NO_TRANSPARENT_COLOR;
    std::vector<TGifFrame> frames;
};

int AppendGifData(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<bytestring*>(gif->UserData)->append(reinterpret_cast<const char*>(data), std::size_t(length));
    return length;
}

// A GIF through giflib's writer. Rows of an interlaced frame are written in pass order, as
// the format stores them.
bytestring GifOf(const TGifRecipe& recipe) {
    bytestring out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGifData, &error);
    if (!gif) return {};
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(int(recipe.colours.size()), recipe.colours.data());
    bool ok = map && EGifPutScreenDesc(gif, recipe.screenWidth, recipe.screenHeight, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    for (const TGifFrame& frame : recipe.frames) {
        if (ok && recipe.transparentIndex != NO_TRANSPARENT_COLOR) {
            GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, recipe.transparentIndex};
            GifByteType extension[4];
            const std::size_t length = EGifGCBToExtension(&control, extension);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
        }
        ok = ok && EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlace,
                                    nullptr) == GIF_OK;
        std::vector<int> rows;
        if (frame.interlace) {
            const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < frame.height; y += step[pass]) rows.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y) rows.push_back(y);
        }
        for (int y : rows) {
            std::vector<GifPixelType> line(frame.indexes.begin() + std::ptrdiff_t(y) * frame.width,
                                           frame.indexes.begin() + std::ptrdiff_t(y + 1) * frame.width);
            ok = ok && EGifPutLine(gif, line.data(), frame.width) == GIF_OK;
        }
    }
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    return ok ? out : bytestring();
}

// ---- BMP building ----

struct TBmpRecipe {
    std::uint32_t headerSize = 40;  // 12 (core), 40, 108, 124
    std::int32_t width = 0, height = 0;
    int bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> colours;  // 0xRRGGBB
    std::vector<std::uint32_t> masks;    // red, green, blue (, alpha)
    bytestring pixels;
};

bytestring BmpOf(const TBmpRecipe& recipe) {
    bytestring info;
    if (recipe.headerSize == 12) {
        appendDWordLE(info, 12);
        appendWordLE(info, unsigned(recipe.width));
        appendWordLE(info, unsigned(recipe.height));
        appendWordLE(info, 1);
        appendWordLE(info, unsigned(recipe.bits));
    } else {
        appendDWordLE(info, recipe.headerSize);
        appendDWordLE(info, std::uint32_t(recipe.width));
        appendDWordLE(info, std::uint32_t(recipe.height));
        appendWordLE(info, 1);
        appendWordLE(info, unsigned(recipe.bits));
        appendDWordLE(info, recipe.compression);
        appendDWordLE(info, std::uint32_t(recipe.pixels.size()));
        appendDWordLE(info, 2835);
        appendDWordLE(info, 2835);
        appendDWordLE(info, recipe.coloursUsed);
        appendDWordLE(info, 0);
        if (recipe.headerSize > 40)
            for (std::uint32_t mask : recipe.masks) appendDWordLE(info, mask);
        info.resize(recipe.headerSize, '\0');
        if (recipe.headerSize == 40)
            for (std::uint32_t mask : recipe.masks) appendDWordLE(info, mask);
    }
    for (std::uint32_t colour : recipe.colours) {
        appendByte(info, colour);
        appendByte(info, colour >> 8);
        appendByte(info, colour >> 16);
        if (recipe.headerSize != 12) appendByte(info, 0);
    }
    bytestring file = "BM";
    appendDWordLE(file, std::uint32_t(14 + info.size() + recipe.pixels.size()));
    appendDWordLE(file, 0);
    appendDWordLE(file, std::uint32_t(14 + info.size()));
    return file + info + recipe.pixels;
}

// 24-bit rows (0xRRGGBB, top first) in file order, each padded to 4 bytes.
bytestring Rows24(const std::vector<std::vector<std::uint32_t>>& rows, bool bottomUp) {
    bytestring out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[bottomUp ? rows.size() - 1 - i : i];
        for (std::uint32_t colour : row) {
            appendByte(out, colour);
            appendByte(out, colour >> 8);
            appendByte(out, colour >> 16);
        }
        while (out.size() % 4) appendByte(out, 0);
    }
    return out;
}

std::vector<std::uint32_t> Opaque(std::vector<std::uint32_t> colours) {
    for (std::uint32_t& colour : colours) colour |= kOpaque;
    return colours;
}

TImage Decoded(std::string_view data) {
    TImage image;
    std::string error;
    EXPECT_TRUE(DecodePictureData(data, image, &error)) << error;
    return image;
}

// Fails with a message and leaves the picture empty.
::testing::AssertionResult Refused(std::string_view data, std::string* message = nullptr) {
    TImage image(2, 2);
    std::string error;
    if (DecodePictureData(data, image, &error)) return ::testing::AssertionFailure() << "decoded";
    if (!image.Empty() || !image.pixels.empty()) return ::testing::AssertionFailure() << "picture left filled";
    if (error.empty()) return ::testing::AssertionFailure() << "no message";
    if (message) *message = error;
    return ::testing::AssertionSuccess() << error;
}

// ---- Extensions and dispatch ----

TEST(PictureExtensions, CaseAndTrailingBlanksIgnored) {
    struct Case {
        std::string_view extension;
        bool decodable;
    };
    const Case cases[] = {
        {"BMP", true},  {"bmp", true},  {"JPG", true},   {"jpg", true},  {"JPE ", true}, {"jPe", true},
        {"GIF", true},  {"PNG  ", true}, {"png", true},  {"JPEG", false}, {" JPG", false}, {"", false},
        {"   ", false}, {"PN", false},  {"CCP", false}, {"SEV", false},  {"TXT", false}, {"BM P", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDecodablePictureExtension(c.extension), c.decodable) << c.extension;
}

TEST(PictureDecoding, SignatureOutranksExtension) {
    TImage source(3, 2, kOpaque | 0x102030);
    const bytestring png = PngOf(source);
    TImage image;
    std::string error;
    ASSERT_TRUE(DecodePicture("JPG", png, image, &error)) << error;
    EXPECT_EQ(image.pixels, source.pixels);

    EXPECT_FALSE(DecodePicture("TXT", png, image, &error));
    EXPECT_TRUE(image.Empty());
    EXPECT_NE(error.find("TXT"), std::string::npos) << error;

    // Unknown data under a picture extension fails in that format's words.
    EXPECT_FALSE(DecodePicture("bmp ", "hello there, no picture", image, &error));
    EXPECT_NE(error.find("BMP"), std::string::npos) << error;
    EXPECT_FALSE(DecodePicture("PNG", "", image, &error));
    EXPECT_FALSE(error.empty());

    EXPECT_TRUE(Refused("hello there, no picture"));
    EXPECT_TRUE(Refused(""));
}

// ---- JPEG ----

TEST(PictureJpeg, EncodeAndDecodeKeepSizeAndColours) {
    const TImage source = Quarters(256, 192);
    const bytestring jpeg = EncodeJpeg(source);
    ASSERT_FALSE(jpeg.empty());
    EXPECT_TRUE(jpeg.starts_with("\xFF\xD8\xFF"));
    EXPECT_TRUE(jpeg.ends_with("\xFF\xD9"));
    TImage image;
    std::string error;
    ASSERT_TRUE(DecodePicture("jpe", jpeg, image, &error)) << error;
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 192);
    for (int y : {10, 47, 150, 181})
        for (int x : {10, 64, 140, 250})
            EXPECT_TRUE(Near(image.At(x, y), source.At(x, y), 6))
                << x << "," << y << ": " << std::hex << image.At(x, y) << " for " << source.At(x, y);
}

TEST(PictureJpeg, QualityIsHonouredAndClamped) {
    const TImage source = Noise(64, 48);
    const bytestring low = EncodeJpeg(source, 10);
    const bytestring high = EncodeJpeg(source, 95);
    ASSERT_FALSE(low.empty());
    EXPECT_LT(low.size(), high.size());
    EXPECT_EQ(EncodeJpeg(source, -5), EncodeJpeg(source, 1));
    EXPECT_EQ(EncodeJpeg(source, 500), EncodeJpeg(source, 100));
    EXPECT_EQ(EncodeJpeg(source), high);
}

TEST(PictureJpeg, EncodingRefusesBadPictures) {
    EXPECT_TRUE(EncodeJpeg(TImage()).empty());
    TImage inconsistent(4, 4);
    inconsistent.pixels.resize(5);
    EXPECT_TRUE(EncodeJpeg(inconsistent).empty());
    EXPECT_TRUE(EncodeJpeg(TImage(70000, 1)).empty());
}

TEST(PictureJpeg, AdobeCmykBecomesRgb) {
    const std::uint8_t red[4] = {0, 255, 255, 0};  // cyan, magenta, yellow, black inks
    const bytestring jpeg = AdobeCmykJpeg(16, 16, red);
    const TImage image = Decoded(jpeg);
    ASSERT_EQ(image.width, 16);
    EXPECT_TRUE(Near(image.At(8, 8), 0xFFFF0000u, 4)) << std::hex << image.At(8, 8);
}

// Patches the size in the first SOF0 marker.
bytestring WithJpegSize(bytestring jpeg, unsigned width, unsigned height) {
    const std::size_t sof = jpeg.find("\xFF\xC0");
    if (sof == bytestring::npos) return {};
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width);
    return jpeg;
}

TEST(PictureJpeg, OversizedAndCorruptRefused) {
    const bytestring jpeg = EncodeJpeg(Quarters(32, 16));
    std::string message;
    EXPECT_TRUE(Refused(WithJpegSize(jpeg, 20000, 16), &message));
    EXPECT_NE(message.find("too large"), std::string::npos) << message;
    EXPECT_TRUE(Refused(WithJpegSize(jpeg, 16384, 16384)));  // each side allowed, the area not

    // Entropy data replaced by a marker: libjpeg would invent the rest of the picture.
    bytestring cut = jpeg;
    const std::size_t sos = cut.find("\xFF\xDA");
    ASSERT_NE(sos, bytestring::npos);
    const std::size_t data = sos + 2 + ((byteAt(cut, sos + 2) << 8) | byteAt(cut, sos + 3));
    cut.replace(data, cut.size() - data, "\x12\x34\xFF\xD9");
    EXPECT_TRUE(Refused(cut));

    bytestring badTable = jpeg;
    const std::size_t dqt = badTable.find("\xFF\xDB");
    ASSERT_NE(dqt, bytestring::npos);
    badTable[dqt + 4] = char(0x0F);  // quantisation table number 15
    EXPECT_TRUE(Refused(badTable));
    EXPECT_TRUE(Refused("\xFF\xD8\xFF"));
}

// ---- PNG ----

TEST(PicturePng, AlphaKeptExactly) {
    TImage source(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) source.At(x, y) = (std::uint32_t(x * 60) << 24) | std::uint32_t(y * 0x204060 + x);
    source.At(0, 0) = 0;
    source.At(4, 2) = 0xFFFFFFFF;
    const TImage image = Decoded(PngOf(source));
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Fully transparent pixels have no colour to keep.
            if ((source.At(x, y) >> 24) == 0)
                EXPECT_EQ(image.At(x, y) >> 24, 0u);
            else
                EXPECT_EQ(image.At(x, y), source.At(x, y)) << x << "," << y;
        }
}

TEST(PicturePng, InterlacedPaletteWithTransparency) {
    const int width = 11, height = 9;
    const png_color colours[3] = {{0, 0, 0}, {200, 10, 20}, {5, 250, 90}};
    std::vector<std::uint8_t> indexes(width * height);
    for (int i = 0; i < width * height; ++i) indexes[i] = std::uint8_t((i * 7 + i / width) % 3);
    bytestring png;
    ASSERT_TRUE(WriteInterlacedPalettePng(&png, width, height, colours, 3, indexes.data()));
    const TImage image = Decoded(png);
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = indexes[y * width + x];
            if (index == 0) {
                EXPECT_EQ(image.At(x, y) >> 24, 0u) << x << "," << y;
            } else {
                const png_color& c = colours[index];
                EXPECT_EQ(image.At(x, y), kOpaque | (std::uint32_t(c.red) << 16) | (c.green << 8) | c.blue)
                    << x << "," << y;
            }
        }
}

TEST(PicturePng, OversizedAndCorruptRefused) {
    const bytestring png = PngOf(TImage(4, 4, kOpaque | 0x445566));
    // IHDR: length at 8, type at 12, width at 16, height at 20, CRC at 29.
    auto withSize = [&](std::uint32_t width, std::uint32_t height) {
        bytestring patched = png;
        for (int i = 0; i < 4; ++i) {
            patched[16 + i] = char(width >> (24 - 8 * i));
            patched[20 + i] = char(height >> (24 - 8 * i));
        }
        const std::uint32_t crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(patched.data() + 12), 17));
        for (int i = 0; i < 4; ++i) patched[29 + i] = char(crc >> (24 - 8 * i));
        return patched;
    };
    std::string message;
    EXPECT_TRUE(Refused(withSize(20000, 4), &message));
    EXPECT_NE(message.find("too large"), std::string::npos) << message;
    EXPECT_TRUE(Refused(withSize(10000, 10000)));
    // The same size with a correct CRC decodes; a wrong CRC in IHDR does not.
    EXPECT_EQ(Decoded(withSize(4, 4)).width, 4);
    bytestring badCrc = png;
    badCrc[30] = char(badCrc[30] ^ 1);
    EXPECT_TRUE(Refused(badCrc, &message));
    EXPECT_NE(message.find("PNG"), std::string::npos) << message;
}

// ---- GIF ----

TGifRecipe FourColourGif() {
    TGifRecipe recipe;
    recipe.screenWidth = 5;
    recipe.screenHeight = 3;
    recipe.colours = {{0, 0, 0}, {255, 0, 0}, {0, 128, 0}, {10, 20, 250}};
    TGifFrame frame;
    frame.width = 5;
    frame.height = 3;
    frame.indexes = {0, 1, 2, 3, 0, 1, 1, 1, 1, 1, 3, 2, 1, 0, 3};
    recipe.frames.push_back(frame);
    return recipe;
}

std::uint32_t GifColour(const TGifRecipe& recipe, int index) {
    const GifColorType& c = recipe.colours[std::size_t(index)];
    return kOpaque | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8) | c.Blue;
}

TEST(PictureGif, ColoursAndTransparency) {
    for (int transparentIndex : {NO_TRANSPARENT_COLOR, 1}) {
        TGifRecipe recipe = FourColourGif();
        recipe.transparentIndex = transparentIndex;
        const TImage image = Decoded(GifOf(recipe));
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 3);
        for (int i = 0; i < 15; ++i) {
            const int index = recipe.frames[0].indexes[std::size_t(i)];
            const std::uint32_t pixel = image.pixels[std::size_t(i)];
            if (index == transparentIndex)
                EXPECT_EQ(pixel >> 24, 0u) << i;
            else
                EXPECT_EQ(pixel, GifColour(recipe, index)) << i;
        }
    }
}

TEST(PictureGif, InterlacedRowsPutInPlace) {
    TGifRecipe recipe;
    recipe.screenWidth = 2;
    recipe.screenHeight = 11;
    recipe.colours = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7},
                    {8, 8, 8}, {9, 9, 9}, {10, 10, 10}, {11, 11, 11}, {12, 12, 12}, {13, 13, 13}, {14, 14, 14},
                    {15, 15, 15}};
    TGifFrame frame;
    frame.width = 2;
    frame.height = 11;
    frame.interlace = true;
    for (int y = 0; y < 11; ++y) frame.indexes.insert(frame.indexes.end(), {std::uint8_t(y), std::uint8_t(15 - y)});
    recipe.frames.push_back(frame);
    const TImage image = Decoded(GifOf(recipe));
    ASSERT_EQ(image.height, 11);
    for (int y = 0; y < 11; ++y) {
        EXPECT_EQ(image.At(0, y), GifColour(recipe, y)) << y;
        EXPECT_EQ(image.At(1, y), GifColour(recipe, 15 - y)) << y;
    }
}

TEST(PictureGif, FirstFrameOnItsScreen) {
    TGifRecipe recipe = FourColourGif();
    recipe.screenWidth = 8;
    recipe.screenHeight = 6;
    recipe.frames[0].left = 2;
    recipe.frames[0].top = 3;
    TGifFrame second = recipe.frames[0];  // a later frame covering everything: not shown
    second.left = second.top = 0;
    second.width = 8;
    second.height = 6;
    second.indexes.assign(48, 3);
    recipe.frames.push_back(second);
    const TImage image = Decoded(GifOf(recipe));
    ASSERT_EQ(image.width, 8);
    ASSERT_EQ(image.height, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inFrame = x >= 2 && x < 7 && y >= 3;
            if (inFrame)
                EXPECT_EQ(image.At(x, y), GifColour(recipe, recipe.frames[0].indexes[std::size_t((y - 3) * 5 + x - 2)]));
            else
                EXPECT_EQ(image.At(x, y) >> 24, 0u) << x << "," << y;
        }

    // A frame that does not fit on its screen is the picture by itself.
    recipe.screenWidth = 3;
    const TImage alone = Decoded(GifOf(recipe));
    EXPECT_EQ(alone.width, 5);
    EXPECT_EQ(alone.height, 3);
    EXPECT_EQ(alone.At(1, 0), GifColour(recipe, 1));
}

TEST(PictureGif, OversizedAndCorruptRefused) {
    TGifRecipe recipe = FourColourGif();
    bytestring gif = GifOf(recipe);
    ASSERT_FALSE(gif.empty());
    // Screen size at 6, the image descriptor (0x2C) after the global colour table.
    const std::size_t descriptor = 13 + 3 * 4;
    ASSERT_EQ(byteAt(gif, descriptor), 0x2Cu);
    bytestring huge = gif;
    for (std::size_t at : {std::size_t(6), std::size_t(8), descriptor + 5, descriptor + 7}) {
        huge[at] = char(0xFF);
        huge[at + 1] = char(0xFF);
    }
    std::string message;
    EXPECT_TRUE(Refused(huge, &message));
    EXPECT_NE(message.find("too large"), std::string::npos) << message;

    bytestring empty = gif;
    empty[descriptor + 5] = empty[descriptor + 6] = 0;  // width 0
    EXPECT_TRUE(Refused(empty));

    bytestring badCodeSize = gif;
    badCodeSize[descriptor + 10] = char(13);  // LZW minimum code size beyond 12 bits
    EXPECT_TRUE(Refused(badCodeSize));

    bytestring noFrames = gif.substr(0, descriptor) + ";";
    EXPECT_TRUE(Refused(noFrames, &message));
    EXPECT_NE(message.find("GIF"), std::string::npos) << message;
}

// ---- BMP ----

TEST(PictureBmp, BottomUpAndTopDownGiveTheSamePicture) {
    const std::vector<std::vector<std::uint32_t>> rows = {
        {0x102030, 0x405060, 0x708090}, {0xA0B0C0, 0xD0E0F0, 0x010203}, {0xFF0000, 0x00FF00, 0x0000FF},
        {0x111111, 0x222222, 0x333333}};
    std::vector<std::uint32_t> expected;
    for (const auto& row : rows) expected.insert(expected.end(), row.begin(), row.end());
    expected = Opaque(expected);
    for (std::uint32_t headerSize : {12u, 40u, 124u}) {
        TBmpRecipe recipe;
        recipe.headerSize = headerSize;
        recipe.width = 3;  // 9 bytes a row, padded to 12
        recipe.height = 4;
        recipe.pixels = Rows24(rows, true);
        const TImage bottomUp = Decoded(BmpOf(recipe));
        EXPECT_EQ(bottomUp.width, 3);
        EXPECT_EQ(bottomUp.height, 4);
        EXPECT_EQ(bottomUp.pixels, expected) << headerSize;
        if (headerSize == 12) continue;  // core headers have no negative heights
        recipe.height = -4;
        recipe.pixels = Rows24(rows, false);
        const TImage topDown = Decoded(BmpOf(recipe));
        EXPECT_EQ(topDown.height, 4);
        EXPECT_EQ(topDown.pixels, expected) << headerSize;
    }
}

TEST(PictureBmp, PaletteDepths) {
    const std::vector<std::uint32_t> colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    struct Case {
        int bits;
        int width;
        bytestring pixels;  // two rows, bottom first
        std::vector<std::uint32_t> expected;  // top row first
    };
    const Case cases[] = {
        // 1 bit: 10 pixels in 2 bytes, padded to 4.
        {1, 10, bytesOf({0b10110000, 0b01000000, 0, 0, 0b01001111, 0b11000000, 0, 0}),
         {0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        // 4 bits: 3 pixels, high nibble first; index 9 lies past the table and draws black.
        {4, 3, bytesOf({0x12, 0x30, 0, 0, 0x40, 0x90, 0, 0}), {4, 0, 9, 1, 2, 3}},
        {8, 3, bytesOf({4, 3, 2, 0, 1, 0, 4, 0}), {1, 0, 4, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        TBmpRecipe recipe;
        recipe.width = c.width;
        recipe.height = 2;
        recipe.bits = c.bits;
        recipe.coloursUsed = std::uint32_t(colours.size());
        recipe.colours = colours;
        recipe.pixels = c.pixels;
        const TImage image = Decoded(BmpOf(recipe));
        ASSERT_EQ(image.width, c.width) << c.bits;
        std::vector<std::uint32_t> expected;
        for (std::uint32_t index : c.expected) expected.push_back(kOpaque | (index < colours.size() ? colours[index] : 0));
        EXPECT_EQ(image.pixels, expected) << c.bits;
    }
}

TEST(PictureBmp, MaskedDepths) {
    struct Case {
        std::string name;
        std::uint32_t headerSize;
        int bits;
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;
        bytestring pixels;  // one row of two pixels
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"16-bit 5-5-5", 40, 16, 0, {}, bytesOf({0x00, 0x7C, 0x1F, 0x00}), {0xFFFF0000, 0xFF0000FF}},
        {"16-bit 5-6-5", 40, 16, 3, {0xF800, 0x07E0, 0x001F}, bytesOf({0xE0, 0x07, 0x00, 0x84}),
         {0xFF00FF00, 0xFF848200}},
        {"32-bit plain ignores the fourth byte", 40, 32, 0, {}, bytesOf({1, 2, 3, 0, 4, 5, 6, 77}),
         {0xFF030201, 0xFF060504}},
        {"32-bit with alpha mask", 124, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         bytesOf({1, 2, 3, 0, 4, 5, 6, 0x80}), {0x00030201, 0x80060504}},
        {"32-bit alpha all zero is opaque", 108, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         bytesOf({1, 2, 3, 0, 4, 5, 6, 0}), {0xFF030201, 0xFF060504}},
        {"32-bit alpha bitfields after a 40-byte header", 40, 32, 6, {0xFF00, 0xFF0000, 0xFF000000, 0xFF},
         bytesOf({0x40, 1, 2, 3, 0xFF, 4, 5, 6}), {0x40010203, 0xFF040506}},
    };
    for (const Case& c : cases) {
        TBmpRecipe recipe;
        recipe.headerSize = c.headerSize;
        recipe.width = 2;
        recipe.height = 1;
        recipe.bits = c.bits;
        recipe.compression = c.compression;
        recipe.masks = c.masks;
        recipe.pixels = c.pixels;
        const TImage image = Decoded(BmpOf(recipe));
        EXPECT_EQ(image.pixels, c.expected) << c.name;
    }
}

TEST(PictureBmp, Rle8AndRle4) {
    const std::vector<std::uint32_t> colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const std::uint32_t t = 0xFFFFFFFF;  // marks a pixel the data skips
    struct Case {
        int bits;
        std::uint32_t compression;
        bytestring data;
        std::vector<std::uint32_t> expected;  // 4 x 3, top row first
    };
    const Case cases[] = {
        // Bottom row: a run of 3; end of row; the middle row is skipped by a move of 1 right and 1
        // up; a run of 2 on the top row; end of picture.
        {8, 1, bytesOf({3, 1, 0, 0, 0, 2, 1, 1, 2, 2, 0, 1}), {t, 2, 2, t, t, t, t, t, 1, 1, 1, t}},
        // A literal of 3 (padded to 4 bytes); runs past the right edge are clipped.
        {8, 1, bytesOf({0, 3, 3, 2, 1, 0, 1, 0, 0, 0, 6, 2, 0, 0, 2, 3, 0, 1}),
         {3, 3, t, t, 2, 2, 2, 2, 3, 2, 1, 0}},
        // RLE4: a run alternates the two nibbles; a literal of 3 nibbles takes 2 bytes, padded.
        {4, 2, bytesOf({4, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 0, 3, 0x33, 0, 1}),
         {3, 3, 3, t, 3, 2, 1, t, 1, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        TBmpRecipe recipe;
        recipe.width = 4;
        recipe.height = 3;
        recipe.bits = c.bits;
        recipe.compression = c.compression;
        recipe.colours = colours;
        recipe.coloursUsed = 4;
        recipe.pixels = c.data;
        const TImage image = Decoded(BmpOf(recipe));
        ASSERT_EQ(image.pixels.size(), 12u);
        for (std::size_t i = 0; i < 12; ++i) {
            if (c.expected[i] == t)
                EXPECT_EQ(image.pixels[i] >> 24, 0u) << c.bits << " pixel " << i;
            else
                EXPECT_EQ(image.pixels[i], kOpaque | colours[c.expected[i]]) << c.bits << " pixel " << i;
        }
    }
}

TEST(PictureBmp, BadHeadersAndSizesRefused) {
    auto spec24 = [](std::int32_t width, std::int32_t height) {
        TBmpRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.pixels = bytestring(std::size_t(std::abs(width * 3 + 3) / 4 * 4) * std::size_t(std::abs(height)), '\0');
        return recipe;
    };
    struct Case {
        std::string name;
        bytestring data;
    };
    std::vector<Case> cases;
    cases.push_back({"wider than allowed", BmpOf(spec24(maxPictureSide + 1, 1))});
    {
        TBmpRecipe recipe = spec24(1, 1);
        recipe.height = -8192;
        recipe.width = 8192;  // allowed in size, but far more pixels than the data holds
        cases.push_back({"pixels past the data", BmpOf(recipe)});
        recipe.height = std::numeric_limits<std::int32_t>::min();
        cases.push_back({"most negative height", BmpOf(recipe)});
    }
    cases.push_back({"no width", BmpOf(spec24(0, 2))});
    cases.push_back({"negative width", BmpOf(spec24(-3, 2))});
    cases.push_back({"no height", BmpOf(spec24(2, 0))});
    {
        TBmpRecipe recipe = spec24(3, 2);
        recipe.pixels.pop_back();
        recipe.pixels.pop_back();
        recipe.pixels.pop_back();
        recipe.pixels.pop_back();  // the last row's padding and one pixel byte
        cases.push_back({"short pixel data", BmpOf(recipe)});
        recipe = spec24(3, 2);
        recipe.bits = 2;
        cases.push_back({"2 bits per pixel", BmpOf(recipe)});
        recipe.bits = 24;
        recipe.compression = 1;
        cases.push_back({"RLE8 on 24 bits", BmpOf(recipe)});
        recipe.compression = 4;
        cases.push_back({"JPEG inside", BmpOf(recipe)});
        recipe.compression = 0;
        recipe.headerSize = 64;
        cases.push_back({"OS/2 2.x header", BmpOf(recipe)});
    }
    {
        TBmpRecipe recipe;
        recipe.width = 2;
        recipe.height = -2;
        recipe.bits = 8;
        recipe.compression = 1;
        recipe.colours = {0};
        recipe.pixels = bytesOf({0, 1});
        cases.push_back({"top-down RLE", BmpOf(recipe)});
        recipe.height = 2;
        recipe.pixels = bytesOf({2, 0, 0, 0, 1});  // the second row never ends
        cases.push_back({"RLE cut short", BmpOf(recipe)});
        recipe.pixels = bytesOf({0, 2, 1});
        cases.push_back({"RLE move cut short", BmpOf(recipe)});
        recipe.pixels = bytesOf({0, 5, 1, 1});
        cases.push_back({"RLE literal cut short", BmpOf(recipe)});
        recipe.compression = 0;
        recipe.coloursUsed = 200;  // more colours than the file holds
        recipe.pixels.clear();
        cases.push_back({"colour table past the end", BmpOf(recipe)});
    }
    {
        bytestring data = BmpOf(spec24(2, 2));
        putDWordLE(data, 14, 0xFFFFFFF0u);
        cases.push_back({"huge header size", data});
        putDWordLE(data, 14, 0);
        cases.push_back({"no header", data});
        data = BmpOf(spec24(2, 2));
        putDWordLE(data, 10, 0x7FFFFFFF);
        cases.push_back({"pixels past the end", data});
        cases.push_back({"header cut short", data.substr(0, 30)});
        cases.push_back({"file header only", data.substr(0, 14)});
    }
    {
        TBmpRecipe recipe = spec24(2, 2);
        recipe.bits = 16;
        recipe.compression = 3;
        recipe.masks = {0xF800, 0x7E0};  // one mask missing at the end of the file
        recipe.pixels.clear();
        cases.push_back({"masks cut short", BmpOf(recipe)});
    }
    for (const Case& c : cases) EXPECT_TRUE(Refused(c.data)) << c.name;

    std::string message;
    EXPECT_TRUE(Refused(BmpOf(spec24(maxPictureSide + 1, 1)), &message));
    EXPECT_NE(message.find("too large"), std::string::npos) << message;
}

// ---- Every format: cut and damaged data ----

struct TSample {
    std::string name;
    bytestring data;
    std::size_t complete;  // prefixes at least this long may decode
};

std::vector<TSample> Samples() {
    std::vector<TSample> samples;
    const bytestring jpeg = EncodeJpeg(Quarters(24, 16));
    samples.push_back({"JPEG", jpeg, jpeg.size() - 2});  // the end marker may be read ahead
    const bytestring png = PngOf(Quarters(7, 5));
    samples.push_back({"PNG", png, png.size() - 12});  // the closing IEND chunk is not needed
    TGifRecipe recipe = FourColourGif();
    recipe.transparentIndex = 2;
    recipe.frames[0].interlace = true;
    const bytestring gif = GifOf(recipe);
    samples.push_back({"GIF", gif, gif.size() - 1});  // the trailer follows the only frame
    TBmpRecipe bmp;
    bmp.width = 4;  // 12 bytes a row: no padding
    bmp.height = 3;
    bmp.pixels = Rows24({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}, true);
    samples.push_back({"BMP", BmpOf(bmp), BmpOf(bmp).size()});
    bmp.bits = 8;
    bmp.compression = 1;
    bmp.colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    bmp.coloursUsed = 4;
    bmp.pixels = bytesOf({4, 1, 0, 0, 0, 4, 1, 2, 3, 0, 0, 0, 2, 3, 2, 2, 0, 0});  // three rows, no end mark
    samples.push_back({"RLE8 BMP", BmpOf(bmp), BmpOf(bmp).size()});
    return samples;
}

TEST(PictureDamage, CutDataRefused) {
    for (const TSample& sample : Samples()) {
        ASSERT_FALSE(sample.data.empty()) << sample.name;
        TImage image;
        std::string error;
        ASSERT_TRUE(DecodePictureData(sample.data, image, &error)) << sample.name << ": " << error;
        for (std::size_t length = 0; length < sample.complete; ++length)
            EXPECT_TRUE(Refused(std::string_view(sample.data).substr(0, length))) << sample.name << " cut to " << length;
    }
}

// Every byte flipped in turn: decoding may succeed or fail, but a success gives a whole picture
// and a failure says why.
TEST(PictureDamage, FlippedBytesSurvived) {
    for (const TSample& sample : Samples()) {
        for (std::size_t i = 0; i < sample.data.size(); ++i) {
            bytestring damaged = sample.data;
            damaged[i] = char(damaged[i] ^ 0xFF);
            TImage image;
            std::string error;
            if (DecodePictureData(damaged, image, &error)) {
                EXPECT_FALSE(image.Empty());
                EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * std::size_t(image.height));
            } else {
                EXPECT_TRUE(image.Empty()) << sample.name << " byte " << i;
                EXPECT_FALSE(error.empty()) << sample.name << " byte " << i;
            }
        }
    }
}

}  // namespace
}  // namespace qw
