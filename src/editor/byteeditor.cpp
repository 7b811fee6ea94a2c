#include "editor/byteeditor.h"

#include "document/charsets.h"
#include "editor/builtin_charsets.h"

namespace qw {
namespace {

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

}  // namespace

TByteEditor::TByteEditor(bytestring bytes) { Reset(std::move(bytes)); }

void TByteEditor::Reset(bytestring bytes) {
    bytes_ = std::move(bytes);
    original_ = bytes_;
    caret_ = anchor_ = 0;
    nibble_ = 0;
    steps_.clear();
    done_ = 0;
}

void TByteEditor::SetPane(TBytePane pane) {
    pane_ = pane;
    nibble_ = 0;
}

void TByteEditor::MoveTo(std::int64_t offset, bool extend, int nibble) {
    caret_ = std::clamp<std::int64_t>(offset, 0, Size());
    nibble_ = pane_ == bp_hex && caret_ < Size() && !extend ? (nibble & 1) : 0;
    if (!extend) anchor_ = caret_;
}

void TByteEditor::StepLeft(bool extend) {
    if (pane_ == bp_hex && !extend) {
        if (nibble_ == 1) {
            nibble_ = 0;
            anchor_ = caret_;
        } else if (caret_ > 0) {
            MoveTo(caret_ - 1, false, 1);
        }
        return;
    }
    MoveBy(-1, extend);
}

void TByteEditor::StepRight(bool extend) {
    if (pane_ == bp_hex && !extend && nibble_ == 0 && caret_ < Size()) {
        nibble_ = 1;
        anchor_ = caret_;
        return;
    }
    MoveBy(1, extend);
}

void TByteEditor::MoveBy(std::int64_t bytes, bool extend) { MoveTo(caret_ + bytes, extend); }

void TByteEditor::Select(std::int64_t start, std::int64_t end) {
    anchor_ = std::clamp<std::int64_t>(start, 0, Size());
    caret_ = std::clamp<std::int64_t>(end, 0, Size());
    nibble_ = 0;
}

void TByteEditor::SelectAll() { Select(0, Size()); }

void TByteEditor::Change(std::int64_t offset, std::int64_t count, std::string_view bytes, std::int64_t caretAfter,
                         int nibbleAfter) {
    TStep step;
    step.offset = offset;
    step.removed = bytes_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    step.inserted = bytestring(bytes);
    step.caretBefore = caret_;
    step.nibbleBefore = nibble_;
    step.caretAfter = caretAfter;
    step.nibbleAfter = nibbleAfter;
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    Apply(steps_.back(), true);
    ++done_;
}

void TByteEditor::Apply(const TStep& step, bool forward) {
    const std::size_t offset = static_cast<std::size_t>(step.offset);
    if (forward) {
        bytes_.replace(offset, step.removed.size(), step.inserted);
        caret_ = step.caretAfter;
        nibble_ = step.nibbleAfter;
    } else {
        bytes_.replace(offset, step.inserted.size(), step.removed);
        caret_ = step.caretBefore;
        nibble_ = step.nibbleBefore;
    }
    caret_ = std::clamp<std::int64_t>(caret_, 0, Size());
    anchor_ = caret_;
}

bool TByteEditor::TypeHexDigit(char digit) {
    const int value = HexValue(digit);
    if (value < 0) return false;
    if (HasSelection()) {
        if (insert_)
            DeleteForward();
        else
            MoveTo(SelectionStart());
    }
    if (caret_ == Size() || (insert_ && nibble_ == 0)) {
        // A new byte, its high digit typed.
        const char byte = static_cast<char>(value << 4);
        Change(caret_, 0, std::string_view(&byte, 1), caret_, 1);
        return true;
    }
    const auto old = static_cast<unsigned char>(bytes_[static_cast<std::size_t>(caret_)]);
    const unsigned updated = nibble_ == 0 ? (old & 0x0Fu) | (static_cast<unsigned>(value) << 4)
                                          : (old & 0xF0u) | static_cast<unsigned>(value);
    const char byte = static_cast<char>(updated);
    if (nibble_ == 0)
        Change(caret_, 1, std::string_view(&byte, 1), caret_, 1);
    else
        Change(caret_, 1, std::string_view(&byte, 1), caret_ + 1, 0);
    return true;
}

void TByteEditor::TypeByte(std::uint8_t code) {
    const char byte = static_cast<char>(code);
    if (HasSelection()) {
        if (insert_)
            DeleteForward();
        else
            MoveTo(SelectionStart());
    }
    const bool between = insert_ || caret_ == Size();
    Change(caret_, between ? 0 : 1, std::string_view(&byte, 1), caret_ + 1, 0);
}

void TByteEditor::InsertBytes(std::string_view bytes) {
    const std::int64_t start = SelectionStart();
    const std::int64_t count = SelectionEnd() - start;
    if (count == 0 && bytes.empty()) return;
    Change(start, count, bytes, start + static_cast<std::int64_t>(bytes.size()), 0);
}

void TByteEditor::OverwriteBytes(std::string_view bytes) {
    if (bytes.empty()) return;
    const std::int64_t start = HasSelection() ? SelectionStart() : caret_;
    const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(bytes.size()), Size() - start);
    Change(start, count, bytes, start + static_cast<std::int64_t>(bytes.size()), 0);
}

