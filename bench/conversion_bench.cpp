// What `qw convert`, `qw blocks` and `qw verify` do with large tapes, without the file system:
// a 20 MB TAP to TZX and back, a TZX of 300,000 one-byte blocks to TAP and listed, a 1.5 MB TZX
// to TAP, and verify on 1 and 2 MB of programs (the time should double, no more).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench_program.h"
#include "bench_tapes.h"
#include "common/userinterface.h"
#include "document/document.h"
#include "editor/blockedit.h"
#include "library/blocklist.h"
#include "library/dispatch.h"
#include "library/disks/fileheaders.h"
#include "library/spectrumfile.h"

namespace {

using namespace qw;
using namespace qw::bench;

// Program, screen and code files (header and data records) up to `size` bytes, as TAP records
// or as TZX standard speed blocks.
bytestring filesTape(std::size_t size, bool tzx) {
    const bytestring prog = SampleProgram(150);
    bytestring tape = tzx ? TzxStart() : bytestring();
    const std::size_t start = tape.size();
    for (unsigned i = 0; tape.size() - start < size; ++i) {
        const int length = static_cast<int>(prog.size());
        const bytestring records[][2] = {
            {TapeHeader(0, "prog" + std::to_string(i % 64), length, 10, length), prog},
            {TapeHeader(3, "scr" + std::to_string(i % 64), 6912, 16384, 32768), Filler(6912, i)},
            {TapeHeader(3, "code" + std::to_string(i % 64), 1000, 40000, 32768), Filler(1000, i + 1)},
        };
        for (const auto& record : records) {
            if (tzx) {
                AppendTzxRecord(tape, 0, record[0], 1000);
                AppendTzxRecord(tape, 255, record[1], 1000);
            } else {
                AppendTapRecord(tape, 0, record[0]);
                AppendTapRecord(tape, 255, record[1]);
            }
        }
    }
    return tape;
}

const bytestring& bigTap() {
    static const bytestring tape = filesTape(20u << 20, false);
    return tape;
}

const bytestring& bigTzx() {
    static const bytestring tape = filesTape(20u << 20, true);
    return tape;
}

const bytestring& mediumTzx() {
    static const bytestring tape = filesTape(1536u << 10, true);
    return tape;
}

// 300,000 standard speed blocks of one data byte (about 2.4 MB).
const bytestring& manyBlockTzx() {
    static const bytestring tape = [] {
        bytestring t = TzxStart();
        for (int i = 0; i < 300000; ++i) AppendTzxRecord(t, 255, "\x55", 0);
        return t;
    }();
    return tape;
}

void load(TSpectrumFile& document, const bytestring& bytes, const std::string& name) {
    TSilentUserInterface ui;
    TContainerLoadOptions options;
    options.showProgress = false;
    if (LoadContainerDocument(document, bytes, name, ui, options) == invalidfile) std::abort();
}

// Load, adapt and write as `qw convert` does (the file write aside).
void convert(benchmark::State& state, const bytestring& bytes, const std::string& from, const std::string& to) {
    TSilentUserInterface ui;
    for (auto _ : state) {
        TSpectrumFile document;
        load(document, bytes, from);
        AdaptToKind(document, SaveKindOf(document, to));
        bytestring out;
        bool notAllSaved = false;
        if (!SaveToBytes(document, to, out, notAllSaved, ui)) std::abort();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_ConvertTapToTzx20MB(benchmark::State& state) { convert(state, bigTap(), "in.tap", "out.tzx"); }
BENCHMARK(BM_ConvertTapToTzx20MB)->Unit(benchmark::kMillisecond);

void BM_ConvertTzxToTap20MB(benchmark::State& state) { convert(state, bigTzx(), "in.tzx", "out.tap"); }
BENCHMARK(BM_ConvertTzxToTap20MB)->Unit(benchmark::kMillisecond);

void BM_ConvertManyBlockTzxToTap(benchmark::State& state) { convert(state, manyBlockTzx(), "in.tzx", "out.tap"); }
BENCHMARK(BM_ConvertManyBlockTzxToTap)->Unit(benchmark::kMillisecond);

void BM_ConvertTzxToTap1_5MB(benchmark::State& state) { convert(state, mediumTzx(), "in.tzx", "out.tap"); }
BENCHMARK(BM_ConvertTzxToTap1_5MB)->Unit(benchmark::kMillisecond);

// Every row's texts, as `qw blocks` prints them.
void BM_ListManyBlockTzx(benchmark::State& state) {
    for (auto _ : state) {
        TSpectrumFile document;
        load(document, manyBlockTzx(), "in.tzx");
        const std::string out = BlockRowsText(document);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ListManyBlockTzx)->Unit(benchmark::kMillisecond);

// Each program listed and tokenized again, as `qw verify` does; range(0) MB of programs.
void BM_VerifyPrograms(benchmark::State& state) {
    const bytestring prog = SampleProgram(2000);
    bytestring tape;
    while (tape.size() < static_cast<std::size_t>(state.range(0)) << 20) {
        const int length = static_cast<int>(prog.size());
        AppendTapRecord(tape, 0, TapeHeader(0, "prog", length, 10, length));
        AppendTapRecord(tape, 255, prog);
    }
    for (auto _ : state) {
        TSpectrumFile file;
        load(file, tape, "in.tap");
        for (int i = 0; i < file.GetBlockCount(); ++i) {
            const blocktypes type = file.GetBlockType(i);
            if (!IsEditableBasicBlock(type)) continue;
            TEditorDocument document;
            TSilentUserInterface ui;
            bytestring saved;
            if (!OpenBasicBlock(document, type, file.GetBlockData(i), ui) ||
                !BasicBlockBytes(document, type, saved, ui) || saved != file.GetBlockData(i))
                std::abort();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tape.size()));
}
BENCHMARK(BM_VerifyPrograms)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
