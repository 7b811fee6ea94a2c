// TZX reading and writing on a large tape of many small blocks: a few MB of standard and turbo
// records, pulse blocks, texts, archive info groups and generalized data, some hundred
// thousand blocks in all.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/spectrumfile.h"
#include "library/tap.h"
#include "library/tzx.h"
#include "library/tzxwrite.h"

namespace {

using qw::bytestring;

void byte(bytestring& s, unsigned v) { qw::appendByte(s, v); }
void word(bytestring& s, unsigned v) { qw::appendWordLE(s, v); }
void dword(bytestring& s, std::uint32_t v) { qw::appendDWordLE(s, v); }
void text(bytestring& s, const std::string& t) {
    byte(s, static_cast<unsigned>(t.size()));
    s += t;
}

bytestring filler(std::size_t n, unsigned seed) {
    bytestring s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return s;
}

bytestring record(int flag, const bytestring& data) {
    bytestring r;
    byte(r, static_cast<unsigned>(flag));
    r += data;
    byte(r, qw::TapeChecksum(flag, data));
    return r;
}

bytestring codeHeader(unsigned i) {
    bytestring h;
    byte(h, 3);
    h += "BENCH" + std::to_string(10000 + i % 90000);
    word(h, 40);
    word(h, 32768);
    word(h, 32768);
    return h;
}

// About 4 MB.
const bytestring& largeTzx() {
    static const bytestring tzx = [] {
        bytestring t = std::string(qw::kTzxSignature);
        byte(t, 0x1A);
        byte(t, 1);
        byte(t, 20);
        for (unsigned i = 0; t.size() < 4u << 20; ++i) {
            const bytestring header = record(0, codeHeader(i));
            byte(t, 0x10);
            word(t, 1000);
            word(t, static_cast<unsigned>(header.size()));
            t += header;
            const bytestring data = record(255, filler(40, i));
            byte(t, 0x11);
            for (unsigned v : {2168u, 667u, 735u, 855u, 1710u, 3223u}) word(t, v);
            byte(t, 8);
            word(t, 500);
            qw::appendWordLE(t, static_cast<unsigned>(data.size()));
            byte(t, 0);
            t += data;
            byte(t, 0x12);
            word(t, 2168);
            word(t, 100);
            byte(t, 0x13);
            byte(t, 3);
            for (unsigned v : {2168u, 2168u, 667u}) word(t, v);
            byte(t, 0x20);
            word(t, 200 + i % 100);
            byte(t, 0x30);
            text(t, "Part " + std::to_string(i));
            bytestring info;
            byte(info, 2);
            byte(info, 0);
            text(info, "Bench");
            byte(info, 0xFF);
            text(info, "Comment " + std::to_string(i));
            byte(t, 0x32);
            word(t, static_cast<unsigned>(info.size()));
            t += info;
            // Generalized data: two one-pulse data symbols and 32 bits.
            bytestring gdb;
            word(gdb, 0);
            dword(gdb, 0);
            byte(gdb, 0);
            byte(gdb, 0);
            dword(gdb, 32);
            byte(gdb, 1);
            byte(gdb, 2);
            byte(gdb, 0);
            word(gdb, 855);
            byte(gdb, 0);
            word(gdb, 1710);
            gdb += filler(4, i);
            byte(t, 0x19);
            dword(t, static_cast<std::uint32_t>(gdb.size()));
            t += gdb;
        }
        return t;
    }();
    return tzx;
}

void load(qw::TSpectrumFile& document) {
    if (qw::LoadTzx(document, largeTzx(), qw::TLoadOptions{}) != 0) std::abort();
}

void BM_TzxLoad(benchmark::State& state) {
    for (auto _ : state) {
        qw::TSpectrumFile document;
        load(document);
        benchmark::DoNotOptimize(document.GetBlockCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(largeTzx().size()));
}
BENCHMARK(BM_TzxLoad)->Unit(benchmark::kMillisecond);

void BM_TzxSave(benchmark::State& state) {
    qw::TSpectrumFile document;
    load(document);
    qw::TSaveOptions options;
    options.showErrors = false;
    for (auto _ : state) {
        bytestring out;
        qw::TTzxWriteState result;
        if (qw::SaveTzx(document, out, result, options) != 0 || out != largeTzx()) std::abort();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(largeTzx().size()));
    state.counters["blocks"] = document.GetBlockCount();
}
BENCHMARK(BM_TzxSave)->Unit(benchmark::kMillisecond);

void BM_TzxLoadAndSave(benchmark::State& state) {
    qw::TSaveOptions options;
    options.showErrors = false;
    for (auto _ : state) {
        qw::TSpectrumFile document;
        load(document);
        bytestring out;
        bool notAllSaved = false;
        if (qw::SaveTzx(document, out, notAllSaved, options) != 0) std::abort();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(largeTzx().size()));
}
BENCHMARK(BM_TzxLoadAndSave)->Unit(benchmark::kMillisecond);

}  // namespace
