// JPEG decoding and encoding through libjpeg-turbo.
//
// libjpeg reports fatal errors through error_exit, which must not return; here it longjmps
// back to the function that set the jump. Those functions hold only plain C objects, so the
// jump skips no destructor: C++ objects (the picture, the message) live in their callers.
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "graphics/picture.h"
#include "graphics/pictureformats.h"

namespace qw {

namespace {

// Progressive files may have any number of scans, each a pass over the whole picture; real
// files have a few dozen.
constexpr int kMaxScans = 1000;

// What libjpeg may allocate beyond the output rows (progressive coefficient buffers).
constexpr long kMaxJpegMemory = 512L << 20;

struct TJpegErrors {
    jpeg_error_mgr manager;  // first, so that cinfo->err points at the whole record
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Fail(j_common_ptr cinfo, const char* text) {
    auto* errors = reinterpret_cast<TJpegErrors*>(cinfo->err);
    std::snprintf(errors->message, sizeof errors->message, "%s", text);
    std::longjmp(errors->jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    Fail(cinfo, text);
}

// Warnings are survivable, except those that mean the data ran out or was cut short: libjpeg
// would make up the rest of the picture.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) ErrorExit(cinfo);
    ++cinfo->err->num_warnings;
}

void CountScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        Fail(cinfo, "too many scans");
}

jpeg_error_mgr* InstallErrors(TJpegErrors& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = ErrorExit;
    errors.manager.emit_message = EmitMessage;
    errors.message[0] = '\0';
    return &errors.manager;
}

// 0xAARRGGBB words as bytes in memory.
constexpr J_COLOR_SPACE kPixelSpace = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kPixelSpaceNoAlpha =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Adobe's CMYK files store the inks inverted; others store them plain.
std::uint32_t CmykPixel(const JSAMPLE* ink, bool inverted) {
    unsigned c = ink[0], m = ink[1], y = ink[2], k = ink[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    const std::uint32_t red = (c * k + 127) / 255;
    const std::uint32_t green = (m * k + 127) / 255;
    const std::uint32_t blue = (y * k + 127) / 255;
    return pictures::opaqueBlack | (red << 16) | (green << 8) | blue;
}

enum TDecodeResult { dr_ok, dr_corrupt, dr_size, dr_memory };

// The part that calls libjpeg. Only plain C objects in this frame (see the top of the file).
// dr_corrupt leaves libjpeg's text in `message`, dr_size the refused size in width and height.
TDecodeResult RunDecode(const unsigned char* data, std::size_t size, TImage* image, char* message,
                        std::int64_t* width, std::int64_t* height) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    TJpegErrors errors;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = CountScans;
    cinfo.err = InstallErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::memcpy(message, errors.message, sizeof errors.message);
        return dr_corrupt;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxJpegMemory;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    *width = cinfo.image_width;
    *height = cinfo.image_height;
    if (!pictures::PictureSizeFits(*width, *height)) {
        jpeg_destroy_decompress(&cinfo);
        return dr_size;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : kPixelSpace;
    jpeg_start_decompress(&cinfo);
    *width = cinfo.output_width;
    *height = cinfo.output_height;
    if (!pictures::PictureSizeFits(*width, *height)) {
        jpeg_destroy_decompress(&cinfo);
        return dr_size;
    }
    if (!pictures::AllocatePicture(*image, static_cast<int>(*width), static_cast<int>(*height), pictures::opaqueBlack)) {
        jpeg_destroy_decompress(&cinfo);
        return dr_memory;
    }
    JSAMPARRAY cmykRow = nullptr;
    if (cmyk)
        cmykRow = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                             cinfo.output_width * 4, 1);
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint32_t* out = &image->At(0, static_cast<int>(cinfo.output_scanline));
        if (cmyk) {
            jpeg_read_scanlines(&cinfo, cmykRow, 1);
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x) out[x] = CmykPixel(cmykRow[0] + 4 * x, inverted);
        } else {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return dr_ok;
}

// Encoding; `buffer` is malloc'ed by libjpeg and freed by the caller, also after a failure.
bool RunEncode(const TImage* image, int quality, unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    TJpegErrors errors;
    cinfo.err = InstallErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(image->width);
    cinfo.image_height = static_cast<JDIMENSION>(image->height);
    cinfo.input_components = 4;
    cinfo.in_color_space = kPixelSpaceNoAlpha;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint32_t* in = image->pixels.data() + std::size_t(cinfo.next_scanline) * std::size_t(image->width);
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(in));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool pictures::DecodeJpeg(std::string_view data, TImage& image, std::string& error) {
    char message[JMSG_LENGTH_MAX] = {};
    std::int64_t width = 0;
    std::int64_t height = 0;
    switch (RunDecode(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &image, message, &width,
                      &height)) {
        case dr_ok: return true;
        case dr_corrupt: error = std::string("Corrupt JPEG picture: ") + message + "!"; break;
        case dr_size: CheckPictureSize(width, height, error); break;
        case dr_memory: error = outOfMemoryMessage; break;
    }
    return false;
}

bytestring EncodeJpeg(const TImage& image, int quality) {
    // JPEG sizes are 16-bit, and libjpeg allows at most 65500.
    if (image.Empty() || image.width > 65500 || image.height > 65500 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return {};
    quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = RunEncode(&image, quality, &buffer, &size);
    bytestring out;
    if (ok && buffer) out.assign(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace qw
