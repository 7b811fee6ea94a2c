// POKE and text file readers on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/spectrumfile.h"
#include "library/textfiles.h"

using namespace qw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSpectrumFile pokes;
    if (LoadPokeFile(pokes, bytes, TLoadOptions{}) != 0) std::abort();
    // Every block after the file information is part of the trainer list's group.
    for (int i = 3; i < pokes.GetBlockCount(); ++i)
        if (pokes.GetBlockNumber(i) != pokes.GetBlockNumber(2)) std::abort();
    TSpectrumFile text;
    if (LoadTextFile(text, bytes, TLoadOptions{}, textfile) != 0 || text.GetBlockDataString(2) != bytes) std::abort();
    return 0;
}
