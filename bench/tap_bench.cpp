// TAP reading and writing on a large tape, and the analysis that splits its data blocks:
// a tape of a few MB has some thousand blocks.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench_tapes.h"
#include "library/spectrumfile.h"
#include "library/tap.h"

namespace {

using qw::bytestring;

// About 4 MB: program header and data (program and variables), screen header and data,
// code header and data, repeated.
const bytestring& largeTape() {
    static const bytestring tape = [] {
        bytestring t;
        for (unsigned i = 0; t.size() < 4u << 20; ++i) {
            using namespace qw::bench;
            AppendTapRecord(t, 0, TapeHeader(0, "BENCH", 3000, 10, 2500));
            AppendTapRecord(t, 255, Filler(3000, i));
            AppendTapRecord(t, 0, TapeHeader(3, "BENCH", 6912, 16384, 32768));
            AppendTapRecord(t, 255, Filler(6912, i + 1));
            AppendTapRecord(t, 0, TapeHeader(3, "BENCH", 1000, 40000, 32768));
            AppendTapRecord(t, 255, Filler(1000, i + 2));
        }
        return t;
    }();
    return tape;
}

void load(qw::TSpectrumFile& document) {
    if (qw::LoadTap(document, largeTape(), qw::TLoadOptions{}) != 0) std::abort();
}

void BM_TapLoad(benchmark::State& state) {
    for (auto _ : state) {
        qw::TSpectrumFile document;
        load(document);
        benchmark::DoNotOptimize(document.GetBlockCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(largeTape().size()));
}
BENCHMARK(BM_TapLoad)->Unit(benchmark::kMillisecond);

void saveBench(benchmark::State& state, bool split) {
    qw::TSpectrumFile document;
    load(document);
    if (split) document.SplitDataBlocks(false);
    qw::TSaveOptions options;
    options.showErrors = false;
    for (auto _ : state) {
        bytestring out;
        bool notAllSaved = false;
        if (qw::SaveTap(document, out, notAllSaved, options) != 0) std::abort();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(largeTape().size()));
}

void BM_TapSave(benchmark::State& state) { saveBench(state, false); }
BENCHMARK(BM_TapSave)->Unit(benchmark::kMillisecond);

// Writing merges every split program/variables pair and memory map back into one record.
void BM_TapSaveAfterSplit(benchmark::State& state) { saveBench(state, true); }
BENCHMARK(BM_TapSaveAfterSplit)->Unit(benchmark::kMillisecond);

void BM_TapSplitDataBlocks(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        qw::TSpectrumFile document;
        load(document);
        state.ResumeTiming();
        benchmark::DoNotOptimize(document.SplitDataBlocks(false));
    }
}
BENCHMARK(BM_TapSplitDataBlocks)->Unit(benchmark::kMillisecond);

}  // namespace
