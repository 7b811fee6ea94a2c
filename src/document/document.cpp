#include "document/document.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qw {

namespace {

const bytestring caretLine = bytesOf({cc_caret});

bool holdsCaret(std::string_view line) {
    for (std::size_t p = 1; p <= line.size(); p += ItemStep(line, p))
        if (byteAt(line, p - 1) == cc_caret) return true;
    return false;
}

}  // namespace

bool PositionBefore(const TTextPosition& a, const TTextPosition& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
}

std::string NumeratorText(std::int64_t number) { return std::to_string(number) + " "; }

TEditorDocument::TEditorDocument() { Clear(); }

// --- Lines --------------------------------------------------------------------------------

void TEditorDocument::markLine(std::size_t row) {
    if (row < states_.size()) states_[row].layoutValid = false;
}

void TEditorDocument::markAround(std::size_t row, bool stateChanged) {
    if (row > 0) markLine(row - 1);
    if (stateChanged)
        MarkFrom(row);
    else
        markLine(row);
}

void TEditorDocument::SetLine(std::size_t row, bytestring bytes, bool stateChanged) {
    lines_.at(row) = std::move(bytes);
    markAround(row, stateChanged);
}

void TEditorDocument::AppendLine(bytestring bytes, bool stateChanged) {
    InsertLine(lines_.size(), std::move(bytes), stateChanged);
}

void TEditorDocument::InsertLine(std::size_t row, bytestring bytes, bool stateChanged) {
    if (row > lines_.size()) row = lines_.size();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(row), std::move(bytes));
    states_.insert(states_.begin() + static_cast<std::ptrdiff_t>(row), TLineState{});
    markAround(row, stateChanged);
    markLine(row + 1);
}

void TEditorDocument::InsertLines(std::size_t row, std::vector<bytestring> lines, bool stateChanged) {
    if (lines.empty()) return;
    if (row > lines_.size()) row = lines_.size();
    const auto at = static_cast<std::ptrdiff_t>(row);
    lines_.insert(lines_.begin() + at, std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    states_.insert(states_.begin() + at, lines.size(), TLineState{});  // fresh records: to be measured
    markAround(row, stateChanged);
    markLine(row + lines.size());
}

void TEditorDocument::DeleteLine(std::size_t row, bool stateChanged) {
    if (row >= lines_.size()) return;
    if (lines_.size() == 1) {
        // The document keeps one line; the caret marker stays when it stood in it.
        lines_[0] = holdsCaret(lines_[0]) ? caretLine : bytestring{};
        states_[0] = TLineState{};
        MarkFrom(0);
        return;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(row));
    states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(row));
    markAround(std::min(row, lines_.size() - 1), stateChanged);
}

void TEditorDocument::SetLines(std::vector<bytestring> lines) {
    if (lines.empty()) lines.push_back(caretLine);
    lines_ = std::move(lines);
    states_.assign(lines_.size(), TLineState{});
    MarkFrom(0);
}

void TEditorDocument::Clear() {
    SetLines({});
    SetSelection({1, 0}, {1, 0});
    unlistedProgramBytes_.clear();
}

bool TEditorDocument::IsEmpty() const {
    return lines_.empty() || (lines_.size() == 1 && (lines_[0].empty() || lines_[0] == caretLine));
}

std::size_t TEditorDocument::ItemLength(std::size_t row, std::size_t position) const {
    return row < lines_.size() ? qw::ItemLength(lines_[row], position) : 0;
}

// --- Line states --------------------------------------------------------------------------

void TEditorDocument::MarkFrom(std::size_t row) {
    for (std::size_t k = row; k < states_.size(); ++k) states_[k].layoutValid = false;
    if (row == 0) fontList_.assign(1, BaseFontName());
}

TLineState TEditorDocument::FirstLineStartState() const {
    TLineState s;
    const int zoom = settings.zoom > 0 ? settings.zoom : 1;
    s.fontHeight = BaseFontHeight() * zoom;
    s.fontIndex = 0;
    s.attribute = 56;
    s.charset = 1;
    s.style = (mode_ != em_text && basicSmall_) ? st_small : 0;
    s.tokenMode = mode_ == em_text ? 0 : tokenSet_;
    s.statementStart = true;
    return s;
}

