// Loading the Spectrum character-set table from the files in a folder (the program's folder).
#pragma once

#include <string>

#include "document/charsets.h"

namespace qw {

// Replaces the table's contents with the character sets of the folder's files, in the order
// of their upper-case names: every file of the kinds `chrfile`, `ch8file`, `ch6file` or
// `ch4file` (by extension) that is exactly 2048 bytes long becomes "*" + its upper-case file
// name, every `chxfile` that is a usable CHX font becomes "#" + its upper-case file name.
// Files that cannot be read are skipped, and of names that differ only in case the first is
// kept. Then the built-in sets are added (InstallBuiltinCharsets: "quillwork.chr" in the
// folder stands for the standard set). A folder that is empty text or cannot be listed gives
// the built-in sets alone.
void LoadCharsetFolder(TSpectrumCharsetTable& table, const std::string& folder);

}  // namespace qw
