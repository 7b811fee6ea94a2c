#include "editor/documentfiles.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>

#include "common/format.h"
#include "common/safefile.h"
#include "document/charsets.h"
#include "document/document.h"
#include "document/items.h"
#include "editor/builtin_charsets.h"
#include "editor/charsetfolder.h"

namespace qw {

namespace {

constexpr std::string_view qweSignature = "Quillwork document file, format version 1.00, 2005";
static_assert(qweSignature.size() == 50);
constexpr std::string_view qwdPrefix = "Old document file of the Quillwork text editor --- V.";
static_assert(qwdPrefix.size() == 53);
constexpr std::string_view qwdVersion = "1.00";

constexpr std::uint8_t eofMark = 26;
constexpr std::uint8_t oldFontCode = 25;           // old line encoding: font number
constexpr std::size_t qwdFontNameSize = 32;
constexpr std::size_t qwdFontRecordSize = 2 + charsetSize + qwdFontNameSize;  // 2082
constexpr std::size_t maxChxFontSize = 65534;
constexpr std::size_t maxFontNameSize = 255;

constexpr std::string_view readErrorText = "Error during reading file!";
constexpr std::string_view writeErrorText = "Error during writing file!";
constexpr std::string_view overwriteQuestion = "File already exists. Overwrite it?";
constexpr std::string_view illegalExtensionText = "Illegal file extension. File not saved.";

// Bounds-checked reading from the front of a byte string: every read fails instead of running
// past the end.
class TByteReader {
public:
    explicit TByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t Remaining() const { return bytes_.size() - at_; }

    bool Bytes(std::size_t count, std::string_view& out) {
        if (count > Remaining()) return false;
        out = bytes_.substr(at_, count);
        at_ += count;
        return true;
    }
    bool Skip(std::size_t count) {
        std::string_view ignored;
        return Bytes(count, ignored);
    }
    bool Byte(std::uint8_t& value) {
        std::string_view b;
        if (!Bytes(1, b)) return false;
        value = byteAt(b, 0);
        return true;
    }
    bool Word(std::uint16_t& value) {
        std::string_view b;
        if (!Bytes(2, b)) return false;
        value = getWordLE(b, 0);
        return true;
    }
    bool DWord(std::uint32_t& value) {
        std::string_view b;
        if (!Bytes(4, b)) return false;
        value = getDWordLE(b, 0);
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Blanks and control bytes removed from both ends.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && byteAt(text, 0) <= ' ') text.remove_prefix(1);
    while (!text.empty() && byteAt(text, text.size() - 1) <= ' ') text.remove_suffix(1);
    return text;
}

// Index 0..2 of a built-in DOS set, -1 for other names.
int builtinDosIndex(std::string_view name) {
    for (int k = 0; k < 3; ++k)
        if (SameText(name, oldDocumentFontNames[k])) return k;
    return -1;
}

void joinLines(const std::vector<std::string_view>& lines, bytestring& text) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) appendByte(text, cc_enter);
        text.append(lines[k]);
    }
}

// --- Reading ------------------------------------------------------------------------------

