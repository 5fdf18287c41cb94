// A search for the scan's slowest inputs among periodic data, the kind that
// makes every period a credible block: random periods of 1 to 24 bytes drawn
// mostly from the bytes that make headers and tokens (0, '1', '2', the
// longest literal runs, match controls), each repeated to 1 MiB and scanned
// with every block's exact check. Prints the slowest patterns with their time
// per MiB, next to the time per MiB of the 8 MiB synthetic ROM.
//   scan_periodic_search [patterns=300] [salt=1]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kolvanelz.h"
#include "synthetic_rom.hpp"

namespace {

double seconds_to_scan(const std::vector<uint8_t>& bytes) {
    const auto start = std::chrono::steady_clock::now();
    const int64_t found = kolvanelz_scan(bytes.data(), bytes.size(), KOLVANELZ_SCAN_DEFAULT_MIN_SIZE,
                                         KOLVANELZ_SCAN_CHECK_EXACT, nullptr, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (found < 0) std::fprintf(stderr, "scan failed: %s\n", kolvanelz_error_text(static_cast<int32_t>(found)));
    return took.count();
}

struct Rng {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int patterns = argc > 1 ? std::atoi(argv[1]) : 300;
    Rng rng{argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1};
    std::ifstream in(KOLVANELZ_SAMPLES_DIR "/sample_text.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const synthetic_rom::Rom rom = synthetic_rom::make_rom(8u << 20, 1, text.str(), 200);
    const double rom_per_mib = seconds_to_scan(rom.bytes) / 8;
    std::printf("8 MiB ROM: %.2f ms per MiB\n", rom_per_mib * 1e3);

    static const uint8_t favoured[] = {0x00, 0x31, 0x32, 0x7F, 0x7E, 0x80, 0x81, 0xFF, 0xA7, 0x88, 0x01, 0x00};
    struct Result {
        double per_mib;
        std::vector<uint8_t> period;
    };
    std::vector<Result> results;
    for (int p = 0; p < patterns; ++p) {
        std::vector<uint8_t> period(1 + rng.next() % 24);
        for (uint8_t& byte : period) {
            byte = rng.next() % 4 == 0 ? static_cast<uint8_t>(rng.next()) : favoured[rng.next() % sizeof favoured];
        }
        if (period.size() >= 2) {  // most periods start a block header
            period[0] = 0;
            period[1] = rng.next() % 2 ? 0x31 : 0x32;
        }
        std::vector<uint8_t> bytes(1u << 20);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = period[i % period.size()];
        results.push_back({seconds_to_scan(bytes), period});
    }
    std::sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.per_mib > b.per_mib; });
    for (std::size_t i = 0; i < std::min<std::size_t>(10, results.size()); ++i) {
        std::printf("%8.2f ms per MiB (%5.1fx the ROM):", results[i].per_mib * 1e3, results[i].per_mib / rom_per_mib);
        for (const uint8_t byte : results[i].period) std::printf(" %02X", byte);
        std::printf("\n");
    }
    return 0;
}