void TEditorDocument::ResetFirstLineState() { CarryLineState(FirstLineStartState(), states_.at(0)); }

TWalkContext TEditorDocument::WalkContext() {
    TWalkContext context;
    context.mode = mode_;
    context.zoom = settings.zoom;
    context.forceLetterMode = settings.forceLetterMode;
    context.fontList = &fontList_;
    return context;
}

void TEditorDocument::UpdateLineStates() {
    ResetFirstLineState();
    const TWalkContext context = WalkContext();
    for (std::size_t row = 0; row < lines_.size(); ++row) {
        TLineWalk walk = BeginLineWalk(states_[row], lines_[row], context);
        states_[row].lineNumber = walk.state.lineNumber;
        while (StepLineWalk(walk, context) != 0) {
        }
        if (row + 1 < lines_.size()) CarryLineState(walk.state, states_[row + 1]);
    }
}

TLineState TEditorDocument::StartStateOf(std::size_t row) const {
    row = std::min(row, lines_.size() - 1);
    std::size_t first = 0;
    while (first < row && states_[first].layoutValid) ++first;
    TLineState state = first == 0 ? FirstLineStartState() : states_[first];
    TWalkContext context;
    context.mode = mode_;
    context.zoom = settings.zoom;
    context.forceLetterMode = settings.forceLetterMode;
    for (std::size_t r = first; r < row; ++r) state = WalkLine(state, lines_[r], context);
    return state;
}

int TEditorDocument::ProgramLineNumber(std::size_t row) const {
    for (std::size_t k = std::min(row + 1, states_.size()); k-- > 0;)
        if (states_[k].lineNumber >= 0) return states_[k].lineNumber;
    return -1;
}

// --- Fonts --------------------------------------------------------------------------------

std::string TEditorDocument::BaseFontName() const {
    if (mode_ == em_text) return settings.textFontName;
    return settings.sinclairFont ? std::string(standardCharsetName) : settings.basicFontName;
}

int TEditorDocument::BaseFontHeight() const {
    return mode_ == em_text ? settings.textFontHeight : settings.basicFontHeight;
}

std::string TEditorDocument::FontName(std::int32_t index) const {
    if (index >= 0 && static_cast<std::size_t>(index) < fontList_.size()) return fontList_[index];
    return BaseFontName();
}

// --- Mode ---------------------------------------------------------------------------------

void TEditorDocument::SetMode(TEditorMode mode) {
    mode_ = mode;
    if (mode_ == em_text) {
        tokenSet_ = 0;
    } else {
        basicSmall_ = false;
        tokenSet_ = 1;
    }
    MarkFrom(0);
    ResetFirstLineState();
    if (onModeChanged) onModeChanged(mode_);
}

void TEditorDocument::SetTokenSet(std::uint8_t tokenSet) {
    tokenSet_ = tokenSet <= 4 ? tokenSet : 0;
    MarkFrom(0);
    ResetFirstLineState();
}

void TEditorDocument::SetBasicSmall(bool on) {
    basicSmall_ = on;
    MarkFrom(0);
    ResetFirstLineState();
}

// --- Caret --------------------------------------------------------------------------------

bool TEditorDocument::FindCaret(TTextPosition& position) const {
    // The marker is looked for on the row it was last found on first, so that typing does not
    // scan the document from the top.
    const auto findIn = [&](std::size_t row) {
        const bytestring& line = lines_[row];
        if (line.find(static_cast<char>(cc_caret)) == bytestring::npos) return false;
        for (std::size_t p = 1; p <= line.size(); p += ItemStep(line, p))
            if (byteAt(line, p - 1) == cc_caret) {
                position = {static_cast<std::int32_t>(p), static_cast<std::int32_t>(row)};
                caretRowHint_ = row;
                return true;
            }
        return false;
    };
    if (caretRowHint_ < lines_.size() && findIn(caretRowHint_)) return true;
    for (std::size_t row = 0; row < lines_.size(); ++row)
        if (row != caretRowHint_ && findIn(row)) return true;
    return false;
}

