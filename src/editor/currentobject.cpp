#include "editor/currentobject.h"

#include "common/bytes.h"
#include "document/document.h"

namespace qw {

bool FindCurrentObject(const TEditorDocument& document, std::size_t& row, std::size_t& position) {
    if (document.SelectionEmpty()) return false;
    TTextPosition start, end;
    document.SelectionRange(start, end);
    if (start.row != end.row || start.row < 0 || static_cast<std::size_t>(start.row) >= document.LineCount())
        return false;
    const std::string_view line = document.Line(static_cast<std::size_t>(start.row));
    // Selection columns leave the caret marker out; a marker at or before the start shifts
    // the object's byte position by one.
    std::size_t at = static_cast<std::size_t>(start.column);
    TTextPosition caret;
    if (document.FindCaret(caret) && caret.row == start.row && caret.column <= start.column) ++at;
    if (at == 0 || at > line.size() || byteAt(line, at - 1) != cc_object || !ItemComplete(line, at)) return false;
    if (ItemLength(line, at) != static_cast<std::size_t>(end.column - start.column)) return false;
    row = static_cast<std::size_t>(start.row);
    position = at;
    return true;
}

bool CurrentObject(const TEditorDocument& document, TEmbeddedObject& object) {
    std::size_t row = 0, position = 0;
    return FindCurrentObject(document, row, position) && ParseEmbeddedObject(document.Line(row), position, object);
}

std::string ObjectDefaultFileName(const TEmbeddedObject& object) {
    std::string extension = TrimmedExtension(object.extension);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return "embedded." + extension;
}

}  // namespace qw
