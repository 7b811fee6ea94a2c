// TZX reader on arbitrary bytes, with and without collapsing groups. Input that does not start
// with a TZX header is also read as the blocks of a file whose minor version is its first byte,
// so that mutations reach the block readers of both ID sets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/userinterface.h"
#include "library/spectrumfile.h"
#include "library/tzx.h"

using namespace qw;

namespace {

void Check(std::string_view bytes, bool collapse) {
    TSpectrumFile document;
    TSilentUserInterface ui;
    TLoadOptions options;
    options.ui = &ui;
    options.showErrors = true;
    options.showProgress = true;
    options.collapseGroups = collapse;
    bool mismatch = false;
    const std::uint8_t code = LoadTzx(document, bytes, options, true, &mismatch);
    if (code >= kTzxResultCount) std::abort();
    // Every block the reader made can be read back; a block costs at least one input byte,
    // except the entries of a 34h block and the three information blocks.
    for (int i = 0; i < document.GetBlockCount(); ++i) {
        TBlockContent block;
        if (!document.GetBlock(i, block, 0)) std::abort();
    }
    if (static_cast<std::size_t>(document.GetBlockCount()) > 3 + 2 * bytes.size()) std::abort();
    document.SplitDataBlocks(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes, false);
    Check(bytes, true);
    if (size > 0 && !bytes.starts_with(kTzxSignature)) {
        bytestring file(kTzxSignature);
        appendByte(file, kTzxEndOfText);
        appendByte(file, 1);
        appendByte(file, data[0]);
        file.append(bytes.substr(1));
        Check(file, false);
        Check(file, true);
    }
    return 0;
}
