// The current object of the main window: the embedded file object that the selection covers
// exactly (one object item on one line). The Object menu is shown only while there is one.
#pragma once

#include <cstddef>
#include <string>

#include "document/items.h"

namespace qw {

class TEditorDocument;

// Where the current object stands: its row and its 1-based byte position in the line (caret
// marker included); false when the selection is not exactly one whole object item.
bool FindCurrentObject(const TEditorDocument& document, std::size_t& row, std::size_t& position);

// The current object's contents; false when there is none.
bool CurrentObject(const TEditorDocument& document, TEmbeddedObject& object);

// The name offered when an object is saved: "embedded." + its extension in lower case.
std::string ObjectDefaultFileName(const TEmbeddedObject& object);

}  // namespace qw
