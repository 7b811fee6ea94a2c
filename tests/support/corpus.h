// Access to the sample Spectrum files beside the project; tests skip when they are absent.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/paths.h"

namespace qw::test {

inline bool haveCorpus() { return std::filesystem::is_directory(corpusDir()); }

#define QW_REQUIRE_CORPUS()                                                   \
    do {                                                                      \
        if (!::qw::test::haveCorpus()) GTEST_SKIP() << "sample files absent"; \
    } while (0)

inline std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qw::test
