// Undo and redo: a history of whole-document snapshots, each labelled with the kind of the
// group of changes that produced it.
//
// A snapshot stores only the lines between the leading and trailing lines it shares with the
// snapshot before it, so a snapshot of a large document in which one line changed holds one
// line. The oldest snapshot always holds all its lines. The number of snapshots is bounded by
// the range; dropping the oldest first makes the next one self-contained.
//
// TUndoRecorder applies the record-change rule the editor calls before every change and runs
// undo and redo on a TEditorDocument; the layout pass and the repaint are left to the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "document/changekinds.h"
#include "document/document.h"

namespace qw {


// The caption of a change kind ("Inserting text"); empty for a kind outside the table.
std::string_view UndoKindCaption(int kind);

// One snapshot: the document lines, the selection and the change kind.
class TUndoItem {
public:
    // The logical line count: shared prefix + own lines + shared suffix.
    std::size_t LineCount() const { return prefix_ + lines_.size() + suffix_; }
    // Logical line i, resolved through the earlier snapshots; an empty line when out of range.
    const bytestring& Line(std::size_t index) const;
    // All logical lines, each resolved once.
    std::vector<bytestring> Lines() const;

    // The lines stored in this snapshot (those between the shared prefix and suffix).
    const std::vector<bytestring>& OwnLines() const { return lines_; }
    std::size_t SharedPrefix() const { return prefix_; }
    std::size_t SharedSuffix() const { return suffix_; }
    const TUndoItem* Previous() const { return previous_; }

    int Kind() const { return kind_; }
    TTextPosition Anchor() const { return anchor_; }
    TTextPosition SelectionEnd() const { return selectionEnd_; }

private:
    friend class TUndoList;

    std::vector<bytestring> lines_;
    std::size_t prefix_ = 0;
    std::size_t suffix_ = 0;
    const TUndoItem* previous_ = nullptr;
    TTextPosition anchor_;
    TTextPosition selectionEnd_;
    int kind_ = 0;
};

// The history: snapshots oldest first, at most `Range()` of them (0 = unlimited).
class TUndoList {
public:
    static constexpr int defaultRange = 20;

    // An empty history. A range that SetRange would ignore leaves the default range.
    explicit TUndoList(int range = defaultRange);

    int Range() const { return range_; }
    // Sets the range and drops the oldest snapshots beyond it; 1 and negative values are
    // ignored.
    void SetRange(int range);

    int Count() const { return static_cast<int>(items_.size()); }
    // The snapshot that corresponds to the shown document after an undo or redo.
    int CurrentIndex() const { return current_; }
    // Clamped to the snapshots (0 when there is none).
    void SetCurrentIndex(int index);

    // Records a snapshot. After an undo (current index before the last snapshot) the
    // snapshots from the current index on are dropped first. A document equal to the previous
    // snapshot adds no snapshot. The current index becomes the last snapshot. True when a
    // snapshot was added.
    bool Push(const std::vector<bytestring>& lines, int kind, TTextPosition selectionEnd, TTextPosition anchor);

    // Replaces `lines` with the logical lines of a snapshot and gives its selection and kind.
    // An index out of range clears `lines`, leaves the rest alone and returns false.
    bool Load(int index, std::vector<bytestring>& lines, TTextPosition& selectionEnd, TTextPosition& anchor,
              int& kind) const;

    // The kind of a snapshot; undokind::ignore when the index is out of range.
    int KindOf(int index) const;

    // Drops the snapshots from `from` on. The current index becomes 0 when none is left, else
    // it is kept within the remaining snapshots.
    void Truncate(int from);

    // A snapshot (nullptr when the index is out of range).
    const TUndoItem* Item(int index) const;

private:
    void trim();
    void dropOldest();
    void dropFrom(std::size_t from);

    std::vector<std::unique_ptr<TUndoItem>> items_;
    int range_ = defaultRange;
    int current_ = 0;
    // The logical lines of the last snapshot while `tipValid_`: pushing compares against them
    // and they are updated in place, so a push does not resolve the chain.
    std::vector<bytestring> tipLines_;
    bool tipValid_ = false;
};

// The editor's record-change rule and its undo and redo commands on a document. The main
// window owns one; editing operations reach it through TEditingContext::recordChange:
//     context.recordChange = recorder.RecordChangeHook();
class TUndoRecorder {
public:
    explicit TUndoRecorder(TEditorDocument& document, int range = TUndoList::defaultRange);

    TUndoList& History() { return history_; }
    const TUndoList& History() const { return history_; }

    // The kind of the last recorded change group (0 at the start).
    int LastKind() const { return lastKind_; }
    // While suspended (replace-all without prompting) RecordChange does nothing.
    bool Suspended() const { return suspended_; }
    void SetSuspended(bool suspended) { suspended_ = suspended; }

    // Called before every change with its kind. A snapshot of the document as it stands is
    // taken when a change of another kind than the last starts, labelled with the last kind
    // (the new kind right after an undo or redo). Kind 0 clears the history; kind 18 records
    // nothing; kind 17 (undo, redo) closes the current group.
    void RecordChange(int kind);
    std::function<void(int)> RecordChangeHook();

    // Undo and redo load a snapshot into the document (lines, selection; every line marked
    // and the modified flag set) and return true when they did; the caller lays out and
    // repaints. Both are ignored while a paint is running.
    bool Undo(bool paintRunning = false);
    bool Redo(bool paintRunning = false);

    // Command states.
    bool UndoEnabled() const;
    bool RedoEnabled() const;
    // The captions of the step that undo and redo would take; empty when there is none.
    std::string_view UndoCaption() const;
    std::string_view RedoCaption() const;
    // Completes hints that begin with "$undo" or "$redo" to "Undo: " or "Redo: " and the
    // step's caption; nothing when the step has no caption. Other hints come back unchanged.
    std::optional<std::string> CompleteHint(std::string_view hint) const;

private:
    void push(int kind);
    void load(int index);

    TEditorDocument& document_;
    TUndoList history_;
    int lastKind_ = undokind::restart;
    bool suspended_ = false;
};

}  // namespace qw
