// Keyword replacement while editing ("replace tokens at editing"): keyword text typed into a
// line becomes its token, and a Basic line's number is aligned as the listing writes it.
//
// Typing runs it on the line being edited, caret moves run it on the line being left, and the
// tokenizer runs it over the whole document before converting. It takes no undo snapshot of its
// own: its callers have taken one for the edit it belongs to.
#pragma once

#include <cstddef>

#include "common/bytes.h"
#include "document/linestate.h"

namespace qw {

class TEditorDocument;

// Rewrites the BASIC line number at the start of a line right-aligned in four characters
// ("%4d"). The blanks in front of the number are replaced; any other leading bytes (control
// items, the caret marker) stay in front of it, in their order. Nothing happens when there is
// no line number or when the caret marker stands between its digits (the user is typing it).
// Returns whether the line changed.
bool AlignLineNumber(bytestring& line);

// What ReplaceTokensInLineText did.
struct TKeywordReplacement {
    bool changed = false;           // the line's bytes changed
    bool tokenModeChanged = false;  // the token mode at the line end differs from its start
};

// Keyword replacement of one line as typing does it. `start` is the state in force at the
// start of the line (its record). In Basic and Vars mode a line that is not a continuation
// line (leading "_") has its line number aligned first. Then every keyword typed as text
// becomes its token, in the token mode, in-string and after-REM state the line starts with;
// a token-mode item (code 22 with a value below 5) inside the line switches the mode for the
// rest of the line.
TKeywordReplacement ReplaceTokensInLineText(bytestring& line, TEditorMode mode, const TLineState& start);

// Runs the replacement on one document line from the state in force at its start
// (TEditorDocument::StartStateOf). A changed line is stored back (following lines are
// marked when the token mode at its end changed) and the modified flag is set.
// Returns whether the line changed.
bool ReplaceTokensAtEditing(TEditorDocument& document, std::size_t row);

// Runs the replacement over every line of the document, from the first line down, carrying
// the line states along so that each line starts from the state its replaced predecessors
// leave. Returns whether any line changed.
bool ReplaceTokensInDocument(TEditorDocument& document);

}  // namespace qw
