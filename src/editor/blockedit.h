// A program or variables block in the editor: listing it into the document, and the bytes the
// document gives back when the block is saved. The editor window and `qw verify` share these.
#pragma once

#include <string_view>

#include "common/bytes.h"
#include "common/userinterface.h"
#include "library/blocktypes.h"

namespace qw {

class TEditorDocument;

// Whether the editor opens blocks of this type (programs and variables areas).
bool IsEditableBasicBlock(blocktypes type);

// Lists the block's bytes into the document (Basic mode for a program, Vars mode for a
// variables area) and leaves it unmodified. False, after a message, when the bytes cannot be
// listed or the type is not editable.
bool OpenBasicBlock(TEditorDocument& document, blocktypes type, std::string_view data, TUserInterface& ui);

// Tokenizes the document back into the bytes of a block of the given type. False, after a
// message, when the text does not tokenize; `data` is then unchanged.
bool BasicBlockBytes(TEditorDocument& document, blocktypes type, bytestring& data, TUserInterface& ui);

}  // namespace qw
