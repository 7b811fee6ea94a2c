#include "editor/search.h"

#include <algorithm>

#include "document/items.h"
#include "vocabulary/tokens.h"

namespace qw {

namespace {

std::uint8_t upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

std::size_t firstColumn(TTextPosition from, std::size_t row) {
    return row == static_cast<std::size_t>(std::max(from.row, 0)) ? static_cast<std::size_t>(std::max(from.column, 1)) : 1;
}

// Whether the search text matches from the item at (row, position); `end` gets the position
// after the last matched item.
bool matchesAt(const std::vector<bytestring>& lines, std::size_t row, std::size_t position, std::string_view text,
               bool caseSensitive, TTextPosition& end) {
    std::size_t k = 0;
    while (k < text.size()) {
        if (row >= lines.size()) return false;
        const bytestring& line = lines[row];
        if (position > line.size()) {
            ++row;
            position = 1;
            continue;
        }
        const std::uint8_t code = byteAt(line, position - 1);
        if (code > 31) {
            const std::uint8_t compared = caseSensitive ? code : upper(code);
            if (compared != byteAt(text, k)) return false;
            ++k;
        }
        position += ItemStep(line, position);
    }
    end = {static_cast<std::int32_t>(position), static_cast<std::int32_t>(row)};
    return true;
}

}  // namespace

bytestring PrepareSearchText(std::string_view text, bool caseSensitive, bool tokenSearch, int tokenSet) {
    bytestring prepared(text);
    if (tokenSearch && tokenSet >= tm_48k && tokenSet <= tm_beta4)
        ReplaceKeywordsInLine(prepared, static_cast<TTokenMode>(tokenSet));
    if (!caseSensitive)
        for (char& c : prepared) c = static_cast<char>(upper(static_cast<std::uint8_t>(c)));
    return prepared;
}

std::optional<TTextMatch> FindText(const std::vector<bytestring>& lines, TTextPosition from, std::string_view searchText,
                                   bool caseSensitive) {
    if (searchText.empty()) return std::nullopt;
    const std::uint8_t first = byteAt(searchText, 0);
    for (std::size_t row = static_cast<std::size_t>(std::max(from.row, 0)); row < lines.size(); ++row) {
        const bytestring& line = lines[row];
        for (std::size_t p = firstColumn(from, row); p <= line.size(); p += ItemStep(line, p)) {
            const std::uint8_t code = byteAt(line, p - 1);
            if (code <= 31 || (caseSensitive ? code : upper(code)) != first) continue;
            TTextPosition end;
            if (matchesAt(lines, row, p, searchText, caseSensitive, end))
                return TTextMatch{{static_cast<std::int32_t>(p), static_cast<std::int32_t>(row)}, end};
        }
    }
    return std::nullopt;
}

bool ItemOfKind(std::uint8_t code, int kind) {
    switch (kind) {
        case 0: return code >= cc_ink && code <= cc_over;
        case 1: return code == cc_ink;
        case 2: return code == cc_paper;
        case 3: return code == cc_bright;
        case 4: return code == cc_flash;
        case 5: return code == cc_inverse;
        case 6: return code == cc_over;
        case 7: return code == cc_style;
        case 8: return code == cc_font;
        case 9: return code == cc_block;
        case 10: return code == cc_colourblock;
        default: return false;
    }
}

std::optional<TTextPosition> FindItem(const std::vector<bytestring>& lines, TTextPosition from, int kind) {
    for (std::size_t row = static_cast<std::size_t>(std::max(from.row, 0)); row < lines.size(); ++row) {
        const bytestring& line = lines[row];
        for (std::size_t p = firstColumn(from, row); p <= line.size(); p += ItemStep(line, p))
            if (ItemOfKind(byteAt(line, p - 1), kind))
                return TTextPosition{static_cast<std::int32_t>(p + ItemStep(line, p)), static_cast<std::int32_t>(row)};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindProgramLine(const std::vector<bytestring>& lines, long long number) {
    int previous = -1;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const int current = LineNumberOf(lines[row]);
        if (current >= 0 && current >= number && (previous < 0 || previous < number)) return row;
        previous = current;
    }
    return std::nullopt;
}

}  // namespace qw
