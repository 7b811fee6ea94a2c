// TZX reader on arbitrary bytes; whatever it reads (with and without collapsing groups) is
// written back with the TZX writer, which must give a file the reader accepts again. When every
// block was written and the version written reads the blocks the same way, the blocks read back
// must be the same, and writing them again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "library/metafile.h"
#include "library/spectrumfile.h"
#include "library/tzx.h"
#include "library/tzxwrite.h"

using namespace qw;

namespace {

using TRow = std::tuple<int, int, std::string, std::string, bytestring, std::string>;

std::vector<TRow> Rows(const TSpectrumFile& document) {
    std::vector<TRow> rows;
    for (int i = 0; i < document.GetBlockCount(); ++i) {
        const blocktypes type = document.GetBlockType(i);
        if (type == commonversioninfo || type == commonfiletypeinfo || type == commonfileinfo) continue;
        rows.emplace_back(type, document.GetBlockNumber(i), document.GetDescription1(i), document.GetDescription2(i),
                          document.GetBlockDataString(i), document.GetPauseText(i));
    }
    return rows;
}

bool HasType(const TSpectrumFile& document, blocktypes type) {
    for (int i = 0; i < document.GetBlockCount(); ++i)
        if (document.GetBlockType(i) == type) return true;
    return false;
}

// Files from 1.20 on read another set of block IDs than older ones.
bool NewerSet(std::string_view file) {
    return TzxVersion(static_cast<std::uint8_t>(file[8]), static_cast<std::uint8_t>(file[9])) >= kTzxVersion120;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RegisterMetaFileCodec();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSaveOptions quiet;
    quiet.showErrors = false;
    for (const bool collapse : {false, true}) {
        TLoadOptions options;
        options.collapseGroups = collapse;
        TSpectrumFile first;
        if (LoadTzx(first, bytes, options) != tz_ok) continue;

        bytestring saved;
        TTzxWriteState state;
        if (SaveTzx(first, saved, state, quiet) != tz_ok) continue;  // blocks the format cannot hold
        TSpectrumFile second;
        if (LoadTzx(second, saved, options) != tz_ok) std::abort();

        // Collapsing reads the blocks of a group that is never closed with numbers of their
        // own, so jump and call targets there do not survive; those files only need to read.
        if (collapse) continue;
        // An unknown block of an old file is written into the version that defines it and
        // then reads as what it is.
        const bool sameReading = NewerSet(bytes) == NewerSet(saved) || !HasType(first, tzxexceptionruleblock);
        if (state.notAllSaved || !sameReading) continue;
        if (Rows(second) != Rows(first)) std::abort();
        bytestring again;
        TTzxWriteState againState;
        if (SaveTzx(second, again, againState, quiet) != tz_ok || again != saved) std::abort();
    }
    return 0;
}
