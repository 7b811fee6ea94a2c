// Warajevo reader and unpacker on arbitrary bytes; the result is also written as TAP.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/spectrumfile.h"
#include "library/tap.h"

using namespace qw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool convert : {false, true}) {
        TSpectrumFile document;
        TLoadOptions options;
        options.convertSamples = convert;
        (void)LoadWarajevo(document, bytes, options);
        bytestring out;
        bool notAllSaved = false;
        TSaveOptions saveOptions;
        saveOptions.showErrors = false;
        (void)SaveTap(document, out, notAllSaved, saveOptions);
    }
    // The unpacker alone: unpacked length and bit area from the first four bytes.
    if (size >= 4) {
        bytestring out;
        (void)WarajevoDecompress(bytes.substr(4), getWordLE(bytes, 0), getWordLE(bytes, 2), out);
    }
    return 0;
}
