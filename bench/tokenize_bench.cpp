// Benchmarks of tokenizing a listed program of about 40 KB in about 1,400 document lines.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "basic/keywords.h"
#include "basic/tokenize.h"
#include "common/userinterface.h"
#include "document/document.h"

namespace {

qw::bytestring B(std::initializer_list<unsigned> values) { return qw::bytesOf(values); }

// Statement texts as the listing leaves them: tokens as bytes, numbers as text.
const std::array<qw::bytestring, 8> statements = {
    B({245}) + B({172}) + "i,0;\"Hello, world of the Spectrum\";" + B({173}) + "20;score",
    B({241}) + "score=score+1.5E3*" + B({186}) + "(" + B({165}) + "*100)",
    B({250}) + "a$<>\"\"" + B({198}) + "x" + B({200}) + "10" + B({203}) + B({237}) + "1000",
    B({235}) + "i=1" + B({204}) + "32" + B({205}) + "2:" + B({246}) + "i,i*2:" + B({243}) + "i",
    B({244}) + "23658,8:" + B({249}) + B({192}) + "65000:" + B({241}) + "b=" + B({196}) + "10110",
    B({228}) + "1,2,3,4,5,6,7,8,9,10,0.25,65535,65536,-1",
    B({245}) + B({217}) + "2;" + B({218}) + "6;\"x\";" + B({177}) + "n$:" + B({236}) + "10",
    B({234}) + "the table of values for later use, 1 2 3 4",
};

std::vector<qw::bytestring> ProgramLines() {
    std::vector<qw::bytestring> lines;
    std::size_t bytes = 0;
    int number = 10;
    for (std::size_t k = 0; bytes < 40000; ++k, number += 10) {
        char head[16];
        std::snprintf(head, sizeof head, "%4d", number);
        qw::bytestring line = head + statements[k % statements.size()];
        // Every eighth program line is long enough to continue on a second document line.
        if (k % 8 == 7) {
            lines.push_back(line);
            line = "_:" + statements[(k + 3) % statements.size()];
        }
        bytes += line.size();
        lines.push_back(std::move(line));
    }
    return lines;
}

qw::TEditorDocument ProgramDocument() {
    qw::TEditorDocument document;
    document.SetMode(qw::em_basic);
    document.SetLines(ProgramLines());
    return document;
}

void Report(benchmark::State& state, const qw::TEditorDocument& document) {
    std::size_t bytes = 0;
    for (const auto& line : document.Lines()) bytes += line.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["lines"] = static_cast<double>(document.LineCount());
}

void BM_TokenizeProgram(benchmark::State& state) {
    qw::TEditorDocument document = ProgramDocument();
    qw::TSilentUserInterface ui;
    qw::TTokenizeOptions options;
    options.replaceTokens = state.range(0) != 0;
    for (auto _ : state) {
        qw::bytestring program;
        benchmark::DoNotOptimize(qw::TokenizeProgram(document, program, ui, options));
        benchmark::DoNotOptimize(program.data());
    }
    Report(state, document);
}
BENCHMARK(BM_TokenizeProgram)->Arg(0)->Arg(1)->ArgName("replaceTokens")->Unit(benchmark::kMicrosecond);

void BM_TokenizeLines(benchmark::State& state) {
    const qw::TEditorDocument document = ProgramDocument();
    for (auto _ : state) {
        std::vector<qw::bytestring> output;
        output.reserve(document.LineCount());
        qw::TLineTokenizerState lineState;
        for (const auto& line : document.Lines()) qw::TokenizeLine(line, output, lineState, {}, {});
        benchmark::DoNotOptimize(output.data());
    }
    Report(state, document);
}
BENCHMARK(BM_TokenizeLines)->Unit(benchmark::kMicrosecond);

void BM_ReplaceTokensInDocument(benchmark::State& state) {
    qw::TEditorDocument document = ProgramDocument();
    for (auto _ : state) benchmark::DoNotOptimize(qw::ReplaceTokensInDocument(document));
    Report(state, document);
}
BENCHMARK(BM_ReplaceTokensInDocument)->Unit(benchmark::kMicrosecond);

void BM_TokenizeVariables(benchmark::State& state) {
    // About 1,400 variables lines of the kinds the listing writes.
    std::vector<qw::bytestring> lines;
    for (int k = 0; k < 350; ++k) {
        lines.push_back(B({241}) + "a$ = \"a string value of some length\"");
        lines.push_back(B({241}) + "score12 = 1234.5678");
        lines.push_back(B({233}) + "b(5) = 1,2,3,4.5,-6");
        lines.push_back(B({235}) + "i = 1 (" + B({204}) + "10" + B({205}) + "1 " + B({191, 202}) + "20:2)");
    }
    qw::TEditorDocument document;
    document.SetMode(qw::em_vars);
    document.SetLines(std::move(lines));
    qw::TSilentUserInterface ui;
    for (auto _ : state) {
        qw::bytestring variables;
        benchmark::DoNotOptimize(qw::TokenizeVariables(document, variables, ui));
        benchmark::DoNotOptimize(variables.data());
    }
    Report(state, document);
}
BENCHMARK(BM_TokenizeVariables)->Unit(benchmark::kMicrosecond);

}  // namespace
