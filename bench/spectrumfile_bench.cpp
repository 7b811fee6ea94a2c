// The block store: readers append every tape record through it, the analysis pass splits
// the data blocks of a whole file after a load, and writers read every block's parameters.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "library/spectrumfile.h"

namespace {

using qw::bytestring;

bytestring Pattern(std::size_t n, unsigned seed) {
    bytestring s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + seed) & 0xFF);
    return s;
}

bytestring TapeHeader(unsigned type, unsigned length, unsigned param1, unsigned param2) {
    bytestring h;
    qw::appendByte(h, type);
    h += "NAME      ";
    qw::appendWordLE(h, length);
    qw::appendWordLE(h, param1);
    qw::appendWordLE(h, param2);
    return h;
}

// A 48K memory image whose system variables describe every region.
bytestring MemoryImage() {
    bytestring memory = Pattern(49152, 7);
    const auto poke = [&](unsigned address, unsigned value) {
        memory[address - 16384] = static_cast<char>(value & 0xFF);
        memory[address - 16383] = static_cast<char>(value >> 8);
    };
    poke(23635, 23755);
    poke(23627, 24755);
    poke(23641, 25000);
    poke(23730, 32767);
    poke(23675, 65000);
    poke(23732, 65535);
    return memory;
}

// Tape records as a reader adds them: per program a header and a data block of 3000 bytes,
// and after every 25th program a bytes header and a 48K memory image. 1000 programs make
// about 5 MB.
void FillTape(qw::TSpectrumFile& doc, int programs) {
    static const bytestring program = Pattern(3000, 1);
    static const bytestring memory = MemoryImage();
    doc.BeginUpdate();
    doc.AddFileKindBlocks(qw::luntertapefile, "", true, 0);
    for (int i = 0; i < programs; ++i) {
        doc.AddFormattedBlock(qw::tapeprogramlineheader, {"NAME", 10, 2500, 500}, TapeHeader(0, 3000, 10, 2500), 17,
                              -1);
        doc.AddBlock(qw::standardblock, program, 3000, -1);
        if (i % 25 == 0) {
            doc.AddFormattedBlock(qw::tapebyteheader, {"NAME", 16384, 49152}, TapeHeader(3, 49152, 16384, 0), 17,
                                  -1);
            doc.AddBlock(qw::standardblock, memory, 49152, -1);
        }
    }
    doc.EndUpdate();
}

void BM_AddTapeRecords(benchmark::State& state) {
    const int programs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        qw::TSpectrumFile doc;
        FillTape(doc, programs);
        benchmark::DoNotOptimize(doc.GetBlockCount());
    }
    state.SetItemsProcessed(state.iterations() * programs * 2);
}
BENCHMARK(BM_AddTapeRecords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SplitDataBlocks(benchmark::State& state) {
    const int programs = static_cast<int>(state.range(0));
    qw::TSpectrumFile master;
    FillTape(master, programs);
    for (auto _ : state) {
        state.PauseTiming();
        qw::TSpectrumFile doc;
        doc.AppendBlocksFrom(master, 0, master.GetBlockCount() - 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(doc.SplitDataBlocks(false));
    }
    state.SetItemsProcessed(state.iterations() * master.GetBlockCount());
}
BENCHMARK(BM_SplitDataBlocks)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_GetBlockParams(benchmark::State& state) {
    qw::TSpectrumFile doc;
    FillTape(doc, 1000);
    doc.SplitDataBlocks(false);
    for (auto _ : state) {
        for (int i = 0; i < doc.GetBlockCount(); ++i) {
            qw::TBlockContent block;
            benchmark::DoNotOptimize(doc.GetBlock(i, block));
        }
    }
    state.SetItemsProcessed(state.iterations() * doc.GetBlockCount());
}
BENCHMARK(BM_GetBlockParams)->Unit(benchmark::kMicrosecond);

}  // namespace
