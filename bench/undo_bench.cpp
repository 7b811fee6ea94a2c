// Undo history benchmarks: snapshots of a 5,000-line program in which one line changes per
// step, and loading snapshots back.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "editor/undo.h"

namespace {

using Lines = std::vector<qw::bytestring>;

Lines programLines(std::size_t count) {
    Lines lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back(std::to_string(10 * (i + 1)) + " PRINT AT " + std::to_string(i % 22) +
                        ",0;\"line of a long program\": LET a=a+1");
    return lines;
}

// Changes one line somewhere in the program (a different one each step).
void editStep(Lines& lines, std::size_t step) {
    qw::bytestring& line = lines[step * 7919 % lines.size()];
    line += static_cast<char>('a' + step % 26);
}

// Pushing a snapshot after each one-line change, within the default range of 20.
void BM_UndoPushOneLineChanged(benchmark::State& state) {
    Lines lines = programLines(5000);
    qw::TUndoList list;
    std::size_t step = 0;
    for (auto _ : state) {
        editStep(lines, step++);
        benchmark::DoNotOptimize(list.Push(lines, qw::undokind::insertingText, {1, 0}, {1, 0}));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_UndoPushOneLineChanged);

// Loading a snapshot of a chain of state.range(0) one-line edits of a 5,000-line program,
// from the oldest (stored whole) to the one before the newest (resolved through the chain).
void BM_UndoLoad(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    Lines lines = programLines(5000);
    qw::TUndoList list(0);
    for (int step = 0; step < depth; ++step) {
        editStep(lines, static_cast<std::size_t>(step));
        list.Push(lines, qw::undokind::insertingText, {1, 0}, {1, 0});
    }
    const int index = state.range(1) == 0 ? 0 : depth - 2;
    Lines loaded;
    qw::TTextPosition end;
    qw::TTextPosition anchor;
    int kind = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.Load(index, loaded, end, anchor, kind));
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * loaded.size()));
}
BENCHMARK(BM_UndoLoad)->ArgsProduct({{20, 100, 1000}, {0, 1}})->ArgNames({"chain", "newest"});

// An undo sequence through the whole default range: each step loads the snapshot before.
void BM_UndoWalkBackThroughRange(benchmark::State& state) {
    Lines lines = programLines(5000);
    qw::TUndoList list;
    for (std::size_t step = 0; step < 20; ++step) {
        editStep(lines, step);
        list.Push(lines, qw::undokind::insertingText, {1, 0}, {1, 0});
    }
    Lines loaded;
    qw::TTextPosition end;
    qw::TTextPosition anchor;
    int kind = 0;
    for (auto _ : state) {
        for (int index = list.Count() - 1; index >= 0; --index) list.Load(index, loaded, end, anchor, kind);
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.Count()));
}
BENCHMARK(BM_UndoWalkBackThroughRange);

}  // namespace
