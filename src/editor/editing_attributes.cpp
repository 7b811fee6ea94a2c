// The editing controller: colours, inverse, token sets, character sets, fonts and text styles,
// at the caret and on the selection.
#include <algorithm>

#include "document/items.h"
#include "editor/editing.h"

namespace qw {

namespace {

// Whether a parameter of a one-parameter code changes the state in force (INK 8, BRIGHT 8 and
// token modes above 4 leave it as it is).
bool setsState(std::uint8_t code, std::uint8_t value) {
    switch (code) {
        case cc_ink:
        case cc_paper: return value <= 7;
        case cc_flash:
        case cc_bright:
        case cc_inverse:
        case cc_over: return value <= 1;
        case cc_tokenmode: return value <= 4;
        default: return true;
    }
}

// The value of a one-parameter code in force in a state.
std::uint8_t valueInForce(std::uint8_t code, const TLineState& state) {
    switch (code) {
        case cc_ink: return state.attribute & 7;
        case cc_paper: return (state.attribute >> 3) & 7;
        case cc_flash: return (state.attribute >> 7) & 1;
        case cc_bright: return (state.attribute >> 6) & 1;
        case cc_inverse: return state.inverse ? 1 : 0;
        case cc_over: return state.over ? 1 : 0;
        case cc_tokenmode: return state.tokenMode;
        case cc_charset: return state.charset;
        default: return 0;
    }
}

std::uint8_t applyStyle(std::uint8_t style, std::uint8_t mask, std::uint8_t values) {
    return static_cast<std::uint8_t>(((mask & values) | (~mask & style)) & st_all);
}

}  // namespace

// How an operation on the selection treats the items of its kind. The walk goes through every
// item of the selected lines: items of the kind before the selection (on its first line) and
// inside it are tracked, so that the value in force at the selection end is known; the rule
// decides what stands at the selection start, what becomes of the items inside and what
// stands at the end.
class TSelectionWalk {
public:
    virtual ~TSelectionWalk() = default;
    // The value in force at the start of the selection's first line.
    virtual void Begin(const TLineState& state) = 0;
    // A complete item of the kind this walk handles.
    virtual bool Matches(std::string_view item) const = 0;
    // The value in force after an item of the kind.
    virtual void Track(std::string_view item) = 0;
    // The item put at the selection start; `existing` is the item of the kind that stood
    // there (already tracked), or null.
    virtual bytestring StartItem(const std::string_view* existing) = 0;
    // What becomes of an item of the kind inside the selection (already tracked); nothing
    // deletes it.
    virtual std::optional<bytestring> InsideItem(std::string_view item) = 0;
    // The item put at the selection end; `existing` as for the start. `inside` tells whether
    // it belongs to the selection (an item left as it was stays outside).
    virtual bytestring EndItem(const std::string_view* existing, bool& inside) = 0;
};

namespace {

// One-parameter codes (16 to 20, 22): the new value at the start, the codes inside deleted,
// the value in force before the end restored at the end.
class TCodeWalk : public TSelectionWalk {
public:
    TCodeWalk(std::uint8_t code, std::uint8_t value) : code_(code), value_(value) {}
    void Begin(const TLineState& state) override { remembered_ = valueInForce(code_, state); }
    bool Matches(std::string_view item) const override { return item.size() == 2 && byteAt(item, 0) == code_; }
    void Track(std::string_view item) override {
        if (setsState(code_, byteAt(item, 1))) remembered_ = byteAt(item, 1);
    }
    bytestring StartItem(const std::string_view*) override { return bytesOf({code_, value_}); }
    std::optional<bytestring> InsideItem(std::string_view) override { return std::nullopt; }
    bytestring EndItem(const std::string_view* existing, bool& inside) override {
        // A code of the kind at the end already sets what follows; one that leaves the value
        // (INK 8) takes the value to restore.
        if (existing != nullptr && setsState(code_, byteAt(*existing, 1))) {
            inside = false;
            return bytestring(*existing);
        }
        inside = true;
        return bytesOf({code_, remembered_});
    }

private:
    std::uint8_t code_;
    std::uint8_t value_;
    std::uint8_t remembered_ = 0;
};

// Style codes (27) with a mask: the style bits set at the start, cleared from the codes inside,
// the style in force before the end restored at the end.
class TStyleWalk : public TSelectionWalk {
public:
    TStyleWalk(std::uint8_t mask, std::uint8_t value) : mask_(mask), value_(value & mask) {}
    void Begin(const TLineState& state) override { remembered_ = state.style; }
    bool Matches(std::string_view item) const override { return item.size() == 3 && byteAt(item, 0) == cc_style; }
    void Track(std::string_view item) override { remembered_ = applyStyle(remembered_, byteAt(item, 1), byteAt(item, 2)); }
    bytestring StartItem(const std::string_view* existing) override {
        if (existing == nullptr) return bytesOf({cc_style, mask_, value_});
        const std::uint8_t mask = byteAt(*existing, 1) | mask_;
        const std::uint8_t values = static_cast<std::uint8_t>((byteAt(*existing, 2) & ~mask_) | value_);
        return bytesOf({cc_style, mask, values});
    }
    std::optional<bytestring> InsideItem(std::string_view item) override {
        const std::uint8_t mask = byteAt(item, 1);
        if (mask_ == st_all || mask == mask_) return std::nullopt;
        if ((mask & mask_) == 0) return bytestring(item);
        const auto stripped = static_cast<std::uint8_t>(mask & ~mask_);
        if (stripped == 0) return std::nullopt;
        return bytesOf({cc_style, stripped, static_cast<std::uint8_t>(byteAt(item, 2) & ~mask_)});
    }
    bytestring EndItem(const std::string_view* existing, bool& inside) override {
        inside = true;
        if (existing == nullptr) return bytesOf({cc_style, mask_, static_cast<std::uint8_t>(remembered_ & mask_)});
        // Bits the code at the end sets itself stay as they are; the others are restored.
        const std::uint8_t mask = byteAt(*existing, 1);
        const auto added = static_cast<std::uint8_t>(mask_ & ~mask);
        const auto values = static_cast<std::uint8_t>((byteAt(*existing, 2) & ~added) | (remembered_ & added));
        return bytesOf({cc_style, static_cast<std::uint8_t>(mask | added), values});
    }

private:
    std::uint8_t mask_;
    std::uint8_t value_;
    std::uint8_t remembered_ = 0;
};

}  // namespace

bool TEditor::walkSelection(TSelectionWalk& walk, int undoKind) {
    TTextPosition position;
    TEditorDocument& document = Document();
    if (!caret(position) || document.SelectionEmpty()) return false;
    TTextPosition start;
    TTextPosition end;
    document.SelectionRange(start, end);
    const bool anchorFirst = !PositionBefore(document.selectionEnd, document.anchor);

    context_.RecordChange(undoKind);
    document.RemoveCaret(position);
    const auto lastRow = static_cast<std::int32_t>(document.LineCount() - 1);
    start.row = std::clamp(start.row, 0, lastRow);
    end.row = std::clamp(end.row, 0, lastRow);
    start.column = std::max(start.column, 1);
    end.column = std::max(end.column, 1);

    walk.Begin(startStateOf(static_cast<std::size_t>(start.row)));
    TTextPosition newStart = start;
    TTextPosition newEnd = end;
    bool startDone = false;
    bool endDone = false;
    for (std::int32_t row = start.row; row <= end.row; ++row) {
        const bytestring line = document.Line(static_cast<std::size_t>(row));
        bytestring out;
        std::size_t p = 1;
        const auto here = [&] { return TTextPosition{static_cast<std::int32_t>(out.size() + 1), row}; };
        while (true) {
            const bool atLineEnd = p > line.size();
            const std::size_t step = atLineEnd ? 0 : ItemStep(line, p);
            const std::string_view item = atLineEnd ? std::string_view{} : std::string_view(line).substr(p - 1, step);
            const bool ofKind = !atLineEnd && ItemComplete(line, p) && walk.Matches(item);
            if (row == start.row && !startDone && (atLineEnd || p >= static_cast<std::size_t>(start.column))) {
                startDone = true;
                newStart = here();
                if (ofKind) {
                    walk.Track(item);
                    out += walk.StartItem(&item);
                    p += step;
                } else {
                    out += walk.StartItem(nullptr);
                }
                continue;
            }
            if (row == end.row && startDone && !endDone && (atLineEnd || p >= static_cast<std::size_t>(end.column))) {
                endDone = true;
                bool inside = true;
                const TTextPosition before = here();
                out += walk.EndItem(ofKind ? &item : nullptr, inside);
                newEnd = inside ? here() : before;
                if (ofKind) p += step;
                continue;
            }
            if (atLineEnd) break;
            if (ofKind) {
                walk.Track(item);
                if (!startDone)
                    out += item;
                else if (const std::optional<bytestring> kept = walk.InsideItem(item))
                    out += *kept;
            } else {
                out += item;
            }
            p += step;
        }
        document.SetLine(static_cast<std::size_t>(row), std::move(out));
    }
    document.MarkFrom(static_cast<std::size_t>(start.row));
    // The selection keeps its direction; the caret goes back to its moving end.
    if (anchorFirst)
        document.SetSelection(newStart, newEnd);
    else
        document.SetSelection(newEnd, newStart);
    document.PutCaret(document.selectionEnd);
    document.SetModified(true);
    return true;
}

bool TEditor::changeCodeAtCaret(std::uint8_t code, std::uint8_t value, int undoKind, bool mayInsert) {
    TTextPosition position;
    if (!caret(position)) return false;
    TEditorDocument& document = Document();
    const auto row = static_cast<std::size_t>(position.row);
    bytestring line = document.Line(row);
    const std::size_t before = PreviousItemPosition(line, static_cast<std::size_t>(position.column));
    if (before != 0 && byteAt(line, before - 1) == code && ItemLength(line, before) == 2 && ItemComplete(line, before)) {
        if (byteAt(line, before) == value) return false;
        context_.RecordChange(undoKind);
        line[before] = static_cast<char>(value);
        document.SetLine(row, std::move(line), true);
        document.SetModified(true);
        return true;
    }
    if (!mayInsert) return false;
    // The code goes in at the caret; a selection is kept as text.
    document.CollapseSelection(position);
    return InsertStringAtCaret(context_, bytesOf({code, value}), undoKind);
}

bool TEditor::setAttribute(std::uint8_t code, std::optional<int> value) {
    TTextPosition position;
    if (!caret(position)) return false;
    const int limit = code == cc_ink || code == cc_paper ? 7 : 1;
    if (value && (*value < 0 || *value > limit)) value.reset();  // 8: transparent
    if (!Document().SelectionEmpty() && value)
        return applyCodeSelection(code, static_cast<std::uint8_t>(*value), undokind::changingColour);
    TLineState state;
    stateAt(position, state);
    if (value && valueInForce(code, state) == *value) return false;
    return changeCodeAtCaret(code, value ? static_cast<std::uint8_t>(*value) : 8, undokind::changingColour,
                             value.has_value());
}

bool TEditor::applyCodeSelection(std::uint8_t code, std::uint8_t value, int undoKind) {
    TCodeWalk walk(code, value);
    return walkSelection(walk, undoKind);
}

bool TEditor::SetInk(std::optional<int> value) { return setAttribute(cc_ink, value); }
bool TEditor::SetPaper(std::optional<int> value) { return setAttribute(cc_paper, value); }
bool TEditor::SetBright(std::optional<int> value) { return setAttribute(cc_bright, value); }
bool TEditor::SetFlash(std::optional<int> value) { return setAttribute(cc_flash, value); }
bool TEditor::SetInverse(bool on) { return setAttribute(cc_inverse, on ? 1 : 0); }

bool TEditor::SetColours(std::optional<int> ink, std::optional<int> paper) {
    TTextPosition position;
    TLineState state;
    if (!caret(position) || !stateAt(position, state)) return false;
    if (ink && (*ink < 0 || *ink > 7)) ink.reset();
    // The ink matches when applying it would change nothing: the same colour, or transparent
    // with no ink code before the caret that would take it.
    bool inkMatches;
    if (ink) {
        inkMatches = valueInForce(cc_ink, state) == *ink;
    } else {
        const bytestring& line = Document().Line(static_cast<std::size_t>(position.row));
        const std::size_t before = ItemBeforeCaret();
        inkMatches = !(before != 0 && byteAt(line, before - 1) == cc_ink && ItemComplete(line, before) &&
                       byteAt(line, before) != 8);
    }
    return inkMatches ? SetPaper(paper) : SetInk(ink);
}

bool TEditor::ToggleTokenSet(int tokenSet) {
    if (tokenSet < 1 || tokenSet > 4) return false;
    TEditorDocument& document = Document();
    if (document.Mode() != em_text) {
        if (document.TokenSet() == tokenSet) return false;
        document.SetTokenSet(static_cast<std::uint8_t>(tokenSet));
        return true;
    }
    TTextPosition position;
    TLineState state;
    if (!caret(position) || !stateAt(position, state)) return false;
    const auto value = static_cast<std::uint8_t>(state.tokenMode == tokenSet ? 0 : tokenSet);
    if (!document.SelectionEmpty()) return applyCodeSelection(cc_tokenmode, value, undokind::changingTokenType);
    return changeCodeAtCaret(cc_tokenmode, value, undokind::changingTokenType, true);
}

bool TEditor::SetCharacterSet(int number) {
    if (number < 0 || number > 255) return false;
    TTextPosition position;
    TLineState state;
    if (!caret(position) || !stateAt(position, state)) return false;
    if (state.charset == number) return false;
    return changeCodeAtCaret(cc_charset, static_cast<std::uint8_t>(number), undokind::changingCharset, true);
}

bool TEditor::ChangeFont(std::string_view name, int size) {
    TEditorDocument& document = Document();
    TTextPosition position;
    if (document.Mode() != em_text || !caret(position)) return false;
    name = name.substr(0, 255);
    bytestring item = bytesOf({cc_font, static_cast<unsigned>(std::clamp(size, 0, 255)), static_cast<unsigned>(name.size())});
    item.append(name);

    const auto row = static_cast<std::size_t>(position.row);
    bytestring line = document.Line(row);
    const std::size_t before = PreviousItemPosition(line, static_cast<std::size_t>(position.column));
    if (before != 0 && byteAt(line, before - 1) == cc_font && ItemComplete(line, before)) {
        const std::size_t length = ItemStep(line, before);
        if (line.compare(before - 1, length, item) == 0) return false;
        context_.RecordChange(undokind::changingFont);
        line.replace(before - 1, length, item);
        document.SetLine(row, std::move(line), true);
        document.SetModified(true);
        return true;
    }
    document.CollapseSelection(position);
    return InsertStringAtCaret(context_, item, undokind::changingFont);
}

bool TEditor::ApplyStyle(std::uint8_t bit, bool checked) {
    TEditorDocument& document = Document();
    const bool normal = bit == st_all;
    if (!normal && (bit == 0 || (bit & (bit - 1)) != 0 || bit > st_small)) return false;
    if (document.Mode() != em_text) {
        // Basic and Vars mode: Small switches the base style of the document.
        if (bit != st_small || document.BasicSmall() == checked) return false;
        document.SetBasicSmall(checked);
        return true;
    }
    TTextPosition position;
    TLineState state;
    if (!caret(position) || !stateAt(position, state)) return false;
    if (!document.SelectionEmpty()) {
        if (normal && !checked) return false;
        TStyleWalk walk(bit, normal ? 0 : (checked ? bit : 0));
        return walkSelection(walk, undokind::changingTextStyle);
    }

    if (normal ? (!checked || state.style == 0) : (((state.style & bit) != 0) == checked)) return false;
    const auto row = static_cast<std::size_t>(position.row);
    bytestring line = document.Line(row);
    const std::size_t before = PreviousItemPosition(line, static_cast<std::size_t>(position.column));
    if (before != 0 && byteAt(line, before - 1) == cc_style && ItemComplete(line, before)) {
        // The style code before the caret takes the change: its mask gains (or loses) the bit
        // and its values become the caret style with the bit flipped.
        std::uint8_t mask = st_all;
        std::uint8_t values = 0;
        if (!normal) {
            mask = static_cast<std::uint8_t>(byteAt(line, before) ^ bit);
            values = static_cast<std::uint8_t>((bit ^ state.style) & mask);
        }
        context_.RecordChange(undokind::changingTextStyle);
        if (mask == 0) {
            line.erase(before - 1, 3);
        } else {
            line[before] = static_cast<char>(mask);
            line[before + 1] = static_cast<char>(values);
        }
        document.SetLine(row, std::move(line), true);
        document.MoveCaretOffNumerator();
        TTextPosition moved;
        caret(moved);
        document.CollapseSelection(moved);
        document.SetModified(true);
        return true;
    }
    const std::uint8_t value = normal || (state.style & bit) != 0 ? 0 : bit;
    return InsertStringAtCaret(context_, bytesOf({cc_style, bit, value}), undokind::changingTextStyle);
}

}  // namespace qw
