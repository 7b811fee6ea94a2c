// TAP reader on arbitrary bytes; what it loaded is written back, which must give the input
// again (or, after a failure, the records read before it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/spectrumfile.h"
#include "library/tap.h"

using namespace qw;

namespace {

bytestring Save(const TSpectrumFile& document) {
    bytestring out;
    bool notAllSaved = false;
    TSaveOptions options;
    options.showErrors = false;
    if (SaveTap(document, out, notAllSaved, options) != tr_ok || notAllSaved) std::abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)DetectTapKind(bytes);

    TSpectrumFile document;
    const std::uint8_t code = LoadTap(document, bytes, TLoadOptions{});
    const bytestring saved = Save(document);
    if (code == tr_ok ? saved != bytes : !bytes.starts_with(saved)) std::abort();

    // The analysis splits data blocks behind headers; writing joins them again.
    document.SplitDataBlocks(false);
    if (Save(document) != saved) std::abort();

    // The other prefix kinds on the same bytes.
    for (int kind : {0, 2}) {
        std::size_t position = 0;
        TSpectrumFile other;
        while (position < bytes.size()) {
            const std::size_t before = position;
            TTapeRecord record = ReadTapeRecord(bytes, position, kind);
            if (!record.Found()) break;
            if (position <= before) std::abort();
            AddTapeRecord(other, record.Sound(), std::move(record.data), record.flag, record.checksum, -1);
        }
        bytestring out;
        for (int i = 0; i < other.GetBlockCount(); ++i) {
            TBlockContent block;
            if (!other.GetBlock(i, block, 0)) std::abort();
            (void)WriteTapeBlock(out, block.type, block.data, kind, block.params, block.length);
        }
    }
    return 0;
}
