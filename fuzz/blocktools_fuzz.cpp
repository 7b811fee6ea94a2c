// The block tools on the blocks of any tape: the first byte chooses the format (TAP, TZX,
// PZX), the rest is the file. Every pulse run is read and written back (the same pairs must
// read again), every header the changer handles is rewritten with its own fields (it must
// keep its name and kind), the bytes of every block are written back with their first byte
// changed, and the arrays of every block are looked for. None of it may crash, break the document's numbering or leave
// a tape block whose description does not read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/userinterface.h"
#include "library/blocklist.h"
#include "library/blocktools.h"
#include "library/metafile.h"
#include "library/pulses.h"
#include "library/spectrumfile.h"

using namespace qw;

namespace {

// Numbers rise by 0 or 1 from block to block, and every tape record block's description reads
// back (the writers need its parameters).
void CheckDocument(const TSpectrumFile& document) {
    for (int i = 0; i < document.GetBlockCount(); ++i) {
        const int step = i > 0 ? document.GetBlockNumber(i) - document.GetBlockNumber(i - 1) : 0;
        if (step != 0 && step != 1) std::abort();
        const blocktypes type = document.GetBlockType(i);
        blocktypes ignored = noblock;
        std::string params;
        if (((type >= tapeprogramheader && type <= fragmentblock) || type == tapecustomheader) &&
            !document.GetBlockParams(i, ignored, params))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    RegisterMetaFileCodec();
    static const char* const kNames[] = {"f.tap", "f.tzx", "f.pzx"};
    const std::string name = kNames[data[0] % 3];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TSilentUserInterface ui;
    TSpectrumFile document;
    TContainerLoadOptions options;
    options.convertSamples = true;
    options.showProgress = false;
    bool damaged = false;
    const filetypes kind = LoadContainerDocument(document, bytes, name, ui, options, &damaged);
    if (kind == invalidfile) return 0;

    for (int i = 0; i < document.GetBlockCount(); ++i) {
        int first = 0;
        int last = 0;
        if (PulseBlockRun(document, {i}, first, last)) {
            std::vector<TPulsePair> pairs;
            std::string error;
            if (ReadPulseBlocks(document, first, last, pairs, error) && CheckPulsePairs(pairs, kind).empty()) {
                const int made = ReplacePulseBlocks(document, first, last, pairs, kind);
                std::vector<TPulsePair> again;
                if (made <= 0 || !ReadPulseBlocks(document, first, first + made - 1, again, error) || again != pairs)
                    std::abort();
                i = first + made - 1;
                continue;
            }
        }
        if (const auto fields = ReadHeaderFields(document, i)) {
            if (ChangeHeader(document, i, *fields, ui)) {
                const auto after = ReadHeaderFields(document, i);
                // The lengths follow the data, so a SCREEN$ header before other data becomes CODE.
                const auto family = [](THeaderKind kind) { return kind == hk_screen ? hk_bytes : kind; };
                if (!after || after->name != fields->name || family(after->kind) != family(fields->kind))
                    std::abort();
            }
        }
        RecordChecksum(document, i, document.GetBlockData(i));
        ArrayVariables(document.GetBlockData(i));
        if (CanEditBlockBytes(document, i)) {
            bytestring bytes = document.GetBlockDataString(i);
            if (!bytes.empty()) bytes[0] = static_cast<char>(bytes[0] ^ 0x55);
            StoreBlockBytes(document, i, std::move(bytes), false, ui);
        }
        CheckDocument(document);
    }
    return 0;
}