bool TByteEditor::DeleteForward() {
    if (HasSelection()) {
        const std::int64_t start = SelectionStart();
        Change(start, SelectionEnd() - start, {}, start, 0);
        return true;
    }
    if (caret_ >= Size()) return false;
    Change(caret_, 1, {}, caret_, 0);
    return true;
}

bool TByteEditor::DeleteBackward() {
    if (HasSelection()) return DeleteForward();
    if (caret_ <= 0) return false;
    Change(caret_ - 1, 1, {}, caret_ - 1, 0);
    return true;
}

bool TByteEditor::Undo() {
    if (!CanUndo()) return false;
    --done_;
    Apply(steps_[done_], false);
    return true;
}

bool TByteEditor::Redo() {
    if (!CanRedo()) return false;
    Apply(steps_[done_], true);
    ++done_;
    return true;
}

std::int64_t TByteEditor::Find(std::string_view pattern, bool forward) {
    if (pattern.empty() || pattern.size() > bytes_.size()) return -1;
    const std::string_view bytes = bytes_;
    std::size_t found = std::string_view::npos;
    if (forward) {
        const std::int64_t from = HasSelection() ? SelectionStart() + 1 : caret_;
        found = bytes.find(pattern, static_cast<std::size_t>(from));
        if (found == std::string_view::npos) found = bytes.find(pattern);
    } else {
        const std::int64_t before = (HasSelection() ? SelectionStart() : caret_) - 1;
        if (before >= 0) found = bytes.rfind(pattern, static_cast<std::size_t>(before));
        if (found == std::string_view::npos) found = bytes.rfind(pattern);
    }
    if (found == std::string_view::npos) return -1;
    const auto start = static_cast<std::int64_t>(found);
    Select(start, start + static_cast<std::int64_t>(pattern.size()));
    return start;
}

bool ParseOffset(std::string_view text, std::int64_t& offset) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && (text.front() == '#' || text.front() == '$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
        base = 16;
        text.remove_suffix(1);
    }
    if (text.empty() || text.size() > 15) return false;
    offset = 0;
    for (char c : text) {
        const int digit = HexValue(c);
        if (digit < 0 || digit >= base) return false;
        offset = offset * base + digit;
    }
    return true;
}

bool SpectrumTextBytes(std::u32string_view text, bytestring& bytes) {
    bytes.clear();
    const TCharsetCharacters& shown = CharsetCharacters(standardCharsetName);
    for (char32_t c : text) {
        int code = -1;
        for (int k = 32; k < 256 && code < 0; ++k)
            if (shown[static_cast<std::size_t>(k)] == c) code = k;
        if (code < 0 && c >= 32 && c < 127) code = static_cast<int>(c);
        if (code < 0) return false;
        bytes.push_back(static_cast<char>(code));
    }
    return true;
}

}  // namespace qw
