// Benchmarks of the document view on a canvas with fixed metrics: the layout pass of a listed
// program of about 1,400 lines, a full repaint of an 800 x 600 view, and one typed character
// (insertion at the caret, layout pass and repaint of the view) on documents of different
// lengths, whose cost should not depend on the length.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "basic/listing.h"
#include "bench_program.h"
#include "common/userinterface.h"
#include "document/document.h"
#include "document/insert.h"
#include "editor/typing.h"
#include "editor/view.h"
#include "graphics/palette.h"
#include "support/fixed_canvas.h"

namespace {

// A document holding a listed program in Basic mode.
struct TListedDocument {
    qw::TEditorDocument document;
    qw::TULAColorPalette palette;
    qw::TDocumentView view{document, palette};
    qw::test::TFixedCanvas canvas;

    explicit TListedDocument(int lines) {
        canvas.recording = false;
        qw::TEditingContext context(document);
        qw::TSilentUserInterface ui;
        qw::ListProgram(context, qw::bench::SampleProgram(lines), ui);
        view.Layout(canvas);
    }
};

void BM_LayoutListedProgram(benchmark::State& state) {
    TListedDocument listed(1400);
    for (auto _ : state) {
        listed.view.InvalidateLayout();
        listed.view.Layout(listed.canvas);
        benchmark::DoNotOptimize(listed.view.TotalHeight());
    }
    state.counters["lines"] = static_cast<double>(listed.document.LineCount());
}
BENCHMARK(BM_LayoutListedProgram)->Unit(benchmark::kMicrosecond);

void BM_RepaintView(benchmark::State& state) {
    TListedDocument listed(1400);
    const qw::TRect view{0, listed.view.TotalHeight() / 2, 800, 600};
    for (auto _ : state) benchmark::DoNotOptimize(listed.view.Paint(listed.canvas, view));
}
BENCHMARK(BM_RepaintView)->Unit(benchmark::kMicrosecond);

// One typed character: insertion at the caret, the layout pass and the repaint of the view that
// shows the caret. The caret line is put back between iterations (not timed), so that every
// iteration types into the same line. The caret stands on row 10 or in the middle of the
// document. A letter goes in without keyword replacement; a blank runs it on the line.
void typeCharacter(benchmark::State& state, bool middle, std::string_view typed) {
    const int lines = static_cast<int>(state.range(0));
    TListedDocument listed(lines);
    qw::TEditorDocument& document = listed.document;
    qw::TTextPosition removed;
    document.RemoveCaret(removed);
    const auto row = static_cast<std::int32_t>(middle ? document.LineCount() / 2 : 10);
    document.PutCaret({static_cast<std::int32_t>(document.Line(row).size() + 1), row});
    document.CollapseSelection({1, row});
    const qw::bytestring original = document.Line(row);
    listed.view.Layout(listed.canvas);
    int scrollX = 0, scrollY = 0;
    listed.view.ScrollToCaret(scrollX, scrollY, 800, 600);
    const qw::TRect view{scrollX, scrollY, 800, 600};
    qw::TEditingContext context(document);

    for (auto _ : state) {
        qw::InsertStringAtCaret(context, typed, qw::undokind::insertingText);
        listed.view.Layout(listed.canvas);
        listed.view.Paint(listed.canvas, view);

        state.PauseTiming();
        document.SetLine(static_cast<std::size_t>(row), original);
        listed.view.Layout(listed.canvas);
        state.ResumeTiming();
    }
}

void BM_TypeCharacter(benchmark::State& state) { typeCharacter(state, false, "a"); }
BENCHMARK(BM_TypeCharacter)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_TypeCharacterMidDocument(benchmark::State& state) { typeCharacter(state, true, "a"); }
BENCHMARK(BM_TypeCharacterMidDocument)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_TypeBlank(benchmark::State& state) { typeCharacter(state, false, " "); }
BENCHMARK(BM_TypeBlank)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The view's share of a keystroke: a changed caret line, the layout pass and the repaint.
void BM_LayoutAndPaintAfterLineChange(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    TListedDocument listed(lines);
    qw::TEditorDocument& document = listed.document;
    qw::TTextPosition removed;
    document.RemoveCaret(removed);
    const auto row = static_cast<std::size_t>(document.LineCount() / 2);
    document.PutCaret({static_cast<std::int32_t>(document.Line(row).size() + 1), static_cast<std::int32_t>(row)});
    listed.view.Layout(listed.canvas);
    int scrollX = 0, scrollY = 0;
    listed.view.ScrollToCaret(scrollX, scrollY, 800, 600);
    const qw::TRect view{scrollX, scrollY, 800, 600};
    const qw::bytestring original = document.Line(row);
    qw::bytestring typed = original;
    typed.insert(typed.size() - 1, "a");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        document.SetLine(row, flip ? typed : original);
        listed.view.Layout(listed.canvas);
        listed.view.Paint(listed.canvas, view);
    }
}
BENCHMARK(BM_LayoutAndPaintAfterLineChange)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
