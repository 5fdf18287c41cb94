// The block scan through the shared library, as a program calls it: an
// 8 MiB synthetic ROM (code, pointer tables, tiles, text, padding, 200
// planted blocks) scanned without exact checks, with the check of overlapping
// candidates only, and with every block's exact check for comparison.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kolvanelz.h"
#include "synthetic_rom.hpp"

namespace {

const synthetic_rom::Rom& rom_8_mib() {
    static const synthetic_rom::Rom rom = [] {
        std::ifstream in(KOLVANELZ_SAMPLES_DIR "/sample_text.txt", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return synthetic_rom::make_rom(8u << 20, 1, text.str(), 200);
    }();
    return rom;
}

void scan(benchmark::State& state, uint32_t flags) {
    const synthetic_rom::Rom& rom = rom_8_mib();
    int64_t found = 0;
    for (auto _ : state) {
        found = kolvanelz_scan(rom.bytes.data(), rom.bytes.size(), KOLVANELZ_SCAN_DEFAULT_MIN_SIZE, flags, nullptr, 0);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rom.bytes.size()));
    state.counters["blocks"] = static_cast<double>(found);
}

void BM_scan_8mib(benchmark::State& state) {
    scan(state, 0);
}
void BM_scan_8mib_any_zero_byte(benchmark::State& state) {
    scan(state, KOLVANELZ_SCAN_ANY_ZERO_BYTE);
}
void BM_scan_8mib_check_exact(benchmark::State& state) {
    scan(state, KOLVANELZ_SCAN_CHECK_EXACT);
}

BENCHMARK(BM_scan_8mib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scan_8mib_any_zero_byte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scan_8mib_check_exact)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
