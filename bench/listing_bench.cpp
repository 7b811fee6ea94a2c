// Benchmarks of listing a program block of about 40 KB (about 1,400 lines) into editor text
// and into an editor document.
#include <benchmark/benchmark.h>

#include <string>

#include "basic/listing.h"
#include "document/document.h"

#include "bench_program.h"

namespace {

const qw::bytestring& sampleProgram() {
    static const qw::bytestring program = qw::bench::SampleProgram(1400);
    return program;
}

void BM_ListProgramText(benchmark::State& state) {
    const qw::bytestring& program = sampleProgram();
    for (auto _ : state) {
        qw::TProgramListing listing;
        std::string message;
        benchmark::DoNotOptimize(qw::ListProgramText(program, listing, message));
        benchmark::DoNotOptimize(listing.text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.size()));
}
BENCHMARK(BM_ListProgramText);

void BM_ListProgramIntoDocument(benchmark::State& state) {
    const qw::bytestring& program = sampleProgram();
    qw::TSilentUserInterface ui;
    for (auto _ : state) {
        qw::TEditorDocument document;
        qw::TEditingContext context(document);
        benchmark::DoNotOptimize(qw::ListProgram(context, program, ui));
        benchmark::DoNotOptimize(document.LineCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.size()));
}
BENCHMARK(BM_ListProgramIntoDocument);

}  // namespace
