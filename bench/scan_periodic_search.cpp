// A search for the scan's slowest inputs among periodic and near-periodic
// data, the kind that makes every period start a long walk or a credible
// block: random periods of 1 to 24 bytes drawn mostly from the bytes that
// make headers and tokens (0, '1', '2', the longest literal runs, match
// controls), in four shapes: repeated as they are; with a byte changed every
// N periods; two patterns in turn (a periods of one, b of the other); and a
// pattern with a run of one byte inside it. Each input is 1 MiB, scanned
// with every block's exact check, and with `any` also without the zero-byte
// rule (which only the library offers). Prints the slowest inputs with their
// time per MiB, next to the time per MiB of the 8 MiB synthetic ROM.
//   scan_periodic_search [inputs=300] [salt=1] [any]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kolvanelz.h"
#include "synthetic_rom.hpp"

namespace {

double seconds_to_scan(const std::vector<uint8_t>& bytes, uint32_t flags) {
    const auto start = std::chrono::steady_clock::now();
    const int64_t found =
        kolvanelz_scan(bytes.data(), bytes.size(), KOLVANELZ_SCAN_DEFAULT_MIN_SIZE, flags, nullptr, 0);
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
    uint32_t below(uint32_t n) { return next() % n; }
};

std::vector<uint8_t> random_period(Rng& rng) {
    static const uint8_t favoured[] = {0x00, 0x31, 0x32, 0x7F, 0x7E, 0x80, 0x81, 0xFF, 0xA7, 0x88, 0x01, 0x00};
    std::vector<uint8_t> period(1 + rng.below(24));
    for (uint8_t& byte : period) {
        byte = rng.below(4) == 0 ? static_cast<uint8_t>(rng.next()) : favoured[rng.below(sizeof favoured)];
    }
    if (period.size() >= 2) {  // most periods hold a block header
        const std::size_t at = rng.below(3) == 0 ? rng.below(static_cast<uint32_t>(period.size() - 1)) : 0;
        period[at] = rng.below(4) == 0 ? period[at] : 0;
        period[at + 1] = rng.below(2) ? 0x31 : 0x32;
    }
    return period;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char digits[4];
    for (const uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, " %02X", byte);
        text += digits;
    }
    return text;
}

struct Input {
    std::string shape;
    std::vector<uint8_t> bytes;
};

// One input of a random shape, 1 MiB.
Input random_input(Rng& rng) {
    constexpr std::size_t length = std::size_t{1} << 20;
    std::vector<uint8_t> period = random_period(rng);
    std::string shape;
    std::size_t every = 0;
    switch (rng.below(4)) {
        case 0:
            shape = "periodic" + hex(period);
            break;
        case 1:
            every = 1 + rng.below(255);
            shape = "edit every " + std::to_string(every) + " periods," + hex(period);
            break;
        case 2: {
            const std::vector<uint8_t> other = random_period(rng);
            const uint32_t a = 1 + rng.below(64);
            const uint32_t b = 1 + rng.below(64);
            shape = std::to_string(a) + " x" + hex(period) + " then " + std::to_string(b) + " x" + hex(other);
            std::vector<uint8_t> both;
            for (uint32_t i = 0; i < a; ++i) both.insert(both.end(), period.begin(), period.end());
            for (uint32_t i = 0; i < b; ++i) both.insert(both.end(), other.begin(), other.end());
            period = both;
            if (rng.below(2)) every = 1 + rng.below(8);
            if (every) shape += ", edit every " + std::to_string(every);
            break;
        }
        default: {
            const std::size_t at = rng.below(static_cast<uint32_t>(period.size() + 1));
            const std::size_t run = 2 + rng.below(200);
            const auto byte = static_cast<uint8_t>(rng.below(2) ? 0x7F : rng.next());
            period.insert(period.begin() + static_cast<std::ptrdiff_t>(at), run, byte);
            every = rng.below(2) ? 1 + rng.below(255) : 0;
            shape = "run of " + std::to_string(run) + " x " + hex({byte}) + " at " + std::to_string(at) + " of" +
                    hex(std::vector<uint8_t>(period.begin(), period.begin() + static_cast<std::ptrdiff_t>(at))) + " |" +
                    hex(std::vector<uint8_t>(period.begin() + static_cast<std::ptrdiff_t>(at + run), period.end()));
            if (every) shape += ", edit every " + std::to_string(every);
            break;
        }
    }
    std::vector<uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = period[i % period.size()];
    if (every > 0) {
        // As fuzz_scan_periodic edits: the last byte of every `every`-th
        // period, each time by another amount.
        const std::size_t step = every * period.size();
        std::size_t n = 0;
        for (std::size_t at = step - 1; at < length; at += step, ++n) {
            bytes[at] = static_cast<uint8_t>(bytes[at] + 1 + n);
        }
    }
    return {shape, bytes};
}

}  // namespace

int main(int argc, char** argv) {
    const int inputs = argc > 1 ? std::atoi(argv[1]) : 300;
    Rng rng{argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1};
    const bool any_zero_byte = argc > 3 && std::strcmp(argv[3], "any") == 0;
    std::ifstream in(KOLVANELZ_SAMPLES_DIR "/sample_text.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const synthetic_rom::Rom rom = synthetic_rom::make_rom(8u << 20, 1, text.str(), 200);
    const double rom_per_mib = seconds_to_scan(rom.bytes, KOLVANELZ_SCAN_CHECK_EXACT) / 8;
    std::printf("8 MiB ROM: %.2f ms per MiB\n", rom_per_mib * 1e3);

    struct Result {
        double per_mib;
        uint32_t flags;
        std::string shape;
    };
    std::vector<Result> results;
    for (int i = 0; i < inputs; ++i) {
        const Input input = random_input(rng);
        for (const uint32_t flags :
             {KOLVANELZ_SCAN_CHECK_EXACT, KOLVANELZ_SCAN_CHECK_EXACT | KOLVANELZ_SCAN_ANY_ZERO_BYTE}) {
            if ((flags & KOLVANELZ_SCAN_ANY_ZERO_BYTE) != 0 && !any_zero_byte) continue;
            results.push_back({seconds_to_scan(input.bytes, flags), flags, input.shape});
        }
    }
    std::sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.per_mib > b.per_mib; });
    for (std::size_t i = 0; i < std::min<std::size_t>(10, results.size()); ++i) {
        std::printf(
            "%8.2f ms per MiB (%5.1fx the ROM)%s: %s\n", results[i].per_mib * 1e3, results[i].per_mib / rom_per_mib,
            (results[i].flags & KOLVANELZ_SCAN_ANY_ZERO_BYTE) != 0 ? ", any zero byte" : "", results[i].shape.c_str());
    }
    return 0;
}