bool TEditorDocument::RemoveCaret(TTextPosition& position) {
    if (!FindCaret(position)) return false;
    bytestring line = lines_[position.row];
    line.erase(static_cast<std::size_t>(position.column - 1), 1);
    SetLine(position.row, std::move(line));
    return true;
}

TTextPosition TEditorDocument::PutCaret(TTextPosition position) {
    std::size_t row;
    std::size_t column;
    if (position.row < 0) {
        row = 0;
        column = static_cast<std::size_t>(std::max(position.column, 1));
    } else if (static_cast<std::size_t>(position.row) >= lines_.size()) {
        row = lines_.size() - 1;
        column = lines_[row].size() + 1;
    } else {
        row = static_cast<std::size_t>(position.row);
        column = static_cast<std::size_t>(std::max(position.column, 1));
    }
    const bytestring& line = lines_[row];
    std::size_t at = line.size() + 1;  // past the end: appended
    for (std::size_t p = 1; p <= line.size(); p += ItemStep(line, p))
        if (column < p + ItemStep(line, p)) {
            at = p;
            break;
        }
    if (at == 1 && IsNumberedLine(line)) at = 1 + numeratorSize;
    bytestring changed = line;
    changed.insert(at - 1, 1, static_cast<char>(cc_caret));
    SetLine(row, std::move(changed));
    return {static_cast<std::int32_t>(at), static_cast<std::int32_t>(row)};
}

bool TEditorDocument::MoveCaretOffNumerator() {
    TTextPosition caret;
    if (!FindCaret(caret) || caret.column != 1) return false;
    const bytestring& line = lines_[caret.row];
    if (!IsNumberedLine(std::string_view(line).substr(1))) return false;
    bytestring changed = line.substr(1, numeratorSize);
    appendByte(changed, cc_caret);
    changed += line.substr(1 + numeratorSize);
    SetLine(caret.row, std::move(changed));
    return true;
}

// --- Selection ----------------------------------------------------------------------------

void TEditorDocument::SetSelection(TTextPosition anchorPosition, TTextPosition endPosition) {
    anchor = anchorPosition;
    selectionEnd = endPosition;
}

void TEditorDocument::SelectionRange(TTextPosition& start, TTextPosition& end) const {
    if (PositionBefore(selectionEnd, anchor)) {
        start = selectionEnd;
        end = anchor;
    } else {
        start = anchor;
        end = selectionEnd;
    }
}

// --- Numerators ---------------------------------------------------------------------------

bool TEditorDocument::NumeratorOfLine(std::size_t row, TNumeratorKind& kind, std::int32_t& value) const {
    return row < lines_.size() && ReadNumerator(lines_[row], kind, value);
}

bool TEditorDocument::IsLineNumbered(std::size_t row) const { return row < lines_.size() && IsNumberedLine(lines_[row]); }

std::int64_t TEditorDocument::NumberOfLine(std::size_t row) const {
    std::int64_t number = 0;
    for (std::size_t k = std::min(row + 1, lines_.size()); k-- > 0;) {
        TNumeratorKind kind;
        std::int32_t value;
        if (!ReadNumerator(lines_[k], kind, value)) continue;
        number += value;
        if (kind == nk_start) break;
    }
    return number;
}

TNumbering TEditorDocument::NumberLines(const std::function<int(const std::string&)>& textWidth) const {
    TNumbering result;
    result.numbers.resize(lines_.size());
    std::int64_t running = 0;
    for (std::size_t row = 0; row < lines_.size(); ++row) {
        TNumeratorKind kind;
        std::int32_t value;
        if (!ReadNumerator(lines_[row], kind, value)) continue;
        running = kind == nk_start ? value : running + value;
        result.numbers[row] = running;
        if (textWidth) result.columnWidth = std::max(result.columnWidth, textWidth(NumeratorText(running)));
    }
    return result;
}

}  // namespace qw
