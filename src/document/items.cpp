#include "document/items.h"

#include <cstdint>
#include <limits>

#include "vocabulary/numbers.h"

namespace qw {

namespace {

constexpr std::size_t sizeMax = std::numeric_limits<std::size_t>::max();

std::size_t saturate(std::uint64_t value) {
    return value > static_cast<std::uint64_t>(sizeMax) ? sizeMax : static_cast<std::size_t>(value);
}

// Bytes available from the 0-based offset `index` to the line end.
std::size_t available(std::string_view line, std::size_t index) { return index < line.size() ? line.size() - index : 0; }

}  // namespace

std::size_t ItemLength(std::string_view line, std::size_t position) {
    if (position == 0 || position > line.size()) return 0;
    const std::size_t i = position - 1;  // 0-based offset of the item
    const std::size_t left = line.size() - i;
    switch (byteAt(line, i)) {
        case 1: case 2: case 3:
        case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
            return 2;
        case 4: case 5: case 6: case 27:
            return 3;
        case 7: case 11: case 12: case 31:
            if (left < 5) return 5;
            return saturate(5ull + getDWordLE(line, i + 1));
        case 14:
            return 6;
        case 23:
            if (left >= 4 && line.substr(i + 1, 3) == ":1:") {
                if (left < previewObjectHeaderSize) return previewObjectHeaderSize;
                return saturate(std::uint64_t{previewObjectHeaderSize} + getDWordLE(line, i + 4) +
                                getDWordLE(line, i + 11));
            }
            if (left < plainObjectHeaderSize) return plainObjectHeaderSize;
            return saturate(std::uint64_t{plainObjectHeaderSize} + getDWordLE(line, i + 4));
        case 28:
            return 9;
        case 29:
            return 10;
        case 30:
            if (left < 3) return 3;
            return 3 + std::size_t{byteAt(line, i + 2)};
        default:
            return 1;
    }
}

std::size_t ItemStep(std::string_view line, std::size_t position) {
    const std::size_t length = ItemLength(line, position);
    if (length == 0) return 0;
    const std::size_t left = line.size() - (position - 1);
    return length < left ? length : left;
}

bool ItemComplete(std::string_view line, std::size_t position) {
    const std::size_t length = ItemLength(line, position);
    return length != 0 && length <= line.size() - (position - 1);
}

std::size_t PreviousItemPosition(std::string_view line, std::size_t position) {
    std::size_t previous = 0;
    std::size_t p = 1;
    while (p < position && p <= line.size()) {
        previous = p;
        p += ItemStep(line, p);
    }
    return previous;
}

std::size_t ItemCountBefore(std::string_view line, std::size_t position) {
    std::size_t count = 0;
    for (std::size_t p = 1; p < position && p <= line.size(); p += ItemStep(line, p)) ++count;
    return count;
}

bool IsStateChangingCode(std::uint8_t code) {
    return code == cc_charset || (code >= cc_ink && code <= cc_tokenmode) || code == cc_style || code == cc_font;
}

std::string CharsetName(int number) {
    switch (number) {
        case 0: return "ANSI";
        case 1: return "Default";
        case 2: return "Symbols";
        case 77: return "MAC";
        case 128: return "Shiftjis";
        case 129: return "Hangeul";
        case 130: return "Johab";
        case 134: return "GB2312";
        case 136: return "Chinesebig";
        case 161: return "Greek";
        case 162: return "Turkish";
        case 177: return "Hebrew";
        case 178: return "Arabic";
        case 186: return "Baltic";
        case 204: return "Russian";
        case 222: return "Thai";
        case 238: return "East Europe";
        case 255: return "OEM";
        default: return "unknown";
    }
}

std::string TokenModeName(int mode) {
    static const char* const names[] = {"Win", "48k", "128k", "Beta3", "Beta4"};
    if (mode < 0 || mode > 4) return {};
    return names[mode];
}

std::string StyleDisplayName(std::uint8_t mask, std::uint8_t values) {
    if (mask == st_all && values == 0) return "sty off";
    std::string text = "sty";
    for (std::size_t bit = 0; bit < styleLetters.size(); ++bit) {
        if (!(mask & (1u << bit))) continue;
        text += ' ';
        text += styleLetters[bit];
        text += (values & (1u << bit)) ? '1' : '0';
    }
    return text;
}

std::string TrimmedExtension(std::string_view extension) {
    while (!extension.empty() && extension.back() == ' ') extension.remove_suffix(1);
    return std::string(extension);
}

std::string ItemDisplayName(std::string_view line, std::size_t position, int fontHeight, int zoom) {
    if (!ItemComplete(line, position)) return {};
    const std::size_t i = position - 1;
    const std::uint8_t code = byteAt(line, i);
    const auto parameter = [&] { return std::to_string(byteAt(line, i + 1)); };
    switch (code) {
        case cc_charset: return "cset " + CharsetName(byteAt(line, i + 1));
        case cc_number: {
            const std::string_view bytes = line.substr(i + 1, 5);
            int kind = nk_unreadable;
            DecodeSpectrumNumber(bytes, kind);
            const char* prefix = kind == nk_integer ? "int " : kind == nk_floating ? "flp " : "brk ";
            return prefix + WriteNumberText(bytes);
        }
        case cc_literal: return "CHR$ " + parameter();
        case cc_ink: return "ink " + parameter();
        case cc_paper: return "pap " + parameter();
        case cc_flash: return "fla " + parameter();
        case cc_bright: return "bri " + parameter();
        case cc_inverse: return "inv " + parameter();
        case cc_over: return "ovr " + parameter();
        case cc_tokenmode: {
            const std::uint8_t mode = byteAt(line, i + 1);
            return "tok " + (mode <= 4 ? TokenModeName(mode) : parameter());
        }
        case cc_object: {
            // Complete, so the header fields lie within the line.
            const bool preview = line.substr(i + 1, 3) == ":1:";
            const std::string_view extension = line.substr(i + (preview ? 8 : 1), 3);
            return "file " + TrimmedExtension(extension) + " " + std::to_string(getDWordLE(line, i + 4));
        }
        case cc_style: return StyleDisplayName(byteAt(line, i + 1), byteAt(line, i + 2));
        case cc_font: {
            const std::uint8_t size = byteAt(line, i + 1);
            std::string text = "font " + std::string(line.substr(i + 3, byteAt(line, i + 2)));
            if (size != 0) {
                if (text.back() != ' ') text += ' ';
                text += "(" + std::to_string(fontHeight / (zoom > 0 ? zoom : 1)) + ")";
            }
            return text;
        }
        default: return {};
    }
}

std::string NormalizeObjectExtension(std::string_view extension) {
    std::string out;
    for (std::size_t k = 0; k < 3; ++k) {
        char c = k < extension.size() ? extension[k] : ' ';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        out += c;
    }
    return out;
}

bool ParseEmbeddedObject(std::string_view line, std::size_t position, TEmbeddedObject& object) {
    if (position == 0 || position > line.size() || byteAt(line, position - 1) != cc_object) return false;
    if (!ItemComplete(line, position)) return false;
    const std::size_t i = position - 1;
    object = TEmbeddedObject{};
    if (available(line, i) >= 4 && line.substr(i + 1, 3) == ":1:") {
        // Complete, so the header and both payloads lie within the line.
        const std::uint32_t n = getDWordLE(line, i + 4);
        const std::uint32_t p = getDWordLE(line, i + 11);
        object.previewForm = true;
        object.extension = std::string(line.substr(i + 8, 3));
        object.pictureIndex = static_cast<std::int32_t>(getDWordLE(line, i + 15));
        object.hasPreview = getDWordLE(line, i + 19) == 1;
        object.data = bytestring(line.substr(i + previewObjectHeaderSize, n));
        object.preview = bytestring(line.substr(i + previewObjectHeaderSize + n, p));
        return true;
    }
    object.extension = std::string(line.substr(i + 1, 3));
    object.data = bytestring(line.substr(i + plainObjectHeaderSize, getDWordLE(line, i + 4)));
    return true;
}

bytestring BuildPlainObject(std::string_view extension, std::string_view data) {
    if (data.size() > std::numeric_limits<std::uint32_t>::max()) return {};
    bytestring out;
    out.reserve(plainObjectHeaderSize + data.size());
    appendByte(out, cc_object);
    out += NormalizeObjectExtension(extension);
    appendDWordLE(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    return out;
}

bytestring BuildPreviewObject(std::string_view extension, std::string_view data, std::string_view preview,
                              std::int32_t pictureIndex) {
    constexpr auto max32 = std::numeric_limits<std::uint32_t>::max();
    if (data.size() > max32 || preview.size() > max32) return {};
    bytestring out;
    out.reserve(previewObjectHeaderSize + data.size() + preview.size());
    appendByte(out, cc_object);
    out += ":1:";
    appendDWordLE(out, static_cast<std::uint32_t>(data.size()));
    out += NormalizeObjectExtension(extension);
    appendDWordLE(out, static_cast<std::uint32_t>(preview.size()));
    appendDWordLE(out, static_cast<std::uint32_t>(pictureIndex));
    appendDWordLE(out, preview.empty() ? 0 : 1);
    out += data;
    out += preview;
    return out;
}

bytestring BuildEmbeddedObject(const TEmbeddedObject& object) {
    if (object.previewForm) return BuildPreviewObject(object.extension, object.data, object.preview, object.pictureIndex);
    return BuildPlainObject(object.extension, object.data);
}

bytestring BuildNumerator(TNumeratorKind kind, std::int32_t value) {
    bytestring out;
    appendByte(out, cc_numerator);
    appendDWordLE(out, 9);
    appendByte(out, kind);
    appendDWordLE(out, static_cast<std::uint32_t>(value));
    appendDWordLE(out, 0xFFFFFFFFu);
    return out;
}

bool ReadNumerator(std::string_view line, TNumeratorKind& kind, std::int32_t& value) {
    if (line.size() < numeratorSize || byteAt(line, 0) != cc_numerator || getDWordLE(line, 1) != 9) return false;
    const std::uint8_t k = byteAt(line, 5);
    if (k != nk_start && k != nk_increment) return false;
    kind = static_cast<TNumeratorKind>(k);
    value = static_cast<std::int32_t>(getDWordLE(line, 6));
    return true;
}

bool IsNumberedLine(std::string_view line) {
    TNumeratorKind kind;
    std::int32_t value;
    return ReadNumerator(line, kind, value);
}

bool ReadLineNumber(std::string_view line, int& number, std::size_t& end) {
    number = -1;
    end = 0;
    const auto isDigit = [&](std::size_t k) { return k < line.size() && line[k] >= '0' && line[k] <= '9'; };
    std::size_t k = 0;
    while (k < line.size() && byteAt(line, k) <= 32) ++k;
    if (!isDigit(k)) return false;
    long value = 0;
    while (true) {
        if (isDigit(k)) {
            value = value * 10 + (line[k] - '0');
            if (value > 65535) {
                end = 0;
                return false;
            }
            ++k;
            end = k + 1;
        } else if (k < line.size() && byteAt(line, k) == cc_caret && isDigit(k + 1)) {
            ++k;
        } else {
            break;
        }
    }
    number = static_cast<int>(value);
    return true;
}

int LineNumberOf(std::string_view line) {
    int number;
    std::size_t end;
    return ReadLineNumber(line, number, end) ? number : -1;
}

}  // namespace qw
