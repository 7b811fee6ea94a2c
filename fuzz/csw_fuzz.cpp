// CSW reader on arbitrary bytes; a loaded recording is also rendered as PZX pulses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/cswfile.h"
#include "library/pzx.h"
#include "library/spectrumfile.h"

using namespace qw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSpectrumFile document;
    if (LoadCsw(document, bytes, TLoadOptions{}) != 0) return 0;
    bytestring out;
    bool notAllSaved = false;
    TSaveOptions options;
    options.showErrors = false;
    (void)SavePzx(static_cast<const TSpectrumFile&>(document), out, notAllSaved, options);
    return 0;
}
