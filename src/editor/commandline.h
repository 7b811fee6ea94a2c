// The editor's command line: the file to open and the switches "ASDIALOG", "INHUBWARDEN" and
// "WRITEPROTECTION".
//
// Each argument is read on its own, since paths here contain "/". An argument "/NAME=VALUE"
// or "--NAME=VALUE" (NAME of letters, digits, "_" and "-"; exactly one "=") is a switch; one of
// that form with more than one "=" is ignored. The first other non-empty argument is the file,
// trimmed, with surrounding double quotes removed and trimmed again. An argument that looks
// like a switch but names an existing file ("/home/x=1.tap") is taken as a file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/settings.h"

namespace qw {

struct TCommandSwitch {
    std::string name;   // trimmed, as given
    std::string value;  // trimmed, as given
};

struct TCommandLine {
    std::string file;  // empty: no file
    std::vector<TCommandSwitch> switches;

    // Whether a switch of that name was given (names compared without regard to case).
    bool Found(std::string_view name) const { return Parameter(name).has_value(); }
    // The value of the first switch of that name.
    std::optional<std::string> Parameter(std::string_view name) const;
    // Whether the switch was given with that value (compared without regard to case).
    bool HasValue(std::string_view name, std::string_view value) const;
};

// Reads the arguments (without the program's own name). `fileExists` tells whether a path
// names an existing file; it may be empty, then no switch-like argument is taken as a file.
TCommandLine ParseCommandLine(const std::vector<std::string>& args,
                              const std::function<bool(const std::string&)>& fileExists);

// The hosting mode the switches ask for: "ASDIALOG" = "YES" gives dialog mode, otherwise
// "INHUBWARDEN" = "YES" launcher mode, otherwise normal.
THostingMode HostingModeOf(const TCommandLine& commandLine);

// Whether "WRITEPROTECTION" = "ON" was given.
bool WriteProtectionOf(const TCommandLine& commandLine);

}  // namespace qw
