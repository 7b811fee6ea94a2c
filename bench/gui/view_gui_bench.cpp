// Drawing the editor document with Qt (offscreen platform): the layout pass of a long listing,
// a full repaint of an 800 x 600 view, and one typed character with its layout and repaint.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "basic/bastext.h"
#include "common/userinterface.h"
#include "document/document.h"
#include "document/insert.h"
#include "editor/blockedit.h"
#include "editor/builtin_charsets.h"
#include "editor/typing.h"
#include "editor/view.h"
#include "graphics/palette.h"
#include "platform/qtcanvas.h"

namespace {

using namespace qw;

// A program of varied lines: keywords, strings with colour codes, numbers, block graphics.
void listProgram(TEditorDocument& document, int lineCount) {
    std::vector<bytestring> lines;
    for (int i = 1; i <= lineCount; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
        case 0: lines.push_back(n + " PRINT AT " + std::to_string(i % 22) + ",0; INK 2;\"Score: \";s;\" \x10\x05" "bonus\""); break;
        case 1: lines.push_back(n + " LET x=x+" + std::to_string(i % 17) + ".25: IF x>255 THEN LET x=0: GO SUB 9000"); break;
        case 2: lines.push_back(n + " REM the main loop of part " + n + " \x81\x82\x83\x8F"); break;
        default: lines.push_back(n + " FOR j=1 TO 10: PLOT j*" + n + ",j: DRAW 10,-5: NEXT j"); break;
        }
    }
    TSilentUserInterface ui;
    bytestring program;
    if (!BasLinesToProgram(lines, tm_128k, program, ui) || !OpenBasicBlock(document, programblock, program, ui))
        std::abort();
}

struct TFixture {
    explicit TFixture(int lineCount) : view(document, palette) {
        InstallBuiltinCharsets(document.Charsets(), "");
        listProgram(document, lineCount);
        view.Layout(measure);
    }
    TULAColorPalette palette;
    TEditorDocument document;
    TDocumentView view;
    TQtCanvas measure;
};

void BM_LayoutListedProgram(benchmark::State& state) {
    TFixture fixture(int(state.range(0)));
    for (auto _ : state) {
        fixture.view.InvalidateLayout();
        fixture.view.Layout(fixture.measure);
        benchmark::DoNotOptimize(fixture.view.TotalHeight());
    }
    state.counters["lines"] = double(fixture.document.LineCount());
}
BENCHMARK(BM_LayoutListedProgram)->Arg(1400)->Unit(benchmark::kMillisecond);

void BM_FullRepaint800x600(benchmark::State& state) {
    TFixture fixture(1400);
    QImage picture(800, 600, QImage::Format_RGB32);
    const int top = fixture.view.TotalHeight() / 2;
    for (auto _ : state) {
        TQtCanvas canvas(picture);
        benchmark::DoNotOptimize(fixture.view.Paint(canvas, TRect{0, top, 800, 600}));
    }
}
BENCHMARK(BM_FullRepaint800x600)->Unit(benchmark::kMicrosecond);

void BM_FullRepaint800x600SinclairFont(benchmark::State& state) {
    TFixture fixture(1400);
    fixture.document.settings.sinclairFont = true;
    fixture.view.InvalidateLayout();
    fixture.view.Layout(fixture.measure);
    QImage picture(800, 600, QImage::Format_RGB32);
    const int top = fixture.view.TotalHeight() / 2;
    for (auto _ : state) {
        TQtCanvas canvas(picture);
        benchmark::DoNotOptimize(fixture.view.Paint(canvas, TRect{0, top, 800, 600}));
    }
}
BENCHMARK(BM_FullRepaint800x600SinclairFont)->Unit(benchmark::kMicrosecond);

// One typed character in the middle of the program: insertion, layout pass, repaint of the
// view around the caret. The caret line is put back every 100 characters (not timed).
void BM_TypeCharacter(benchmark::State& state) {
    TFixture fixture(int(state.range(0)));
    TEditorDocument& document = fixture.document;
    TTextPosition caret;
    document.RemoveCaret(caret);
    const std::size_t row = document.LineCount() / 2;
    document.PutCaret(TTextPosition{std::int32_t(document.Line(row).size() + 1), std::int32_t(row)});
    const bytestring original = document.Line(row);
    fixture.view.Layout(fixture.measure);
    TEditingContext context(document);
    QImage picture(800, 600, QImage::Format_RGB32);
    int typed = 0;
    for (auto _ : state) {
        InsertStringAtCaret(context, "a", undokind::insertingText);
        fixture.view.Layout(fixture.measure);
        const int top = std::max(0, fixture.view.Caret().lineTop - 300);
        TQtCanvas canvas(picture);
        benchmark::DoNotOptimize(fixture.view.Paint(canvas, TRect{0, top, 800, 600}));
        if (++typed == 100) {
            state.PauseTiming();
            document.SetLine(row, original);
            fixture.view.Layout(fixture.measure);
            typed = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TypeCharacter)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // widgets for the window benchmarks
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
