#include "editor/blockedit.h"

#include "basic/listing.h"
#include "basic/tokenize.h"
#include "document/document.h"
#include "document/insert.h"

namespace qw {

bool IsEditableBasicBlock(blocktypes type) { return type == programblock || type == varsblock; }

bool OpenBasicBlock(TEditorDocument& document, blocktypes type, std::string_view data, TUserInterface& ui) {
    if (!IsEditableBasicBlock(type)) return false;
    TEditingContext context(document);
    const bool listed = type == programblock ? ListProgram(context, data, ui) : ListVariables(context, data, ui);
    document.SetModified(false);
    return listed;
}

bool BasicBlockBytes(TEditorDocument& document, blocktypes type, bytestring& data, TUserInterface& ui) {
    if (type == programblock) return TokenizeProgram(document, data, ui);
    if (type == varsblock) return TokenizeVariables(document, data, ui);
    return false;
}

}  // namespace qw
