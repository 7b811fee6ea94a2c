// Inserting text into the editor document: the central insertion routine with its filters and
// caret placements, and deleting the selection.
//
// These are document operations without a window: an undo list plugs in through the editing
// context's recordChange hook, which is called with the change kind before the document
// changes; the layout pass is left to the window (changed lines are marked as the document's
// rules say).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "document/changekinds.h"
#include "document/document.h"

namespace qw {

// What an insertion lets through.
enum TInsertFilter : int {
    if_plain = 0,        // tab, characters 32..255 and line breaks; every other byte is dropped
    if_full = 1,         // every editor item except the caret marker and the reserved codes
    if_olddocument = 2,  // the line encoding of the old DOS document format, with font numbers
    if_oldlibrary = 3,   // the same encoding without fonts (old DOS library format)
};

// Where the caret and the selection go after an insertion.
enum TInsertPlacement : int {
    ip_select = 0,  // the inserted text is selected, the caret stands after it
    ip_start = 1,   // the caret goes to the start of the document
    ip_after = 2,   // the caret stands after the text, the selection is collapsed
};

// The three character sets built into the old DOS version, in the order of their font numbers
// 0 to 2.
inline constexpr std::string_view oldDocumentFontNames[3] = {"*SYSTEM DOS", "*RUSSIAN", "*WINDOWS"};

// The document and the editor-wide things an editing operation needs.
struct TEditingContext {
    explicit TEditingContext(TEditorDocument& editedDocument) : document(editedDocument) {}

    TEditorDocument& document;
    // Called with the change kind before every change (the undo list's record change).
    std::function<void(int changeKind)> recordChange;
    // Called after embedded objects were inserted: turns them into their preview form.
    std::function<void()> convertObjectsToPreview;
    // The option "Replace tokens at editing".
    bool replaceTokensAtEditing = true;

    void RecordChange(int changeKind) const {
        if (recordChange) recordChange(changeKind);
    }
};

// Reads a text item by item through a filter and splits it at byte 13 into lines. Items whose
// declared length runs past the end of the text are dropped. For the old document filter
// `fontNames` is the "|"-separated list of the file's font names (font number 32 is the first).
// The result holds at least one line.
std::vector<bytestring> FilterInsertText(std::string_view text, TInsertFilter filter, std::string_view fontNames = {});

// The central insertion: records `undoKind`, inserts the filtered text at the caret (a text of
// several lines cuts the caret line: its head takes the first line, the last line takes its
// tail with the caret), places caret and selection, converts embedded objects to their preview
// form when any was inserted and sets the modified flag. Any selection must have been deleted
// by the caller where that is wanted. False (nothing changed) while the caret marker is absent.
bool InsertTextAtCaret(TEditingContext& context, std::string_view text, TInsertFilter filter,
                       TInsertPlacement placement, int undoKind, std::string_view fontNames = {});

// Deletes the selected bytes: on one line the range, over several lines the head of the first
// and the tail of the last line are joined. The caret goes to the selection start, the
// selection collapses there, every line is marked and the modified flag set. False (nothing
// recorded) when the selection is empty or the caret marker is absent.
bool DeleteSelection(TEditingContext& context, int undoKind = undokind::deletingSelection);

}  // namespace qw
