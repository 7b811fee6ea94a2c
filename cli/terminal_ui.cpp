#include "terminal_ui.h"

namespace qw::cli {

void TTerminalUserInterface::message(TMessageKind kind, const std::string& text) {
    const char* prefix = "";
    switch (kind) {
        case TMessageKind::mk_error:
            prefix = "qw: error: ";
            ++errors;
            break;
        case TMessageKind::mk_warning:
            prefix = "qw: warning: ";
            break;
        case TMessageKind::mk_information:
            if (quiet) return;
            prefix = "qw: ";
            break;
    }
    std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
}

TAnswer TTerminalUserInterface::ask(TQuestionKind kind, const std::string& text) {
    TAnswer answer = defaultAnswer;
    if (answer == TAnswer::an_no && kind == TQuestionKind::qk_yescancel) answer = TAnswer::an_cancel;
    const char* name = answer == TAnswer::an_yes ? "yes" : answer == TAnswer::an_no ? "no" : "cancel";
    std::fprintf(stderr, "qw: %s [answered %s]\n", text.c_str(), name);
    return answer;
}

bool TTerminalUserInterface::confirmReplace(const std::string& path, const std::string& reason) {
    if (force || defaultAnswer == TAnswer::an_yes) return true;
    error("Not written: the file " + path + " " + reason + "; --force replaces it");
    return false;
}

void TTerminalUserInterface::progressBegin(const std::string&, std::int64_t) {}
bool TTerminalUserInterface::progress(std::int64_t) { return true; }
void TTerminalUserInterface::progressEnd() {}

}  // namespace qw::cli
