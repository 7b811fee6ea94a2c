// Benchmarks of the block tools on big blocks: painting the byte editor's view (only the rows
// in view are drawn, so the cost should not depend on the block's size), typing a byte into a
// big block, finding bytes near its end, and writing a long pulse run back into pulse blocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "editor/builtin_charsets.h"
#include "editor/byteeditor.h"
#include "editor/byteview.h"
#include "library/pulses.h"
#include "library/spectrumfile.h"
#include "support/fixed_canvas.h"

namespace {

qw::bytestring Bytes(std::int64_t size) {
    qw::bytestring bytes(static_cast<std::size_t>(size), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

void BM_PaintByteViewAtTheEnd(benchmark::State& state) {
    qw::TByteEditor editor(Bytes(state.range(0)));
    qw::test::TFixedCanvas canvas;
    canvas.recording = false;
    const qw::TByteViewLayout layout = qw::ByteViewLayout(canvas, editor.Size());
    editor.MoveTo(editor.Size());
    const std::int64_t first = std::max<std::int64_t>(0, layout.Rows(editor.Size()) - 30);
    for (auto _ : state)
        qw::PaintByteView(canvas, layout, editor, first, 800, 30 * layout.lineHeight, qw::StandardSinclairCharset(), true);
}
BENCHMARK(BM_PaintByteViewAtTheEnd)->Arg(64)->Arg(65536)->Arg(8 << 20);

void BM_InsertByteAtTheStart(benchmark::State& state) {
    qw::TByteEditor editor(Bytes(state.range(0)));
    editor.SetInsertMode(true);
    for (auto _ : state) {
        editor.MoveTo(0);
        editor.TypeByte(65);
        editor.Undo();
    }
}
BENCHMARK(BM_InsertByteAtTheStart)->Arg(65536)->Arg(8 << 20);

void BM_FindNearTheEnd(benchmark::State& state) {
    qw::bytestring bytes = Bytes(state.range(0));
    bytes.replace(bytes.size() - 10, 4, "\xC9\xC9\xC9\xC9");
    qw::TByteEditor editor(bytes);
    for (auto _ : state) {
        editor.MoveTo(0);
        benchmark::DoNotOptimize(editor.Find("\xC9\xC9\xC9\xC9", true));
    }
}
BENCHMARK(BM_FindNearTheEnd)->Arg(65536)->Arg(8 << 20);

void BM_ReplaceManyPulses(benchmark::State& state) {
    std::vector<qw::TPulsePair> pairs;
    for (int k = 0; k < state.range(0); ++k) pairs.push_back({100 + k % 50, 1 + k % 3});
    for (auto _ : state) {
        qw::TSpectrumFile document;
        document.AddInfoBlock(qw::tzxpuretone, {300, 2168});
        benchmark::DoNotOptimize(qw::ReplacePulseBlocks(document, 0, 0, pairs, qw::tzxfile));
    }
}
BENCHMARK(BM_ReplaceManyPulses)->Arg(1000)->Arg(20000);

}  // namespace
