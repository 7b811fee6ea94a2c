#include "basic/keywords.h"

#include <cstdio>
#include <utility>

#include "document/document.h"
#include "document/items.h"
#include "vocabulary/tokens.h"

namespace qw {

namespace {

// A continuation line starts with "_" (caret markers in front of it aside).
bool isContinuationLine(std::string_view line) {
    std::size_t k = 0;
    while (k < line.size() && byteAt(line, k) == cc_caret) ++k;
    return k < line.size() && line[k] == '_';
}

std::size_t editorItemStep(const bytestring& line, std::size_t position) { return ItemStep(line, position); }

// A token-mode item with a value below 5 switches the mode for the rest of the line.
void tokenModeHook(const bytestring& line, std::size_t position, TTokenMode& mode) {
    if (byteAt(line, position - 1) == cc_tokenmode && position < line.size()) {
        const std::uint8_t value = byteAt(line, position);
        if (IsTokenMode(value)) mode = static_cast<TTokenMode>(value);
    }
}

}  // namespace

bool AlignLineNumber(bytestring& line) {
    int number = -1;
    std::size_t end = 0;
    if (!ReadLineNumber(line, number, end)) return false;
    const std::size_t digitsEnd = end - 1;  // 0-based index after the last digit
    std::size_t firstDigit = 0;
    while (firstDigit < line.size() && byteAt(line, firstDigit) <= 32) ++firstDigit;
    for (std::size_t k = firstDigit; k < digitsEnd; ++k)
        if (byteAt(line, k) == cc_caret) return false;

    // Keep the leading items other than blanks; an item that reaches into the digits (its
    // parameter read as one) leaves the line alone.
    bytestring aligned;
    for (std::size_t p = 1; p <= firstDigit;) {
        const std::size_t step = ItemStep(line, p);
        if (p - 1 + step > firstDigit) return false;
        if (line[p - 1] != ' ') aligned.append(line, p - 1, step);
        p += step;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%4d", number);
    aligned += text;
    aligned.append(line, digitsEnd, bytestring::npos);
    if (aligned == line) return false;
    line = std::move(aligned);
    return true;
}

TKeywordReplacement ReplaceTokensInLineText(bytestring& line, TEditorMode mode, const TLineState& start) {
    TKeywordReplacement result;
    const bytestring original = line;
    if (mode != em_text && !isContinuationLine(line)) AlignLineNumber(line);

    // The flags the line starts with, as the line walk takes them from its record (a numbered
    // line leaves a string, a new statement line leaves a REM, a continuation keeps both).
    TWalkContext context;
    context.mode = mode;
    const TLineWalk walk = BeginLineWalk(start, line, context);
    const TTokenMode startMode =
        IsTokenMode(walk.state.tokenMode) ? static_cast<TTokenMode>(walk.state.tokenMode) : tm_none;
    TTokenMode tokenMode = startMode;
    bool inQuotes = walk.state.inString;
    bool afterRem = walk.state.afterRem;
    bool replaced = false;
    ReplaceKeywordsInLine(line, tokenMode, inQuotes, afterRem, editorItemStep, tokenModeHook, replaced);

    result.tokenModeChanged = tokenMode != startMode;
    result.changed = line != original;
    return result;
}

namespace {

bool replaceTokensInLine(TEditorDocument& document, std::size_t row, const TLineState& start) {
    bytestring line = document.Line(row);
    const TKeywordReplacement result = ReplaceTokensInLineText(line, document.Mode(), start);
    if (!result.changed) return false;
    document.SetLine(row, std::move(line), result.tokenModeChanged);
    document.SetModified(true);
    return true;
}

}  // namespace

bool ReplaceTokensAtEditing(TEditorDocument& document, std::size_t row) {
    if (row >= document.LineCount()) return false;
    return replaceTokensInLine(document, row, document.StartStateOf(row));
}

bool ReplaceTokensInDocument(TEditorDocument& document) {
    bool changed = false;
    document.ResetFirstLineState();
    const TWalkContext context = document.WalkContext();
    for (std::size_t row = 0; row < document.LineCount(); ++row) {
        if (replaceTokensInLine(document, row, document.State(row))) changed = true;
        TLineWalk walk = BeginLineWalk(document.State(row), document.Line(row), context);
        document.State(row).lineNumber = walk.state.lineNumber;
        while (StepLineWalk(walk, context) != 0) {
        }
        if (row + 1 < document.LineCount()) CarryLineState(walk.state, document.State(row + 1));
    }
    return changed;
}

}  // namespace qw
