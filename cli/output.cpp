#include "output.h"

#include <filesystem>
#include <system_error>

namespace qw::cli {

bool OutputIsNotInput(const std::string& input, const std::string& output, TUserInterface& ui) {
    std::error_code error;
    if (!std::filesystem::equivalent(input, output, error)) return true;
    ui.error("Not written over " + input + ": the output is the input file");
    return false;
}

}  // namespace qw::cli
