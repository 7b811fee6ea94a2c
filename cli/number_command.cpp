// qw number: shows the 5-byte Spectrum form of numbers, or the value of 5-byte forms.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "vocabulary/numbers.h"

namespace qw::cli {
namespace {

std::string hexBytes(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
        out += buf;
    }
    return out;
}

// "7D 4C CC CC CD", "7d4ccccccd" or "7D:4C:CC:CC:CD" to bytes; false on anything else.
bool parseHexBytes(const std::string& text, bytestring& bytes) {
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
        else if (c != ' ' && c != ':' && c != ',')
            return false;
    }
    if (digits.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2) appendByte(bytes, std::stoul(digits.substr(i, 2), nullptr, 16));
    return true;
}

int encodeNumbers(const std::vector<std::string>& values, TUserInterface& ui) {
    int status = 0;
    for (const std::string& value : values) {
        bytestring item;
        std::string message;
        if (!NumberCodeFromText(value, item, message)) {
            ui.error(value + ": " + message);
            status = 1;
            continue;
        }
        std::printf("%s\t%s\n", WriteNumberText(item.substr(1)).c_str(), hexBytes(item.substr(1)).c_str());
    }
    return status;
}

int decodeNumbers(const std::vector<std::string>& values, TUserInterface& ui) {
    int status = 0;
    for (const std::string& value : values) {
        bytestring bytes;
        if (!parseHexBytes(value, bytes) || bytes.size() != 5) {
            ui.error(value + ": five bytes in hexadecimal expected");
            status = 1;
            continue;
        }
        int kind = nk_unreadable;
        DecodeSpectrumNumber(bytes, kind);
        std::printf("%s\t%s\t%s\n", hexBytes(bytes).c_str(), kind == nk_integer ? "int" : "flp",
                    WriteNumberText(bytes).c_str());
    }
    return status;
}

}  // namespace

TCommand numberCommand(CLI::App& app) {
    auto* sub = app.add_subcommand("number", "Show the 5-byte Spectrum form of numbers (or, with --decode, their value)");
    auto values = std::make_shared<std::vector<std::string>>();
    auto decode = std::make_shared<bool>(false);
    sub->add_flag("-d,--decode", *decode, "Read each VALUE as five bytes in hexadecimal, e.g. \"7D 4C CC CC CD\"");
    sub->add_option("VALUE", *values, "Numbers as typed in BASIC (\".\" as the decimal point)")->required();
    return {sub, [values, decode](TTerminalUserInterface& ui) {
                return *decode ? decodeNumbers(*values, ui) : encodeNumbers(*values, ui);
            }};
}

}  // namespace qw::cli
