// Typing into the editor document: a short string inserted at the caret, with keyword
// replacement on the line as the user types it.
#pragma once

#include <string_view>

#include "document/insert.h"

namespace qw {

// Typing and most commands: deletes a non-empty selection (change kind 3), records `undoKind`,
// inserts the bytes at the caret unfiltered, marks the following lines when the first byte is
// a state-changing code, runs keyword replacement on the line (with "Replace tokens at
// editing", unless the string is a single ASCII letter), collapses the selection to the caret,
// moves the caret off a numerator and sets the modified flag. False while the caret marker is
// absent or the bytes are empty.
bool InsertStringAtCaret(TEditingContext& context, std::string_view bytes, int undoKind);

}  // namespace qw
