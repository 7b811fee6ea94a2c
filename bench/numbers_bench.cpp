// Spectrum number conversions: the listing and tokenizing of a program run them once per
// number in the text.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vocabulary/numbers.h"

namespace {

const std::vector<qw::extended>& sampleValues() {
    static const std::vector<qw::extended> values = {
        0, 1, -1, 10, 255, 32768, -65535, 65536, 0.1L, -0.5L, 1.0L / 3, 3.14159265358979L,
        1e10L, -1.5e-7L, 123456789.123L, 1e38L, 2.5e-39L, 0.0001L, 99999.99L, 7.25L,
    };
    return values;
}

std::vector<qw::bytestring> sampleBytes() {
    std::vector<qw::bytestring> out;
    for (qw::extended v : sampleValues()) out.push_back(qw::EncodeSpectrumNumber(v));
    return out;
}

void BM_EncodeSpectrumNumber(benchmark::State& state) {
    const auto& values = sampleValues();
    for (auto _ : state)
        for (qw::extended v : values) benchmark::DoNotOptimize(qw::EncodeSpectrumNumber(v));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_EncodeSpectrumNumber);

void BM_DecodeSpectrumNumber(benchmark::State& state) {
    const auto bytes = sampleBytes();
    for (auto _ : state)
        for (const auto& b : bytes) {
            int kind = 0;
            benchmark::DoNotOptimize(qw::DecodeSpectrumNumber(b, kind));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeSpectrumNumber);

void BM_WriteNumberText(benchmark::State& state) {
    const auto bytes = sampleBytes();
    for (auto _ : state)
        for (const auto& b : bytes) benchmark::DoNotOptimize(qw::WriteNumberText(b));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteNumberText);

void BM_ReadNumberText(benchmark::State& state) {
    // A program line with a mix of number texts between other characters.
    const std::string line = "10 LET a=1.5E+3+0.1*123456789.123-7/3.14159265358979+65536:GO TO 1e-7";
    const std::size_t count = 8;
    for (auto _ : state) {
        qw::bytestring output;
        std::size_t position = 1;
        std::size_t read = 0;
        while (position <= line.size()) {
            const char ch = line[position - 1];
            if ((ch >= '0' && ch <= '9') || ch == '.') {
                qw::extended value = 0;
                benchmark::DoNotOptimize(qw::ReadNumberText(line, position, output, value));
                ++read;
            } else {
                ++position;
            }
        }
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(output);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_ReadNumberText);

}  // namespace
