#include "document/insert.h"

#include <algorithm>
#include <iterator>

#include "document/items.h"

namespace qw {

namespace {

// Codes the full filter keeps besides tab and the characters 32..255.
bool keptByFullFilter(std::uint8_t code) {
    switch (code) {
        case cc_charset:
        case cc_tab:
        case cc_number:
        case cc_literal:
        case cc_object:
        case cc_style:
        case cc_block:
        case cc_colourblock:
        case cc_font:
        case cc_numerator:
            return true;
        default:
            return code >= cc_ink && code <= cc_tokenmode;
    }
}

// Item length in the line encoding of the old DOS formats: its own codes have their own
// lengths; any other code below 32 is one byte (those formats give it no parameters).
std::size_t oldItemLength(std::uint8_t code) {
    if (code >= cc_ink && code <= cc_over) return 2;
    switch (code) {
        case 25:
            return 2;  // font number
        case cc_style:
            return 3;
        case cc_block:
            return 9;
        case cc_colourblock:
            return 10;
        default:
            return 1;
    }
}

// [30, size 0, name length, name]; names longer than 255 bytes are cut.
bytestring fontChange(std::string_view name) {
    name = name.substr(0, 255);
    bytestring item;
    appendByte(item, cc_font);
    appendByte(item, 0);
    appendByte(item, static_cast<unsigned>(name.size()));
    item.append(name);
    return item;
}

// The (index)-th name of a "|"-separated list, 1-based; empty when there is none.
std::string_view listedFontName(std::string_view list, std::size_t index) {
    std::size_t current = 1;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = list.find('|', start);
        if (current == index)
            return list.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (bar == std::string_view::npos) return {};
        start = bar + 1;
        ++current;
    }
}

void filterOldItem(std::string_view item, TInsertFilter filter, std::string_view fontNames, bytestring& out) {
    const std::uint8_t code = byteAt(item, 0);
    if (code >= 32 || (code >= cc_ink && code <= cc_over) || code == cc_block || code == cc_colourblock) {
        out.append(item);
    } else if (code == 25) {
        // Library files have no font list: their font changes are dropped with their number.
        if (filter != if_olddocument) return;
        const std::uint8_t number = byteAt(item, 1);
        std::string_view name;
        if (number < 3)
            name = oldDocumentFontNames[number];
        else if (number >= 32)
            name = listedFontName(fontNames, number - 31u);
        if (!name.empty()) out += fontChange(name);
    } else if (code == cc_style) {
        const std::uint8_t mask = byteAt(item, 1);
        const std::uint8_t values = byteAt(item, 2);
        if ((mask & 63) != 0) out += bytesOf({cc_style, mask & 63u, values & 63u});
        if ((mask & 64) != 0) out += bytesOf({cc_tokenmode, (values & 64) != 0 ? 1u : 0u});
    }
}

TTextPosition caretPosition(const TEditorDocument& document) {
    TTextPosition caret;
    document.FindCaret(caret);
    return caret;
}

}  // namespace

std::vector<bytestring> FilterInsertText(std::string_view text, TInsertFilter filter, std::string_view fontNames) {
    std::vector<bytestring> lines(1);
    const bool old = filter == if_olddocument || filter == if_oldlibrary;
    if (filter == if_olddocument && (text.empty() || byteAt(text, 0) != 25))
        lines.back() += fontChange(oldDocumentFontNames[0]);

    std::size_t p = 0;
    while (p < text.size()) {
        const std::uint8_t code = byteAt(text, p);
        if (code == cc_enter) {
            lines.emplace_back();
            ++p;
            continue;
        }
        if (filter == if_plain) {
            // Plain text holds no editor items: control bytes are dropped one by one.
            if (code == cc_tab || code >= 32) appendByte(lines.back(), code);
            ++p;
            continue;
        }
        const std::size_t length = old ? oldItemLength(code) : ItemLength(text, p + 1);
        if (length > text.size() - p) break;  // runs past the end of the text: dropped
        const std::string_view item = text.substr(p, length);
        if (old)
            filterOldItem(item, filter, fontNames, lines.back());
        else if (code >= 32 || keptByFullFilter(code))
            lines.back().append(item);
        p += length;
    }
    return lines;
}

