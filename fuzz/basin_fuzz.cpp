// BASin code and data readers on arbitrary bytes; the result is also written as TAP.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/spectrumfile.h"
#include "library/tap.h"

using namespace qw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (auto reader : {LoadBasinCode, LoadBasinData}) {
        TSpectrumFile document;
        const std::uint8_t code = reader(document, bytes, TLoadOptions{});
        bytestring out;
        bool notAllSaved = false;
        TSaveOptions options;
        options.showErrors = false;
        if (SaveTap(document, out, notAllSaved, options) != tr_ok) std::abort();
        // A file that loaded with data is its header and data as two records.
        if (code == br_ok && size > 17 && out.size() != size + 2 * 4) std::abort();
    }
    return 0;
}
