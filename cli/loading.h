// Loading a file as the block list window does: the reader, then the analysis pass.
#pragma once

#include <string>

#include "library/spectrumfile.h"
#include "terminal_ui.h"

namespace qw::cli {

// False, after a message, when the file cannot be loaded.
bool LoadDocument(const std::string& path, TSpectrumFile& document, TTerminalUserInterface& ui);

}  // namespace qw::cli
