// Editing the bytes of a block as a hex editor does: a caret in the hex pane (on one nibble of
// a byte) or in the character pane, a selection, typing over or in between the bytes, deleting,
// going to an offset, finding bytes or text, and undo. The byte editor dialog shows it through
// the view of byteview.h; the bytes go back into the block when the dialog is accepted.
//
// Offsets run from 0 to Size(): the caret may stand after the last byte, where typing appends.
// Every change is one step of the editor's own undo (consecutive nibbles of one byte too).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"

namespace qw {

enum TBytePane : std::uint8_t { bp_hex, bp_text };

inline constexpr int kBytesPerRow = 16;

class TByteEditor {
public:
    explicit TByteEditor(bytestring bytes = {});

    // Starts over with new bytes: caret at 0, no selection, no undo, not modified.
    void Reset(bytestring bytes);
    const bytestring& Bytes() const { return bytes_; }
    std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }
    // Whether the bytes differ from those Reset gave.
    bool Modified() const { return bytes_ != original_; }

    // ---- Caret and selection ----
    std::int64_t Caret() const { return caret_; }
    int Nibble() const { return nibble_; }  // hex pane: 0 the high, 1 the low digit
    TBytePane Pane() const { return pane_; }
    void SetPane(TBytePane pane);
    bool InsertMode() const { return insert_; }
    void SetInsertMode(bool insert) { insert_ = insert; }
    // The selection [start, end); empty when start == end.
    bool HasSelection() const { return anchor_ != caret_; }
    std::int64_t SelectionStart() const { return std::min(anchor_, caret_); }
    std::int64_t SelectionEnd() const { return std::max(anchor_, caret_); }
    bool Selected(std::int64_t offset) const { return offset >= SelectionStart() && offset < SelectionEnd(); }

    // Moves the caret to an offset (clamped to 0..Size()), onto the given nibble; with `extend`
    // the selection stretches from where it started.
    void MoveTo(std::int64_t offset, bool extend = false, int nibble = 0);
    // Left and right step by a nibble in the hex pane and by a byte in the character pane;
    // other moves step by whole bytes (up and down by a row).
    void StepLeft(bool extend);
    void StepRight(bool extend);
    void MoveBy(std::int64_t bytes, bool extend);
    void Select(std::int64_t start, std::int64_t end);
    void SelectAll();

    // ---- Changes ----
    // A hex digit sets the nibble at the caret (a new byte in insert mode or at the end) and
    // moves on; false for anything but 0-9, a-f, A-F.
    bool TypeHexDigit(char digit);
    // A byte typed in the character pane: over the byte at the caret, or in between in insert
    // mode or at the end.
    void TypeByte(std::uint8_t code);
    // Replaces the selection (or puts at the caret) the bytes; the caret goes after them.
    void InsertBytes(std::string_view bytes);
    // Puts bytes over those from the caret on (the data grows past its end when needed).
    void OverwriteBytes(std::string_view bytes);
    // Delete: the selection, else the byte at the caret. Backspace: the selection, else the
    // byte before the caret. False when there was nothing to delete.
    bool DeleteForward();
    bool DeleteBackward();

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    bool Undo();
    bool Redo();

    // ---- Finding ----
    // The next occurrence of the pattern after the selection's start (forward, wrapping around
    // to the start) or before it (backward, wrapping around to the end), selected with the
    // caret at its end; -1, changing nothing, when there is none.
    std::int64_t Find(std::string_view pattern, bool forward);

private:
    struct TStep {
        std::int64_t offset = 0;
        bytestring removed;
        bytestring inserted;
        std::int64_t caretBefore = 0;
        int nibbleBefore = 0;
        std::int64_t caretAfter = 0;
        int nibbleAfter = 0;
    };
    // Replaces `count` bytes at offset by `bytes` as one undo step; the caret goes to caretAfter.
    void Change(std::int64_t offset, std::int64_t count, std::string_view bytes, std::int64_t caretAfter,
                int nibbleAfter);
    void Apply(const TStep& step, bool forward);

    bytestring bytes_;
    bytestring original_;
    std::int64_t caret_ = 0;
    std::int64_t anchor_ = 0;
    int nibble_ = 0;
    TBytePane pane_ = bp_hex;
    bool insert_ = false;
    std::vector<TStep> steps_;
    std::size_t done_ = 0;
};

// Bytes are written and read as hexadecimal with HexBytes and ParseHexBytes (common/format.h).

// An offset as the user types it: decimal ("4660"), or hexadecimal with "0x", "#" or "$" in
// front or "h" behind ("0x1234", "1234h"). False for anything else or a negative value.
bool ParseOffset(std::string_view text, std::int64_t& offset);

// Text as Spectrum character codes: each character the standard character set shows (the
// pound sign 96, the copyright sign 127, the up arrow 94, the block graphics), and the other
// ASCII characters as themselves. False for a character the Spectrum does not have.
bool SpectrumTextBytes(std::u32string_view text, bytestring& bytes);

}  // namespace qw
