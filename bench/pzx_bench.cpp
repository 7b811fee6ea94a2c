// PZX reading and writing on a large tape as a TAP file converted to PZX makes it (records one
// after another, each with its tail pulse and no pause), and a CSW file whose Z-RLE stream
// would unpack to far more than its header's pulse count allows.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "library/csw.h"
#include "library/cswfile.h"
#include "library/pzx.h"
#include "library/spectrumfile.h"
#include "library/tap.h"

namespace {

using qw::bytestring;

bytestring block(std::string_view tag, std::string_view body) {
    bytestring b(tag);
    qw::appendDWordLE(b, static_cast<std::uint32_t>(body.size()));
    return b + bytestring(body);
}

// A standard record played: pilot and syncs, then DATA with its tail and no pause; the levels
// run on from block to block as in the files pzxtools makes.
bytestring playedRecord(int flag, const bytestring& data, unsigned pilot) {
    bytestring record;
    qw::appendByte(record, static_cast<unsigned>(flag));
    record += data;
    qw::appendByte(record, qw::TapeChecksum(flag, data));
    bytestring pulses;
    for (unsigned word : {0x8000u | pilot, 2168u, 667u, 735u}) qw::appendWordLE(pulses, word);
    bytestring body;
    qw::appendDWordLE(body, 0x80000000u | static_cast<std::uint32_t>(record.size() * 8));
    qw::appendWordLE(body, 945);
    qw::appendByte(body, 2);
    qw::appendByte(body, 2);
    for (unsigned pulse : {855u, 855u, 1710u, 1710u}) qw::appendWordLE(body, pulse);
    return block("PULS", pulses) + block("DATA", body + record);
}

// About 4 MB of header and data records.
const bytestring& largePzx() {
    static const bytestring pzx = [] {
        bytestring p = block("PZXT", bytestring("\x01\x00", 2));
        for (unsigned i = 0; p.size() < 4u << 20; ++i) {
            bytestring header(1, '\x03');
            header += "BENCH" + std::to_string(10000 + i % 90000);
            for (unsigned word : {1000u, 32768u, 32768u}) qw::appendWordLE(header, word);
            bytestring data(1000, '\0');
            for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>((k * 31 + i) & 0xFF);
            p += playedRecord(0, header, 8063) + playedRecord(255, data, 3223);
        }
        return p;
    }();
    return pzx;
}

qw::TLoadOptions converting() {
    qw::TLoadOptions options;
    options.convertSamples = true;
    return options;
}

void BM_PzxLoad(benchmark::State& state) {
    const bytestring& pzx = largePzx();
    for (auto _ : state) {
        qw::TSpectrumFile document;
        if (qw::LoadPzx(document, pzx, converting()) != qw::pz_ok) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(document.GetBlockCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pzx.size()));
}
BENCHMARK(BM_PzxLoad)->Unit(benchmark::kMillisecond);

void BM_PzxSave(benchmark::State& state) {
    const bytestring& pzx = largePzx();
    qw::TSpectrumFile document;
    qw::LoadPzx(document, pzx, converting());
    qw::TSaveOptions options;
    options.showErrors = false;
    for (auto _ : state) {
        bytestring out;
        bool notAllSaved = false;
        if (qw::SavePzx(static_cast<const qw::TSpectrumFile&>(document), out, notAllSaved, options) != qw::pz_ok ||
            out != pzx)
            state.SkipWithError("not written back as it was");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pzx.size()));
}
BENCHMARK(BM_PzxSave)->Unit(benchmark::kMillisecond);

// 256 MB of one-sample pulses packed into a few hundred KB, under a header that promises 1000.
void BM_CswZrleBeyondItsPulseCount(benchmark::State& state) {
    static const bytestring file = [] {
        int compression = 0;
        std::int64_t pulses = 0;
        bytestring packed;
        qw::PackCswPulses(bytestring(std::size_t{256} << 20, '\x01'), compression, pulses, packed);
        bytestring f(qw::kCswSignature);
        qw::appendByte(f, 0x1A);
        qw::appendByte(f, 2);
        qw::appendByte(f, 0);
        qw::appendDWordLE(f, 44100);
        qw::appendDWordLE(f, 1000);
        qw::appendByte(f, static_cast<unsigned>(compression));
        f += bytestring(18, '\0');
        return f + packed;
    }();
    for (auto _ : state) {
        qw::TSpectrumFile document;
        if (qw::LoadCsw(document, file, qw::TLoadOptions{}) != qw::cs_pulsecount) state.SkipWithError("not refused");
    }
}
BENCHMARK(BM_CswZrleBeyondItsPulseCount)->Unit(benchmark::kMillisecond);

}  // namespace
