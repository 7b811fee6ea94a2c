#include "editor/commandline.h"

#include <algorithm>

#include "common/format.h"

namespace qw {
namespace {

// Trimmed of blanks and tabs, then without one pair of surrounding double quotes, trimmed again.
std::string unquoted(std::string_view text) {
    const auto trim = [](std::string_view s) {
        const std::size_t first = s.find_first_not_of(" \t");
        if (first == std::string_view::npos) return std::string_view();
        return s.substr(first, s.find_last_not_of(" \t") - first + 1);
    };
    text = trim(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = trim(text.substr(1, text.size() - 2));
    return std::string(text);
}

bool isSwitchNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The text after "/" or "--" when the argument has that start and an "=", else nothing.
std::optional<std::string_view> switchBody(std::string_view argument) {
    std::string_view body;
    if (argument.starts_with("--"))
        body = argument.substr(2);
    else if (argument.starts_with("/"))
        body = argument.substr(1);
    else
        return std::nullopt;
    if (body.find('=') == std::string_view::npos) return std::nullopt;
    const std::string_view name = Trim(body.substr(0, body.find('=')));
    if (name.empty() || !std::all_of(name.begin(), name.end(), isSwitchNameChar)) return std::nullopt;
    return body;
}

}  // namespace

std::optional<std::string> TCommandLine::Parameter(std::string_view name) const {
    for (const TCommandSwitch& entry : switches)
        if (SameText(entry.name, Trim(name))) return entry.value;
    return std::nullopt;
}

bool TCommandLine::HasValue(std::string_view name, std::string_view value) const {
    const std::optional<std::string> given = Parameter(name);
    return given && SameText(*given, value);
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args,
                              const std::function<bool(const std::string&)>& fileExists) {
    TCommandLine result;
    for (const std::string& argument : args) {
        const std::string path = unquoted(argument);
        const std::optional<std::string_view> body = switchBody(Trim(argument));
        if (body && !(fileExists && !path.empty() && fileExists(path))) {
            const std::size_t equals = body->find('=');
            // "NAME=1=2" is no switch and no file.
            if (body->find('=', equals + 1) != std::string_view::npos) continue;
            result.switches.push_back(
                {std::string(Trim(body->substr(0, equals))), std::string(Trim(body->substr(equals + 1)))});
            continue;
        }
        if (result.file.empty()) result.file = path;
    }
    return result;
}

THostingMode HostingModeOf(const TCommandLine& commandLine) {
    if (commandLine.HasValue("ASDIALOG", "YES")) return THostingMode::hm_dialog;
    if (commandLine.HasValue("INHUBWARDEN", "YES")) return THostingMode::hm_launcher;
    return THostingMode::hm_normal;
}

bool WriteProtectionOf(const TCommandLine& commandLine) { return commandLine.HasValue("WRITEPROTECTION", "ON"); }

}  // namespace qw
