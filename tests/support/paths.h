// Where the tests find the built programs, the source tree and the sample files. The paths are
// compiled into one small source file only, so that every other test object stays the same
// (and cacheable) whatever folder the project is built in.
#pragma once

#include <filesystem>

namespace qw::test {

std::filesystem::path corpusDir();       // the real Spectrum files beside the project
std::filesystem::path sourceDir();       // the project's source tree
std::filesystem::path sourceDataDir();   // data/ of the source tree
std::filesystem::path qwPath();          // the command-line tool
std::filesystem::path quillworkPath();   // the editor program (empty in a core-only build)

}  // namespace qw::test
