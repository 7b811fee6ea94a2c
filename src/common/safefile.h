// Reading whole files, and writing them so that a failure never destroys the previous file.
#pragma once

#include <string>
#include <string_view>

#include "common/bytes.h"

namespace qw {

// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, bytestring& bytes);

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and renames it over
// `path`. On any failure the temporary file is removed, `path` is left as it was and false is
// returned. An existing file keeps its permission bits.
bool WriteFileSafely(const std::string& path, std::string_view bytes);

}  // namespace qw