bool readQwe(std::string_view bytes, TSpectrumCharsetTable& charsets, TDocumentFileText& out) {
    out.filter = if_full;
    if (bytes.empty()) return true;  // an empty file is an empty document

    TByteReader in(bytes);
    std::string_view signature;
    if (!in.Bytes(qweSignature.size() + 1, signature)) return false;
    if (signature.substr(0, qweSignature.size()) != qweSignature || byteAt(signature, qweSignature.size()) != eofMark)
        return false;

    std::uint32_t fontCount = 0;
    if (!in.DWord(fontCount) || static_cast<std::int32_t>(fontCount) < 0) return false;
    std::vector<TSpectrumCharset> fonts;
    for (std::uint32_t k = 0; k < fontCount; ++k) {
        std::uint8_t nameLength = 0;
        std::string_view name;
        if (!in.Byte(nameLength) || !in.Bytes(nameLength, name)) return false;
        const TFontType type = FontTypeOf(name);
        std::size_t dataLength = charsetSize;
        if (type == ft_chx) {
            std::uint32_t length = 0;
            if (!in.DWord(length) || length > maxChxFontSize) return false;
            dataLength = length;
        } else if (type != ft_spectrum) {
            return false;
        }
        std::string_view data;
        if (!in.Bytes(dataLength, data)) return false;
        fonts.push_back({std::string(name), bytestring(data)});
    }

    std::uint32_t lineCount = 0;
    if (!in.Skip(8) || !in.DWord(lineCount) || static_cast<std::int32_t>(lineCount) < 0) return false;
    // Every line record takes at least its 4-byte length.
    if (lineCount > in.Remaining() / 4) return false;
    std::vector<std::string_view> lines;
    lines.reserve(lineCount);
    for (std::uint32_t k = 0; k < lineCount; ++k) {
        std::uint32_t length = 0;
        std::string_view line;
        if (!in.DWord(length) || !in.Bytes(length, line)) return false;
        lines.push_back(line);
    }

    joinLines(lines, out.text);
    for (auto& font : fonts) charsets.Add(font.name, std::move(font.data));
    return true;
}

bool readQwd(std::string_view bytes, TSpectrumCharsetTable& charsets, TDocumentFileText& out) {
    out.filter = if_olddocument;
    TByteReader in(bytes);
    std::string_view prefix;
    std::string_view version;
    if (!in.Bytes(qwdPrefix.size(), prefix) || prefix != qwdPrefix) return false;
    if (!in.Bytes(5, version) || version[1] != '.' || byteAt(version, 4) != eofMark) return false;

    std::uint16_t lineCount = 0;
    if (!in.Word(lineCount)) return false;
    std::vector<std::string_view> lines;
    for (unsigned k = 0; k < lineCount; ++k) {
        std::uint16_t length = 0;
        std::string_view line;
        if (!in.Word(length) || !in.Bytes(length, line)) return false;
        lines.push_back(line);
    }

    std::vector<std::string> fontNames;
    std::vector<TSpectrumCharset> fonts;
    while (in.Remaining() >= qwdFontRecordSize) {
        std::uint16_t number = 0;
        std::string_view data;
        std::string_view name;
        in.Word(number);
        in.Bytes(charsetSize, data);
        in.Bytes(qwdFontNameSize, name);
        if (number < 32 || number > 255) return false;
        const std::string fullName = "*" + UpperText(trimmed(name));
        const std::size_t position = number - 31u;
        if (fontNames.size() < position) fontNames.resize(position);
        fontNames[position - 1] = fullName;
        fonts.push_back({fullName, bytestring(data)});
    }

    joinLines(lines, out.text);
    for (std::size_t k = 0; k < fontNames.size(); ++k) {
        if (k > 0) out.fontNames += '|';
        out.fontNames += fontNames[k];
    }
    for (std::string_view name : oldDocumentFontNames) charsets.Add(name, *BuiltinCharset(name));
    for (auto& font : fonts) charsets.Add(font.name, std::move(font.data));
    return true;
}

// --- Writing ------------------------------------------------------------------------------

// The line with embedded objects in preview form turned into plain form; false when an
// object is too large for the plain form.
bool withPlainObjects(const bytestring& line, bytestring& out) {
    out.clear();
    for (std::size_t p = 1; p <= line.size();) {
        const std::size_t step = ItemStep(line, p);
        TEmbeddedObject object;
        if (byteAt(line, p - 1) == cc_object && ParseEmbeddedObject(line, p, object) && object.previewForm) {
            const bytestring plain = BuildPlainObject(object.extension, object.data);
            if (plain.empty()) return false;
            out += plain;
        } else {
            out.append(line, p - 1, step);
        }
        p += step;
    }
    return true;
}

