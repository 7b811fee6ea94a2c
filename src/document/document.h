// The editor document: the lines of attributed text (or of a listed BASIC program or
// variables area) with their line state records, the caret, the selection, the editor mode,
// the modified flag, the font list and the Spectrum character-set table.
//
// Lines are byte strings of items (items.h); rows count from 0, columns (byte positions) from
// 1. The document is never empty: a new or cleared document is one line holding only the
// caret marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "document/charsets.h"
#include "document/items.h"
#include "document/linestate.h"

namespace qw {

// A position in the document: 1-based byte column and 0-based row.
struct TTextPosition {
    std::int32_t column = 1;
    std::int32_t row = 0;
    friend bool operator==(const TTextPosition&, const TTextPosition&) = default;
};

// Orders by row, then column.
bool PositionBefore(const TTextPosition& a, const TTextPosition& b);

// Settings the document's layout depends on (their persistence belongs to the settings code).
struct TDocumentSettings {
    std::string textFontName = "Arial";
    int textFontHeight = 16;
    std::string basicFontName = "Courier New";
    int basicFontHeight = 16;
    bool sinclairFont = false;  // Basic and Vars mode use "*QUILLWORK.CHR" as base font
    int zoom = 1;               // 1..8
    bool forceLetterMode = false;
};

// Result of numbering all lines.
struct TNumbering {
    int columnWidth = 0;                        // widest "%d " of the numbered lines, 0 when none
    std::vector<std::optional<std::int64_t>> numbers;  // per line; empty for unnumbered lines
};

class TEditorDocument {
public:
    TEditorDocument();

    TDocumentSettings settings;

    // Called by SetMode after the mode changed (the window shows or hides its Basic commands).
    std::function<void(TEditorMode)> onModeChanged;

    // --- Lines ----------------------------------------------------------------------------
    std::size_t LineCount() const { return lines_.size(); }
    const bytestring& Line(std::size_t row) const { return lines_.at(row); }
    const std::vector<bytestring>& Lines() const { return lines_; }

    // Replaces a line. Its record and the one before it are marked for re-measuring; with
    // `stateChanged` (an item with a state-changing code was inserted or removed) every record
    // from the line on is marked.
    void SetLine(std::size_t row, bytestring bytes, bool stateChanged = false);
    void AppendLine(bytestring bytes, bool stateChanged = false);
    // Inserts before `row` (row == LineCount() appends).
    void InsertLine(std::size_t row, bytestring bytes, bool stateChanged = false);
    // Inserts lines before `row` in one step (a long text in one move, not one per line).
    void InsertLines(std::size_t row, std::vector<bytestring> lines, bool stateChanged = false);
    // Deletes a line; deleting the only line leaves one empty line.
    void DeleteLine(std::size_t row, bool stateChanged = false);

    // Replaces all lines (an empty list gives the cleared document) and marks every record.
    void SetLines(std::vector<bytestring> lines);

    // One line holding only the caret marker; selection (1, 0)-(1, 0); every record fresh.
    void Clear();

    // True when the document has one line that is empty or holds only the caret marker.
    bool IsEmpty() const;

    // Item length at a position of a line (0 outside the line).
    std::size_t ItemLength(std::size_t row, std::size_t position) const;

    // --- Line states ----------------------------------------------------------------------
    std::vector<TLineState>& States() { return states_; }
    const std::vector<TLineState>& States() const { return states_; }
    TLineState& State(std::size_t row) { return states_.at(row); }
    const TLineState& State(std::size_t row) const { return states_.at(row); }

    // Clears the layout-valid flag of the records from `row` on; from row 0 the font list is
    // also rebuilt from the mode's base font.
    void MarkFrom(std::size_t row);

    // The start state of line 0 for the mode and settings: base font height x zoom, font 0,
    // attribute 56, character set 1, style (Small in Basic and Vars mode when switched on),
    // token mode (0 in Text mode, the token set otherwise), statement start. Line 0's record
    // takes it (its measured size and own line number stay); the record is marked when this
    // changed its state.
    TLineState FirstLineStartState() const;
    void ResetFirstLineState();

    // A walk context for this document (mode, zoom, force letter mode, font list).
    TWalkContext WalkContext();

    // Works out every line's start state and BASIC line number without measuring (for the
    // tokenizer, the syntax check and the command-line tool). Records whose start state
    // changes lose their layout-valid flag; sizes are left alone.
    void UpdateLineStates();

    // The state in force at the start of a line, without touching the records: walks from the
    // first record whose layout is not valid (lines before it are unchanged since the last
    // layout pass, so its start state holds), or from line 0. With the layout kept current this
    // is one record read; font names met on the way are not added to the font list.
    TLineState StartStateOf(std::size_t row) const;

