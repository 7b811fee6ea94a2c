#include "support/paths.h"

namespace qw::test {

std::filesystem::path corpusDir() { return QW_CORPUS_DIR; }
std::filesystem::path sourceDir() { return QW_SOURCE_DIR; }
std::filesystem::path sourceDataDir() { return sourceDir() / "data"; }
std::filesystem::path qwPath() { return QW_CLI_PATH; }
std::filesystem::path quillworkPath() { return QW_QUILLWORK_PATH; }

}  // namespace qw::test
