// Opening a large tape (5 MB in 1,700 blocks: a program, then code files) in the main window
// (offscreen), beside what `qw blocks` does with it: the load and every row's texts. The window
// should cost little more than the listing.
#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../bench_program.h"
#include "../bench_tapes.h"
#include "common/userinterface.h"
#include "gui/mainform.h"
#include "library/blocklist.h"
#include "library/spectrumfile.h"

namespace {

using namespace qw;
using namespace qw::bench;

// The tape file, written once into a temporary folder.
const std::string& largeTapePath() {
    static QTemporaryDir folder;
    static const std::string path = [] {
        bytestring tape;
        const bytestring prog = SampleProgram(2000);
        const int length = static_cast<int>(prog.size());
        AppendTapRecord(tape, 0, TapeHeader(0, "prog", length, 10, length));
        AppendTapRecord(tape, 255, prog);
        for (unsigned i = 0; i < 849; ++i) {
            AppendTapRecord(tape, 0, TapeHeader(3, "blk" + std::to_string(i), 6100, 32768, 32768));
            AppendTapRecord(tape, 255, Filler(6100, i));
        }
        const std::string name = folder.filePath(QStringLiteral("large.tap")).toStdString();
        std::ofstream(name, std::ios::binary).write(tape.data(), static_cast<std::streamsize>(tape.size()));
        return name;
    }();
    return path;
}

void BM_BlocksListingLargeTape(benchmark::State& state) {
    TSilentUserInterface ui;
    TContainerLoadOptions options;
    options.showProgress = false;
    for (auto _ : state) {
        TSpectrumFile document;
        if (LoadContainerPath(document, largeTapePath(), ui, options) == invalidfile) std::abort();
        const std::string out = BlockRowsText(document);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BlocksListingLargeTape)->Unit(benchmark::kMillisecond);

// A new window (made and shown outside the timing) opens the file, lists the program in the
// editor, shows the block list and paints; `passes` event loop passes follow the open (the
// first paints what the window shows, later ones finish the layout of a long program).
void OpenInNewWindow(benchmark::State& state, const QString& path, int passes = 1) {
    TSilentUserInterface ui;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TMainForm window{QString()};
            window.SetUserInterface(&ui);
            window.resize(900, 640);
            window.show();
            QCoreApplication::processEvents();
            state.ResumeTiming();
            if (!window.OpenFile(path)) std::abort();
            for (int k = 0; k < passes; ++k) QCoreApplication::processEvents();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_WindowOpenLargeTape(benchmark::State& state) { OpenInNewWindow(state, QString::fromStdString(largeTapePath())); }
BENCHMARK(BM_WindowOpenLargeTape)->Unit(benchmark::kMillisecond);

void BM_WindowOpenLargeTapeAndIdle(benchmark::State& state) {
    OpenInNewWindow(state, QString::fromStdString(largeTapePath()), 3);
}
BENCHMARK(BM_WindowOpenLargeTapeAndIdle)->Unit(benchmark::kMillisecond);

// The same for the bundled sample: what the window itself costs to open a file.
void BM_WindowOpenSample(benchmark::State& state) { OpenInNewWindow(state, QStringLiteral(QW_SAMPLE_TAPE)); }
BENCHMARK(BM_WindowOpenSample)->Unit(benchmark::kMillisecond);

}  // namespace

