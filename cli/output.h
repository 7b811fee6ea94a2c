// What the command-line tool writes. Every file goes through SaveFile (common/safefile.h), as
// the windows save: a link is followed to its file, and a read-only or hard-linked file is
// replaced only with --force (or --yes). A command that makes a new file out of another one
// never writes over that other one.
#pragma once

#include <string>

#include "common/userinterface.h"

namespace qw::cli {

// False, after a message, when `output` names the file `input` names (the same path, or the
// same file through a symbolic or hard link).
bool OutputIsNotInput(const std::string& input, const std::string& output, TUserInterface& ui);

}  // namespace qw::cli
