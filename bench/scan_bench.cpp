// The block scan through the shared library, as a program calls it: an
// 8 MiB synthetic ROM (code, pointer tables, tiles, text, padding, 200
// planted blocks) scanned without exact checks, with the check of overlapping
// candidates only, and with every block's exact check for comparison; and
// 8 MiB of the periodic data that is the scan's worst case (every period
// starts a credible block that overlaps the next ones).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kolvanelz.h"
#include "synthetic_rom.hpp"

namespace {

constexpr std::size_t eight_mib = 8u << 20;

const synthetic_rom::Rom& rom_8_mib() {
    static const synthetic_rom::Rom rom = [] {
        std::ifstream in(KOLVANELZ_SAMPLES_DIR "/sample_text.txt", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return synthetic_rom::make_rom(eight_mib, 1, text.str(), 200);
    }();
    return rom;
}

std::vector<uint8_t> repeated(const std::vector<uint8_t>& period) {
    std::vector<uint8_t> bytes(eight_mib);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = period[i % period.size()];
    return bytes;
}

void scan(benchmark::State& state, const std::vector<uint8_t>& bytes, uint32_t flags) {
    int64_t found = 0;
    for (auto _ : state) {
        found = kolvanelz_scan(bytes.data(), bytes.size(), KOLVANELZ_SCAN_DEFAULT_MIN_SIZE, flags, nullptr, 0);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["blocks"] = static_cast<double>(found);
}

void BM_scan_8mib(benchmark::State& state) {
    scan(state, rom_8_mib().bytes, 0);
}
void BM_scan_8mib_any_zero_byte(benchmark::State& state) {
    scan(state, rom_8_mib().bytes, KOLVANELZ_SCAN_ANY_ZERO_BYTE);
}
void BM_scan_8mib_check_exact(benchmark::State& state) {
    scan(state, rom_8_mib().bytes, KOLVANELZ_SCAN_CHECK_EXACT);
}

// Every 4th offset a credible 42,879-byte block of method '2'.
void BM_scan_periodic_00_32_7F_A7(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = repeated({0x00, 0x32, 0x7F, 0xA7});
    scan(state, bytes, static_cast<uint32_t>(state.range(0)));
}
void BM_scan_periodic_00_32_00_FF_7F_88(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = repeated({0x00, 0x32, 0x00, 0xFF, 0x7F, 0x88});
    scan(state, bytes, static_cast<uint32_t>(state.range(0)));
}
// Every 4th offset a 132-byte block of method '1': two million candidates.
void BM_scan_periodic_00_31_80_00(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = repeated({0x00, 0x31, 0x80, 0x00});
    scan(state, bytes, static_cast<uint32_t>(state.range(0)));
}

BENCHMARK(BM_scan_8mib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scan_8mib_any_zero_byte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scan_8mib_check_exact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scan_periodic_00_32_7F_A7)->Arg(0)->Arg(KOLVANELZ_SCAN_CHECK_EXACT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scan_periodic_00_32_00_FF_7F_88)->Arg(0)->Arg(KOLVANELZ_SCAN_CHECK_EXACT)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scan_periodic_00_31_80_00)->Arg(0)->Arg(KOLVANELZ_SCAN_CHECK_EXACT)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
