#include "editor/clipboarddata.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "document/document.h"
#include "document/items.h"

namespace qw {

namespace {

const std::string_view crlf = "\r\n";

// The selected part of each selected line, the caret marker left out.
std::vector<bytestring> selectedPieces(const TEditorDocument& document) {
    std::vector<bytestring> pieces;
    if (document.SelectionEmpty()) return pieces;
    TTextPosition start;
    TTextPosition end;
    document.SelectionRange(start, end);
    TTextPosition caret;
    const bool hasCaret = document.FindCaret(caret);
    const auto lastRow = static_cast<std::int32_t>(document.LineCount() - 1);
    start.row = std::clamp(start.row, 0, lastRow);
    end.row = std::clamp(end.row, 0, lastRow);
    for (std::int32_t row = start.row; row <= end.row; ++row) {
        bytestring line = document.Line(static_cast<std::size_t>(row));
        if (hasCaret && caret.row == row) line.erase(static_cast<std::size_t>(caret.column - 1), 1);
        const auto length = static_cast<std::int32_t>(line.size());
        const std::int32_t from = row == start.row ? std::clamp(start.column, 1, length + 1) : 1;
        const std::int32_t to = row == end.row ? std::clamp(end.column, 1, length + 1) : length + 1;
        pieces.push_back(line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(std::max(to - from, 0))));
    }
    return pieces;
}

}  // namespace

bytestring SelectedBytes(const TEditorDocument& document) {
    bytestring bytes;
    const std::vector<bytestring> pieces = selectedPieces(document);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0) bytes += crlf;
        bytes += pieces[k];
    }
    return bytes;
}

bytestring PrivateClipboardData(std::string_view bytes) {
    bytestring data;
    const std::size_t size = std::min<std::size_t>(bytes.size(), std::numeric_limits<std::uint32_t>::max());
    appendDWordLE(data, static_cast<std::uint32_t>(size));
    data.append(bytes.substr(0, size));
    return data;
}

std::optional<bytestring> ReadPrivateClipboardData(std::string_view data) {
    if (data.size() < 4) return std::nullopt;
    const std::size_t length = getDWordLE(data, 0);
    return bytestring(data.substr(4, std::min(length, data.size() - 4)));
}

std::string PlainClipboardText(std::string_view bytes) {
    std::string text;
    for (std::size_t p = 1; p <= bytes.size();) {
        const std::uint8_t code = byteAt(bytes, p - 1);
        if (code == cc_enter)
            text += crlf;
        else if (code == cc_tab || code >= 32)
            text.push_back(static_cast<char>(code));
        p += std::max<std::size_t>(ItemStep(bytes, p), 1);
    }
    return text;
}

TClipboardData SelectionClipboardData(const TEditorDocument& document) {
    TClipboardData data;
    const std::vector<bytestring> pieces = selectedPieces(document);
    if (pieces.empty()) return data;
    bytestring bytes;
    std::string text;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0) {
            bytes += crlf;
            text += crlf;
        }
        bytes += pieces[k];
        text += PlainClipboardText(pieces[k]);
    }
    data.privateFormat = PrivateClipboardData(bytes);
    data.text = std::move(text);
    return data;
}

std::string NormalizeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\n') {
            if (k == 0 || text[k - 1] != '\r') out.push_back('\r');
            continue;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace qw
