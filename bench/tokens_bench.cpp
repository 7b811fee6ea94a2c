// Keyword recognition benchmarks on typical typed lines.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "vocabulary/tokens.h"

namespace {

const std::array<qw::bytestring, 6> typedLines = {
    "10 FOR i=1 TO 10: PRINT AT i,0;\"hello\": NEXT i",
    "20 IF a$<>\"\" AND x>=10 THEN GO SUB 1000: LET score=score+1",
    "30 DATA 1,2,3,4,5,6,7,8: REM the table of values for later",
    "40 INPUT \"name? \";n$: PRINT INK 2;PAPER 6;n$;TAB 20;LEN n$",
    "50 DEF FN f(x)=SIN x*COS x+INT (RND*100): RANDOMIZE USR 65000",
    "60 LET result=MOD(a,b)+DPEEK(23635): PRINT BIN$(result): GO TO 10",
};

void ReplaceTypedLines(benchmark::State& state, qw::TTokenMode mode) {
    qw::BuildKeywordList();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& original : typedLines) {
            qw::bytestring line = original;
            qw::TTokenMode lineMode = mode;
            bool inQuotes = false, afterRem = false, replaced = false;
            qw::ReplaceKeywordsInLine(line, lineMode, inQuotes, afterRem, {}, {}, replaced);
            benchmark::DoNotOptimize(line.data());
            benchmark::DoNotOptimize(replaced);
            bytes += original.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * typedLines.size()));
}

void BM_ReplaceKeywords48k(benchmark::State& state) { ReplaceTypedLines(state, qw::tm_48k); }
void BM_ReplaceKeywordsBeta4(benchmark::State& state) { ReplaceTypedLines(state, qw::tm_beta4); }

void BM_ReplaceKeywordsSimpleLine(benchmark::State& state) {
    const qw::bytestring original = "10 FOR i=1 TO 10: PRINT AT i,0;\"hello\": NEXT i";
    const auto mode = static_cast<qw::TTokenMode>(state.range(0));
    qw::BuildKeywordList();
    for (auto _ : state) {
        qw::bytestring line = original;
        benchmark::DoNotOptimize(qw::ReplaceKeywordsInLine(line, mode));
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// A line that is already tokenized: the scan finds nothing (the editor runs it on every edit).
void BM_ScanTokenizedLine(benchmark::State& state) {
    qw::bytestring line = "10 FOR i=1 TO 10: PRINT AT i,0;\"hello\": NEXT i";
    qw::ReplaceKeywordsInLine(line, qw::tm_beta4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(qw::ReplaceKeywordsInLine(line, qw::tm_beta4));
    }
}

void BM_FindKeyword(benchmark::State& state) {
    const std::string line = "RANDOMIZE USR 65000";
    for (auto _ : state) benchmark::DoNotOptimize(qw::FindKeyword(line, 1, qw::tm_beta4));
}

}  // namespace

BENCHMARK(BM_ReplaceKeywords48k);
BENCHMARK(BM_ReplaceKeywordsBeta4);
BENCHMARK(BM_ReplaceKeywordsSimpleLine)->Arg(qw::tm_48k)->Arg(qw::tm_beta4);
BENCHMARK(BM_ScanTokenizedLine);
BENCHMARK(BM_FindKeyword);