    // The BASIC line number of a line or, when it has none, of the nearest line above that
    // has one; -1 when none. Uses the records' line numbers (see UpdateLineStates).
    int ProgramLineNumber(std::size_t row) const;

    // --- Fonts ----------------------------------------------------------------------------
    // The mode's base font: Text mode the standard text font; Basic and Vars mode
    // "*QUILLWORK.CHR" with the Sinclair font on, else the standard BASIC font.
    std::string BaseFontName() const;
    int BaseFontHeight() const;  // unzoomed
    std::vector<std::string>& FontList() { return fontList_; }
    const std::vector<std::string>& FontList() const { return fontList_; }
    // The name of a font list entry; the base font for an index out of range.
    std::string FontName(std::int32_t index) const;

    TSpectrumCharsetTable& Charsets() { return charsets_; }
    const TSpectrumCharsetTable& Charsets() const { return charsets_; }

    // --- Mode -----------------------------------------------------------------------------
    TEditorMode Mode() const { return mode_; }
    // Sets the mode: in Basic and Vars mode Small is switched off and the 48k token set
    // selected, in Text mode the token set is cleared; every line is re-laid out from a reset
    // line 0 state; onModeChanged is called.
    void SetMode(TEditorMode mode);
    std::string ModeText() const { return EditorModeText(mode_); }

    // The token set of Basic and Vars mode (1..4, 0 none) and their base Small style.
    std::uint8_t TokenSet() const { return tokenSet_; }
    void SetTokenSet(std::uint8_t tokenSet);
    bool BasicSmall() const { return basicSmall_; }
    void SetBasicSmall(bool on);

    // --- Bytes after the listed program ---------------------------------------------------
    // The end of a program block that forms no whole line (a last line whose length runs past
    // the block, or a few bytes too short for a line header). The listing keeps them here and
    // the tokenizer writes them after the lines, so that such a block saves as it was. Clear()
    // empties them.
    const bytestring& UnlistedProgramBytes() const { return unlistedProgramBytes_; }
    void SetUnlistedProgramBytes(bytestring bytes) { unlistedProgramBytes_ = std::move(bytes); }

    // --- Modified flag --------------------------------------------------------------------
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    std::string ModifiedText() const { return modified_ ? "modified" : ""; }

    // --- Caret ----------------------------------------------------------------------------
    // Where the caret marker stands; false when it is absent.
    bool FindCaret(TTextPosition& position) const;
    // Deletes the caret marker and reports where it stood; false when it is absent.
    bool RemoveCaret(TTextPosition& position);
    // Inserts the marker at the start of the item that contains the column; past the line end
    // it is appended, past the last line it goes to the end of the last line. A caret that
    // would stand directly before a numerator at the start of a line goes behind it.
    TTextPosition PutCaret(TTextPosition position);
    // Moves a caret marker standing at column 1 before a line-start numerator behind it.
    bool MoveCaretOffNumerator();

    // --- Selection ------------------------------------------------------------------------
    // Columns count bytes with the caret marker left out.
    TTextPosition anchor;
    TTextPosition selectionEnd;
    void SetSelection(TTextPosition anchorPosition, TTextPosition endPosition);
    void CollapseSelection(TTextPosition position) { SetSelection(position, position); }
    bool SelectionEmpty() const { return anchor == selectionEnd; }
    // The ordered range: start before end (half-open).
    void SelectionRange(TTextPosition& start, TTextPosition& end) const;

    // --- Numerators -----------------------------------------------------------------------
    bool NumeratorOfLine(std::size_t row, TNumeratorKind& kind, std::int32_t& value) const;
    bool IsLineNumbered(std::size_t row) const;
    // The number shown for a line: the values of the numbered lines from this line upwards,
    // up to and including the first start-value line.
    std::int64_t NumberOfLine(std::size_t row) const;
    // Numbers every line in one pass; the column width is the widest "%d " text of a numbered
    // line as `textWidth` measures it.
    TNumbering NumberLines(const std::function<int(const std::string&)>& textWidth) const;

private:
    void markAround(std::size_t row, bool stateChanged);
    void markLine(std::size_t row);

    std::vector<bytestring> lines_;
    std::vector<TLineState> states_;
    std::vector<std::string> fontList_;
    TSpectrumCharsetTable charsets_;
    mutable std::size_t caretRowHint_ = 0;  // the row the caret marker was last found on
    bytestring unlistedProgramBytes_;
    TEditorMode mode_ = em_text;
    std::uint8_t tokenSet_ = 0;
    bool basicSmall_ = false;
    bool modified_ = false;
};

// The text a numerator shows: "%d ".
std::string NumeratorText(std::int64_t number);

}  // namespace qw
