#include "bench_inputs.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace bench {

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Machine code: 64 KiB from the middle of a large program's text, where
// there is code rather than headers or tables. KOLVANELZ_BENCH_CODE names
// another file.
std::vector<uint8_t> machine_code() {
    const char* chosen = std::getenv("KOLVANELZ_BENCH_CODE");
    for (const std::string path : {chosen ? chosen : "", "/usr/bin/cmake", "/usr/bin/gdb", "/bin/bash"}) {
        if (path.empty()) continue;
        const std::vector<uint8_t> file = read_file(path);
        if (file.size() < 4 * input_size) continue;
        const auto start = file.begin() + static_cast<std::ptrdiff_t>(file.size() / 4);
        return {start, start + static_cast<std::ptrdiff_t>(input_size)};
    }
    return {};
}

// English text: the licence texts that every Debian system carries, one
// after another.
std::vector<uint8_t> text() {
    std::vector<uint8_t> bytes;
    for (const char* name : {"GPL-3", "GPL-2", "LGPL-2.1", "Apache-2.0", "MPL-2.0", "Artistic"}) {
        const std::vector<uint8_t> file = read_file(std::string("/usr/share/common-licenses/") + name);
        bytes.insert(bytes.end(), file.begin(), file.end());
        if (bytes.size() >= input_size) break;
    }
    if (bytes.size() < input_size) return {};
    bytes.resize(input_size);
    return bytes;
}

uint32_t next_random(uint32_t& rng_state) {
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 17;
    rng_state ^= rng_state << 5;
    return rng_state;
}

// 4-bit-per-pixel 8x8 tiles (32 bytes each, two pixels a byte, row by row)
// as a sprite sheet holds them: shapes of a few colours on a transparent
// background, with shading, outlines, dithered areas and repeated tiles.
std::vector<uint8_t> tiles() {
    std::vector<uint8_t> bytes;
    uint32_t rng_state = 0x2545F491u;
    while (bytes.size() < input_size) {
        const uint32_t kind = next_random(rng_state) % 8;
        const int base = 1 + static_cast<int>(next_random(rng_state) % 12);
        const int cx = static_cast<int>(next_random(rng_state) % 8);
        const int cy = static_cast<int>(next_random(rng_state) % 8);
        const int radius = 2 + static_cast<int>(next_random(rng_state) % 6);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; x += 2) {
                uint8_t pair = 0;
                for (int half = 0; half < 2; ++half) {
                    const int px = x + half;
                    const int dx = px - cx;
                    const int dy = y - cy;
                    int colour = 0;
                    switch (kind) {
                        case 0:
                            colour = 0;
                            break;  // empty tile
                        case 1:
                            colour = base;
                            break;  // solid fill
                        case 2:
                            colour = (px + y) % 2 ? base : base + 1;
                            break;  // dither
                        case 3:
                            colour = base + y / 3;
                            break;  // gradient
                        case 4:
                            colour = dx * dx + dy * dy <= radius * radius ? base : 0;  // blob
                            if (dx * dx + dy * dy == radius * radius) colour = 15;     // outline
                            break;
                        case 5:
                            colour = (px == cx || y == cy) ? 15 : 0;
                            break;  // lines
                        default:    // noisy shading
                            colour = base + static_cast<int>(next_random(rng_state) % 3);
                    }
                    pair = static_cast<uint8_t>(pair << 4 | (colour & 0x0F));
                }
                bytes.push_back(pair);
            }
        }
        // Sheets repeat tiles (animation frames, mirrored parts).
        if (bytes.size() >= 64 && next_random(rng_state) % 4 == 0) {
            const std::size_t from = (next_random(rng_state) % (bytes.size() / 32)) * 32;
            for (std::size_t i = 0; i < 32; ++i) bytes.push_back(bytes[from + i]);
        }
    }
    bytes.resize(input_size);
    return bytes;
}

std::vector<uint8_t> random_bytes(uint32_t letters) {
    std::vector<uint8_t> bytes(input_size);
    uint32_t rng_state = 0x9E3779B9u;
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(letters == 256 ? next_random(rng_state) >> 24
                                                : 'a' + next_random(rng_state) % letters);
    return bytes;
}

}  // namespace

std::vector<Input> load_inputs() {
    return {
        {"code", machine_code()},
        {"text", text()},
        {"tiles", tiles()},
        {"random", random_bytes(256)},
        {"one_byte", std::vector<uint8_t>(input_size, 0x41)},
        {"two_letters", random_bytes(2)},
    };
}

}  // namespace bench
