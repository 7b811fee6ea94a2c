// Runs the command-line tool as a user would and captures what it prints.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/paths.h"

namespace qw::test {

struct TRunResult {
    int status = -1;
    std::string out;
};

// Runs qw with the given arguments (shell-quoted by the caller); standard error is dropped
// unless the arguments redirect it.
inline TRunResult RunQw(const std::string& args) {
    std::string command = "\"" + qwPath().string() + "\" " + args;
    if (args.find("2>") == std::string::npos) command += " 2>/dev/null";
    TRunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
    int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

inline std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace qw::test
