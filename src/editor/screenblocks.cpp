#include "editor/screenblocks.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "document/items.h"

namespace qw {

namespace {

bool pixel(const TPattern& pattern, int row, int x) { return (pattern[static_cast<std::size_t>(row)] & (0x80 >> x)) != 0; }

void appendBlock(bytestring& out, const TPattern& pattern, bool coloured, std::uint8_t attribute) {
    appendByte(out, coloured ? cc_colourblock : cc_block);
    for (std::uint8_t row : pattern) appendByte(out, row);
    if (coloured) appendByte(out, attribute);
}

}  // namespace

TPattern RotatePattern90(const TPattern& pattern) {
    TPattern rotated{};
    for (int i = 0; i < 8; ++i)
        for (int x = 0; x < 8; ++x)
            if (pixel(pattern, 7 - x, i)) rotated[static_cast<std::size_t>(i)] |= static_cast<std::uint8_t>(0x80 >> x);
    return rotated;
}

TPattern RotatePattern180(const TPattern& pattern) { return RotatePattern90(RotatePattern90(pattern)); }

TPattern RotatePattern270(const TPattern& pattern) { return RotatePattern90(RotatePattern180(pattern)); }

TPattern ScreenCellPattern(std::string_view screen, int row, int column) {
    TPattern pattern{};
    const int third = row / 8;
    const int characterRow = row % 8;
    for (int i = 0; i < 8; ++i) {
        const std::size_t offset = static_cast<std::size_t>(third * 2048 + i * 256 + characterRow * 32 + column);
        pattern[static_cast<std::size_t>(i)] = offset < screen.size() ? byteAt(screen, offset) : 0;
    }
    return pattern;
}

std::uint8_t ScreenCellAttribute(std::string_view screen, int row, int column) {
    const std::size_t offset = static_cast<std::size_t>(6144 + row * 32 + column);
    return offset < screen.size() ? byteAt(screen, offset) : 56;
}

bytestring ScreenToBlocks(std::string_view screen, bool coloured, int degrees) {
    if (screen.size() != screenFileSize) return {};
    if (degrees != 90 && degrees != 180 && degrees != 270) degrees = 0;
    bytestring out;
    const bool upright = degrees == 0 || degrees == 180;
    const int lineCount = upright ? 24 : 32;
    const int lineLength = upright ? 32 : 24;
    for (int line = 0; line < lineCount; ++line) {
        if (line > 0) appendByte(out, cc_enter);
        for (int k = 0; k < lineLength; ++k) {
            // The screen cell that lands at (line, k) of the rotated picture.
            int row = 0;
            int column = 0;
            switch (degrees) {
                case 0: row = line; column = k; break;
                case 90: row = 23 - k; column = line; break;
                case 180: row = 23 - line; column = 31 - k; break;
                default: row = k; column = 31 - line; break;
            }
            TPattern pattern = ScreenCellPattern(screen, row, column);
            if (degrees == 90)
                pattern = RotatePattern90(pattern);
            else if (degrees == 180)
                pattern = RotatePattern180(pattern);
            else if (degrees == 270)
                pattern = RotatePattern270(pattern);
            appendBlock(out, pattern, coloured, ScreenCellAttribute(screen, row, column));
        }
    }
    return out;
}

bool ReadInsertedFile(const std::string& path, bytestring& data, TUserInterface& ui,
                      const std::function<bool(std::uintmax_t size)>& checkSize) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        ui.error(kFileMissingMessage);
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        ui.error(kFileReadErrorMessage);
        return false;
    }
    if (!checkSize(size)) return false;
    std::ifstream stream(path, std::ios::binary);
    bytestring bytes(static_cast<std::size_t>(size), '\0');
    if (!stream || !stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        ui.error(kFileReadErrorMessage);
        return false;
    }
    data = std::move(bytes);
    return true;
}

bool ReadScreenFile(const std::string& path, bytestring& screen, TUserInterface& ui) {
    return ReadInsertedFile(path, screen, ui, [&](std::uintmax_t size) {
        if (size == screenFileSize) return true;
        ui.error(kScreenFormatMessage);
        return false;
    });
}

}  // namespace qw