bool InsertTextAtCaret(TEditingContext& context, std::string_view text, TInsertFilter filter,
                       TInsertPlacement placement, int undoKind, std::string_view fontNames) {
    TEditorDocument& document = context.document;
    TTextPosition caret;
    if (!document.FindCaret(caret)) return false;
    std::vector<bytestring> lines = FilterInsertText(text, filter, fontNames);
    context.RecordChange(undoKind);

    bool stateChanged = false;
    bool objects = false;
    for (const bytestring& line : lines)
        for (std::size_t p = 1; p <= line.size(); p += ItemStep(line, p)) {
            const std::uint8_t code = byteAt(line, p - 1);
            stateChanged = stateChanged || IsStateChangingCode(code);
            objects = objects || code == cc_object;
        }

    const std::size_t row = static_cast<std::size_t>(caret.row);
    const std::size_t at = static_cast<std::size_t>(caret.column - 1);
    const bytestring& current = document.Line(row);
    bytestring head = current.substr(0, at);
    bytestring tail = current.substr(at);  // begins with the caret marker
    const TTextPosition start = caret;     // the caret column is the insertion column without it
    TTextPosition end;
    if (lines.size() == 1) {
        end = {static_cast<std::int32_t>(caret.column + lines[0].size()), caret.row};
        document.SetLine(row, head + lines[0] + tail);
    } else {
        const std::size_t last = lines.size() - 1;
        end = {static_cast<std::int32_t>(lines[last].size() + 1), static_cast<std::int32_t>(row + last)};
        document.SetLine(row, head + lines[0]);
        lines[last] += tail;
        document.InsertLines(row + 1, std::vector<bytestring>(std::make_move_iterator(lines.begin() + 1),
                                                              std::make_move_iterator(lines.end())));
    }
    if (stateChanged) document.MarkFrom(row);

    switch (placement) {
        case ip_select:
            document.SetSelection(start, end);
            break;
        case ip_start: {
            TTextPosition removed;
            document.RemoveCaret(removed);
            document.CollapseSelection(document.PutCaret({1, 0}));
            break;
        }
        case ip_after:
            document.MoveCaretOffNumerator();
            document.CollapseSelection(caretPosition(document));
            break;
    }
    if (objects && context.convertObjectsToPreview) context.convertObjectsToPreview();
    document.SetModified(true);
    return true;
}

bool DeleteSelection(TEditingContext& context, int undoKind) {
    TEditorDocument& document = context.document;
    TTextPosition caret;
    if (document.SelectionEmpty() || !document.FindCaret(caret)) return false;
    context.RecordChange(undoKind);
    document.RemoveCaret(caret);

    TTextPosition start;
    TTextPosition end;
    document.SelectionRange(start, end);
    const auto lastRow = static_cast<std::int32_t>(document.LineCount() - 1);
    auto clamp = [&](TTextPosition& position) {
        position.row = std::clamp(position.row, 0, lastRow);
        const auto length = static_cast<std::int32_t>(document.Line(position.row).size());
        position.column = std::clamp(position.column, 1, length + 1);
    };
    clamp(start);
    clamp(end);

    bytestring joined = document.Line(start.row).substr(0, static_cast<std::size_t>(start.column - 1));
    joined += document.Line(end.row).substr(static_cast<std::size_t>(end.column - 1));
    document.SetLine(start.row, std::move(joined));
    for (std::int32_t row = end.row; row > start.row; --row) document.DeleteLine(static_cast<std::size_t>(row));

    document.CollapseSelection(document.PutCaret(start));
    document.MarkFrom(0);
    document.SetModified(true);
    return true;
}

}  // namespace qw
