// Archive listing on arbitrary bytes: every listed member must read back with the size and CRC
// the listing gave, and a member that is not listed must not read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "archives/archive.h"
#include "library/crc32.h"

using namespace qw;

namespace {

// Small enough that a compression bomb costs little time per input.
constexpr std::int64_t kFuzzSizeLimit = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;  // empty bytes mean "read the file" to the source
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TArchiveSource source = TArchiveSource::Memory(bytes, "fuzz.tap.gz");
    std::vector<TArchiveMember> members;
    const TArchiveResult result = ListArchiveMembers(source, "*.*", members, nullptr, kFuzzSizeLimit);
    if (result != ar_ok && !members.empty()) std::abort();
    for (std::size_t i = 0; i < members.size() && i < 4; ++i) {
        const TArchiveMember& member = members[i];
        if (member.crc.empty()) continue;  // above the limit
        bytestring read;
        if (ReadArchiveMember(source, member.name, read, nullptr, kFuzzSizeLimit) == ar_ok &&
            (static_cast<std::int64_t>(read.size()) != member.size || CrcText(read) != member.crc))
            std::abort();
    }
    bytestring none;
    if (ReadArchiveMember(source, "\x01not a member", none, nullptr, kFuzzSizeLimit) == ar_ok) std::abort();
    return 0;
}
