#include "editor/typing.h"

#include "basic/keywords.h"
#include "document/items.h"

namespace qw {

namespace {

bool isAsciiLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

TTextPosition caretPosition(const TEditorDocument& document) {
    TTextPosition caret;
    document.FindCaret(caret);
    return caret;
}

}  // namespace

bool InsertStringAtCaret(TEditingContext& context, std::string_view bytes, int undoKind) {
    TEditorDocument& document = context.document;
    TTextPosition caret;
    if (bytes.empty() || !document.FindCaret(caret)) return false;
    if (!document.SelectionEmpty()) {
        DeleteSelection(context, undokind::deletingSelection);
        caret = caretPosition(document);
    }
    context.RecordChange(undoKind);

    const std::size_t row = static_cast<std::size_t>(caret.row);
    bytestring line = document.Line(row);
    line.insert(static_cast<std::size_t>(caret.column - 1), bytes);
    document.SetLine(row, std::move(line), IsStateChangingCode(byteAt(bytes, 0)));
    const bool singleLetter = bytes.size() == 1 && isAsciiLetter(byteAt(bytes, 0));
    if (context.replaceTokensAtEditing && !singleLetter) {
        ReplaceTokensAtEditing(document, row);
    }

    document.MoveCaretOffNumerator();
    document.CollapseSelection(caretPosition(document));
    document.SetModified(true);
    return true;
}

}  // namespace qw
