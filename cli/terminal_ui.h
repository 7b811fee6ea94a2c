// The command-line tool's user interface: messages on standard error, questions answered
// from a default given on the command line (never read from the terminal, so it never hangs).
#pragma once

#include <cstdio>
#include <string>

#include "common/userinterface.h"

namespace qw::cli {

class TTerminalUserInterface : public TUserInterface {
public:
    TAnswer defaultAnswer = TAnswer::an_cancel;
    bool quiet = false;  // suppresses information messages and progress
    bool force = false;  // replace read-only and hard-linked files (--force)
    int errors = 0;

    void message(TMessageKind kind, const std::string& text) override;
    TAnswer ask(TQuestionKind kind, const std::string& text) override;
    void progressBegin(const std::string& caption, std::int64_t maximum) override;
    bool progress(std::int64_t position) override;
    void progressEnd() override;
    // Yes with --force or --yes; otherwise an error that names the file and --force.
    bool confirmReplace(const std::string& path, const std::string& reason) override;
};

// Shows nothing; keeps the messages of one block for its report: the first one, and each
// warning after "; ".
class TCollectingUserInterface : public TSilentUserInterface {
public:
    std::string first;
    std::string warnings;
    void message(TMessageKind kind, const std::string& text) override {
        if (first.empty()) first = text;
        if (kind == TMessageKind::mk_warning) warnings += "; " + text;
    }
};

}  // namespace qw::cli