bool buildQwe(const std::vector<bytestring>& lines, const std::vector<std::string>& fontList,
              const TSpectrumCharsetTable& charsets, bytestring& bytes) {
    bytestring fonts;
    std::uint32_t fontCount = 0;
    for (const std::string& entry : fontList) {
        const std::string_view name = std::string_view(entry).substr(0, maxFontNameSize);
        const TFontType type = FontTypeOf(name);
        if (type == ft_windows) continue;
        const bytestring* data = charsets.Find(name);
        if (data == nullptr) continue;
        appendByte(fonts, static_cast<unsigned>(name.size()));
        fonts.append(name);
        if (type == ft_chx) {
            if (data->size() > maxChxFontSize) return false;
            appendDWordLE(fonts, static_cast<std::uint32_t>(data->size()));
        } else if (data->size() != charsetSize) {
            return false;
        }
        fonts += *data;
        ++fontCount;
    }
    if (lines.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;

    bytes.assign(qweSignature);
    appendByte(bytes, eofMark);
    appendDWordLE(bytes, fontCount);
    bytes += fonts;
    const std::size_t totalAt = bytes.size();
    bytes.append(8, '\0');
    appendDWordLE(bytes, static_cast<std::uint32_t>(lines.size()));
    std::uint64_t total = 0;
    bytestring plain;
    for (const bytestring& line : lines) {
        if (!withPlainObjects(line, plain) || plain.size() > std::numeric_limits<std::uint32_t>::max()) return false;
        appendDWordLE(bytes, static_cast<std::uint32_t>(plain.size()));
        bytes += plain;
        total += plain.size();
    }
    putDWordLE(bytes, totalAt, static_cast<std::uint32_t>(total));
    putDWordLE(bytes, totalAt + 4, static_cast<std::uint32_t>(total >> 32));
    return true;
}

// The font numbers of a ".qwd" file: the sets of the table other than the three built-in DOS
// sets, numbered from 32 to 255 in table order.
std::vector<const TSpectrumCharset*> qwdNumberedFonts(const TSpectrumCharsetTable& charsets) {
    std::vector<const TSpectrumCharset*> numbered;
    for (const TSpectrumCharset& entry : charsets.Entries()) {
        if (builtinDosIndex(entry.name) >= 0) continue;
        if (numbered.size() == 224) break;
        numbered.push_back(&entry);
    }
    return numbered;
}

// One document line in the old DOS line encoding. `numbered` is null for ".qwl", which holds
// no fonts.
bytestring oldLine(std::string_view line, const std::vector<const TSpectrumCharset*>* numbered, bool& lost) {
    bytestring out;
    for (std::size_t p = 1; p <= line.size(); p += ItemStep(line, p)) {
        const std::uint8_t code = byteAt(line, p - 1);
        if (code >= 32) {
            appendByte(out, code);
            continue;
        }
        if (code == cc_number || code == cc_caret) continue;
        if (!ItemComplete(line, p)) {
            lost = true;
            continue;
        }
        const std::string_view item = line.substr(p - 1, ItemLength(line, p));
        switch (code) {
            case cc_ink:
            case cc_paper:
            case cc_flash:
            case cc_bright:
            case cc_inverse:
            case cc_over:
            case cc_block:
            case cc_colourblock:
                out.append(item);
                break;
            case cc_tokenmode:
                out += bytesOf({cc_style, 64, byteAt(item, 1) != 0 ? 64u : 0u});
                break;
            case cc_style: {
                const unsigned mask = byteAt(item, 1) & 63u;
                const unsigned values = byteAt(item, 2) & 63u;
                if (mask != 0 || values != 0) out += bytesOf({cc_style, mask, values});
                break;
            }
            case cc_font: {
                if (numbered == nullptr) {
                    lost = true;
                    break;
                }
                const std::string_view name = item.substr(3);
                if (FontTypeOf(name) != ft_spectrum) break;  // Windows and CHX fonts have no old form
                int number = -1;
                for (std::size_t k = 0; k < numbered->size(); ++k)
                    if (SameText((*numbered)[k]->name, name)) {
                        number = static_cast<int>(32 + k);
                        break;
                    }
                if (number < 0) number = builtinDosIndex(name);
                // A set that has no number cannot be named in the file.
                if (number < 0)
                    lost = true;
                else
                    out += bytesOf({oldFontCode, static_cast<unsigned>(number)});
                break;
            }
            default:
                lost = true;
                break;
        }
    }
    return out;
}

bool buildQwd(const std::vector<bytestring>& lines, const TSpectrumCharsetTable& charsets, bytestring& bytes,
              bool& lost) {
    if (lines.size() > 0xFFFF) return false;
    const std::vector<const TSpectrumCharset*> numbered = qwdNumberedFonts(charsets);
    bytes.assign(qwdPrefix);
    bytes += qwdVersion;
    appendByte(bytes, eofMark);
    appendWordLE(bytes, static_cast<unsigned>(lines.size()));
    for (const bytestring& line : lines) {
        const bytestring old = oldLine(line, &numbered, lost);
        if (old.size() > 0xFFFF) return false;
        appendWordLE(bytes, static_cast<unsigned>(old.size()));
        bytes += old;
    }
    for (std::size_t k = 0; k < numbered.size(); ++k) {
        const TSpectrumCharset& font = *numbered[k];
        if (FontTypeOf(font.name) != ft_spectrum) continue;
        if (font.data.size() != charsetSize) return false;
        appendWordLE(bytes, static_cast<unsigned>(32 + k));
        bytes += font.data;
        std::string name = font.name.substr(1, qwdFontNameSize);
        name.resize(qwdFontNameSize, ' ');
        bytes += name;
    }
    return true;
}

void buildQwl(const std::vector<bytestring>& lines, bytestring& bytes, bool& lost) {
    bytes.clear();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) bytes += "\r\n";
        bytes += oldLine(lines[k], nullptr, lost);
    }
}

