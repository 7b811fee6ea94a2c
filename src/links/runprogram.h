// Starting another program on a file: the command the applications table gives, started with
// QProcess from an argument list (never through a shell), detached from this program.
#pragma once

#include <string>

#include "editor/applications.h"

namespace qw {

// Starts the command; false with the reason in `why` ("The program ... was not found.") when
// the program is missing or could not be started.
bool StartProgram(const TStartCommand& command, std::string& why);

}  // namespace qw
