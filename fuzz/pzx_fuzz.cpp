// PZX reader on arbitrary bytes, with and without conversion; what it loaded is written back,
// and what the writer makes must read again without error and, converted, be written again
// byte for byte: a PZX file of ours comes back identical.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/pzx.h"
#include "library/spectrumfile.h"

using namespace qw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool convert : {true, false}) {
        TSpectrumFile document;
        TLoadOptions options;
        options.convertSamples = convert;
        (void)LoadPzx(document, bytes, options);

        bytestring out;
        bool notAllSaved = false;
        TSaveOptions saveOptions;
        saveOptions.showErrors = false;
        if (SavePzx(static_cast<const TSpectrumFile&>(document), out, notAllSaved, saveOptions) != pz_ok) continue;
        TSpectrumFile again;
        if (LoadPzx(again, out, options) != pz_ok) std::abort();
        if (!convert) continue;
        bytestring twice;
        if (SavePzx(static_cast<const TSpectrumFile&>(again), twice, notAllSaved, saveOptions) != pz_ok || twice != out)
            std::abort();
    }
    return 0;
}
