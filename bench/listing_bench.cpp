// Benchmarks of listing a program block of about 40 KB (about 1,400 lines) into editor text
// and into an editor document.
#include <benchmark/benchmark.h>

#include <string>

#include "basic/listing.h"
#include "basic/numbers.h"
#include "editor/document.h"

namespace {

qw::bytestring number(const char* text, qw::extended value) {
    return qw::bytestring(text) + qw::bytesOf({14}) + qw::EncodeSpectrumNumber(value);
}

qw::bytestring programLine(int lineNumber, const qw::bytestring& text) {
    qw::bytestring line;
    qw::appendByte(line, static_cast<unsigned>(lineNumber) >> 8);
    qw::appendByte(line, static_cast<unsigned>(lineNumber));
    qw::appendWordLE(line, static_cast<unsigned>(text.size() + 1));
    return line + text + "\r";
}

// A program of typical lines: PRINT AT with strings, LET with arithmetic, IF ... THEN GO TO,
// FOR loops and remarks, each number with its hidden 5-byte form.
const qw::bytestring& sampleProgram() {
    static const qw::bytestring program = [] {
        const qw::bytestring PRINT = qw::bytesOf({245}), AT = qw::bytesOf({172}), LET = qw::bytesOf({241}),
                             IF = qw::bytesOf({250}), THEN = qw::bytesOf({203}), GOTO = qw::bytesOf({236}),
                             FOR = qw::bytesOf({235}), TO = qw::bytesOf({204}), NEXT = qw::bytesOf({243}),
                             REM = qw::bytesOf({234}), INK = qw::bytesOf({217});
        qw::bytestring out;
        for (int k = 0; out.size() < 40000; ++k) {
            qw::bytestring text;
            switch (k % 5) {
                case 0:
                    text = PRINT + AT + number("12", 12) + "," + number("5", 5) + ";" + INK + number("2", 2) +
                           ";\"SCORE: \";s";
                    break;
                case 1:
                    text = LET + "score=score+" + number("10", 10) + "*" + number("1.5", 1.5L);
                    break;
                case 2:
                    text = IF + "a>" + number("5", 5) + THEN + GOTO + number("100", 100);
                    break;
                case 3:
                    text = FOR + "i=" + number("1", 1) + TO + number("20", 20) + ":" + NEXT + "i";
                    break;
                default:
                    text = REM + "move the player one step";
                    break;
            }
            out += programLine(10 + k, text);
        }
        return out;
    }();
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