void buildText(const std::vector<bytestring>& lines, bytestring& bytes, bool& lost) {
    bytes.clear();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) bytes += "\r\n";
        const bytestring& line = lines[k];
        for (std::size_t p = 1; p <= line.size(); p += ItemStep(line, p)) {
            const std::uint8_t code = byteAt(line, p - 1);
            if (code >= 32 || code == cc_tab)
                appendByte(bytes, code);
            else if (code == cc_enter)
                bytes += "\r\n";
            else if (code != cc_number && code != cc_caret)
                lost = true;
        }
    }
}

}  // namespace

bool IsDocumentKind(filetypes kind) {
    return kind == qwefile || kind == qwdfile || kind == qwlfile || kind == textfile;
}

void ReloadCharsetTable(TSpectrumCharsetTable& charsets, const std::string& programFolder) {
    LoadCharsetFolder(charsets, programFolder);
}

bool ReadDocumentBytes(filetypes kind, std::string_view bytes, TSpectrumCharsetTable& charsets,
                       TDocumentFileText& out) {
    out = TDocumentFileText{};
    TSpectrumCharsetTable updated = charsets;
    bool ok = false;
    switch (kind) {
        case qwefile:
            ok = readQwe(bytes, updated, out);
            break;
        case qwdfile:
            ok = readQwd(bytes, updated, out);
            break;
        case qwlfile:
            out.filter = if_oldlibrary;
            out.text.assign(bytes);
            ok = true;
            break;
        case textfile:
            out.filter = if_plain;
            out.text.assign(bytes);
            ok = true;
            break;
        default:
            break;
    }
    if (!ok) {
        out = TDocumentFileText{};
        return false;
    }
    charsets = std::move(updated);
    return true;
}

bool ReadDocumentFile(filetypes kind, const std::string& path, TSpectrumCharsetTable& charsets,
                      TDocumentFileText& out, TUserInterface& ui) {
    out = TDocumentFileText{};
    if (!IsDocumentKind(kind)) return false;
    bytestring bytes;
    try {
        if (!ReadWholeFile(path, bytes)) {
            ui.error(std::string(readErrorText));
            return false;
        }
        return ReadDocumentBytes(kind, bytes, charsets, out);
    } catch (const std::exception&) {
        // Out of memory, or a stream failure such as a directory given as the file.
        out = TDocumentFileText{};
        ui.error(std::string(readErrorText));
        return false;
    }
}

