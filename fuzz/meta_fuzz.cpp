// Meta-file reader: any bytes must load without harm; whatever loads must write and load
// again to the same blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/metafile.h"
#include "library/spectrumfile.h"

namespace {

bool SameBlocks(const qw::TSpectrumFile& a, const qw::TSpectrumFile& b) {
    if (a.GetBlockCount() != b.GetBlockCount()) return false;
    for (int i = 0; i < a.GetBlockCount(); ++i)
        if (a.GetDescriptor(i) != b.GetDescriptor(i) || a.GetBlockData(i) != b.GetBlockData(i)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qw::RegisterMetaFileCodec();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    qw::TSpectrumFile document;
    const std::uint8_t code = qw::ReadMetaFile(document, bytes, true, "00000000", static_cast<std::int64_t>(size));
    if (qw::MetaFileMessage(code).empty() != (code == qw::mf_ok)) std::abort();
    if (code == qw::mf_ok) {
        qw::bytestring written;
        if (qw::WriteMetaFile(document, written, true) != qw::mf_ok) std::abort();
        qw::TSpectrumFile again;
        if (qw::ReadMetaFile(again, written, false) != qw::mf_ok) std::abort();
        if (!SameBlocks(document, again)) std::abort();
        qw::bytestring rewritten;
        if (qw::WriteMetaFile(again, rewritten, true) != qw::mf_ok || rewritten != written) std::abort();
    }

    // The same bytes as clipboard data and as the contents of a meta block.
    qw::TSpectrumFile pasted;
    qw::ReadBlockClipboardData(bytes, pasted);
    qw::TSpectrumFile holder;
    holder.AddFormattedBlock(qw::metablock, {"fuzz"}, qw::bytestring(bytes), 0, -1);
    holder.ExpandMetaBlock(0);
    return 0;
}