bool LoadDocumentFile(TEditorDocument& document, filetypes kind, const std::string& path,
                      const std::string& programFolder, TUserInterface& ui) {
    // The file is read against a freshly loaded table, which the document takes only when the
    // file is good: a failed load keeps the document's sets as well as its text.
    TSpectrumCharsetTable charsets;
    ReloadCharsetTable(charsets, programFolder);
    TDocumentFileText file;
    if (!ReadDocumentFile(kind, path, charsets, file, ui)) return false;

    document.SetMode(em_text);
    document.Clear();
    document.Charsets() = std::move(charsets);
    TEditingContext context(document);
    InsertTextAtCaret(context, file.text, file.filter, ip_start, undokind::restart, file.fontNames);
    document.MarkFrom(0);
    document.SetModified(false);
    return true;
}

std::vector<std::string> DocumentFontList(const TEditorDocument& document) {
    std::vector<std::string> fonts{document.BaseFontName()};
    for (const bytestring& line : document.Lines())
        for (std::size_t p = 1; p <= line.size(); p += ItemStep(line, p)) {
            if (byteAt(line, p - 1) != cc_font || !ItemComplete(line, p)) continue;
            const std::string name = line.substr(p + 2, byteAt(line, p + 1));
            bool known = false;
            for (const std::string& font : fonts) known = known || font == name;
            if (!known) fonts.push_back(name);
        }
    return fonts;
}

bool BuildDocumentBytes(filetypes kind, const std::vector<bytestring>& lines, const std::vector<std::string>& fontList,
                        const TSpectrumCharsetTable& charsets, bytestring& bytes, bool& lostContent) {
    lostContent = false;
    bytes.clear();
    bool ok = true;
    switch (kind) {
        case qwefile:
            ok = buildQwe(lines, fontList, charsets, bytes);
            break;
        case qwdfile:
            ok = buildQwd(lines, charsets, bytes, lostContent);
            break;
        case qwlfile:
            buildQwl(lines, bytes, lostContent);
            break;
        case textfile:
            buildText(lines, bytes, lostContent);
            break;
        default:
            ok = false;
            break;
    }
    if (!ok) {
        bytes.clear();
        lostContent = false;
    }
    return ok;
}

std::string LostContentMessage(filetypes kind) {
    switch (kind) {
        case qwdfile:
            return "Not all contents could be saved to QWD format!";
        case qwlfile:
            return "Not all contents could be saved to QWL format!";
        case textfile:
            return "Not all contents could be saved as Text format!";
        default:
            return {};
    }
}

bool SaveDocumentFile(TEditorDocument& document, filetypes kind, const std::string& path, bool askOverwrite,
                      TUserInterface& ui) {
    if (!IsDocumentKind(kind)) {
        ui.error(std::string(illegalExtensionText));
        return false;
    }
    std::error_code error;
    if (askOverwrite && std::filesystem::exists(path, error) &&
        ui.ask(TQuestionKind::qk_yesnocancel, std::string(overwriteQuestion)) != TAnswer::an_yes)
        return false;

    // The lines as the file holds them: a copy without the caret marker, so the document
    // itself never changes.
    bool ok = false;
    bool lost = false;
    bytestring bytes;
    try {
        std::vector<bytestring> lines = document.Lines();
        TTextPosition caret;
        if (document.FindCaret(caret))
            lines[static_cast<std::size_t>(caret.row)].erase(static_cast<std::size_t>(caret.column - 1), 1);
        ok = BuildDocumentBytes(kind, lines, DocumentFontList(document), document.Charsets(), bytes, lost);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        ui.error(std::string(writeErrorText));
        return false;
    }
    if (!SaveFile(path, bytes, ui, writeErrorText)) return false;
    if (lost) ui.warning(LostContentMessage(kind));
    return true;
}

}  // namespace qw
