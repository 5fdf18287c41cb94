#include "bench_inputs.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

namespace bench {

namespace {

// A vector with room for an input and what a generator writes past its end
// before cutting it: it never grows. The allocator raises the size from which
// it maps fresh memory for each block once a mapped block is freed; a
// vector's growth (and the copies of an initializer list) would free blocks of
// 128 KiB and more before the benchmark starts, and the packers would be
// measured with an allocator tuned in a way no plain caller's is.
std::vector<uint8_t> room() {
    std::vector<uint8_t> bytes;
    bytes.reserve(input_size + 4096);
    return bytes;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Machine code: 64 KiB from the middle of a large program's text, where
// there is code rather than headers or tables. KOLVANELZ_BENCH_CODE names
// another file. Only those bytes are read: a whole program read into memory
// would leave the allocator tuned for large blocks, and the benchmark would
// no longer see what a caller sees.
std::vector<uint8_t> machine_code() {
    const char* chosen = std::getenv("KOLVANELZ_BENCH_CODE");
    for (const std::string path : {chosen ? chosen : "", "/usr/bin/cmake", "/usr/bin/gdb", "/bin/bash"}) {
        if (path.empty()) continue;
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        const auto size = static_cast<std::size_t>(std::max<std::streamoff>(0, file.tellg()));
        if (!file || size < 4 * input_size) continue;
        std::vector<uint8_t> bytes(input_size);
        file.seekg(static_cast<std::streamoff>(size / 4));
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(input_size));
        if (file) return bytes;
    }
    return {};
}

// English text: the licence texts that every Debian system carries, one
// after another.
std::vector<uint8_t> text() {
    std::vector<uint8_t> bytes = room();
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
    std::vector<uint8_t> bytes = room();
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

// A sprite sheet as games keep it: 4-bit 8x8 tiles (32 bytes, two pixels a
// byte, row by row), most of them transparent or one colour, and a few
// sprites (2x2 tiles, a filled shape with a one-pixel outline and a few
// details) that recur many times, some in a second colour. Packs below 5 %.
std::vector<uint8_t> tile_sheet() {
    constexpr int tile_bytes = 32;
    using Tile = std::array<uint8_t, tile_bytes>;
    uint32_t rng_state = 0x7F4A7C15u;
    const auto set_pixel = [](Tile& tile, int x, int y, int colour) {
        uint8_t& pair = tile[static_cast<std::size_t>(y * 4 + x / 2)];
        pair = x % 2 ? static_cast<uint8_t>((pair & 0xF0) | colour) : static_cast<uint8_t>((pair & 0x0F) | colour << 4);
    };
    // A sprite of 16x16 pixels: an ellipse filled with `fill`, its edge in
    // colour 1, a few pixels of detail; cut into four tiles.
    const auto sprite = [&](int fill) {
        std::array<Tile, 4> parts{};
        const int rx = 4 + static_cast<int>(next_random(rng_state) % 4);
        const int ry = 4 + static_cast<int>(next_random(rng_state) % 4);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int dx = x - 8;
                const int dy = y - 8;
                const int inside = dx * dx * ry * ry + dy * dy * rx * rx - rx * rx * ry * ry;
                int colour = 0;
                if (inside <= 0) colour = fill;
                if (inside <= 0 && inside > -2 * rx * ry * (rx + ry)) colour = 1;  // outline
                if (colour == fill && next_random(rng_state) % 16 == 0)
                    colour = 2 + static_cast<int>(next_random(rng_state) % 3);
                set_pixel(parts[static_cast<std::size_t>((y / 8) * 2 + x / 8)], x % 8, y % 8, colour);
            }
        }
        return parts;
    };
    std::vector<std::array<Tile, 4>> sprites;
    for (int i = 0; i < 6; ++i) sprites.push_back(sprite(5 + i));
    std::vector<uint8_t> bytes = room();
    const auto put = [&bytes](const Tile& tile) { bytes.insert(bytes.end(), tile.begin(), tile.end()); };
    while (bytes.size() < input_size) {
        const uint32_t kind = next_random(rng_state) % 16;
        if (kind < 7) {
            put(Tile{});  // transparent
        } else if (kind < 10) {
            Tile solid;
            solid.fill(static_cast<uint8_t>(0x11 * (3 + next_random(rng_state) % 2)));
            for (int i = 0; i < 1 + static_cast<int>(next_random(rng_state) % 8); ++i) put(solid);
        } else {
            for (const Tile& part : sprites[next_random(rng_state) % sprites.size()]) put(part);
        }
    }
    bytes.resize(input_size);
    return bytes;
}

// A chunk of a few KiB (records of a small alphabet with runs, as level or
// script data look) repeated to the whole input, each copy with sparse
// single-byte edits.
std::vector<uint8_t> near_repeats() {
    uint32_t rng_state = 0x1B873593u;
    std::vector<uint8_t> chunk(2048 + next_random(rng_state) % 2048);
    for (std::size_t i = 0; i < chunk.size();) {
        const uint8_t value = static_cast<uint8_t>(next_random(rng_state) % 24);
        const std::size_t run = 1 + next_random(rng_state) % 4;
        for (std::size_t k = 0; k < run && i < chunk.size(); ++k) chunk[i++] = value;
    }
    std::vector<uint8_t> bytes = room();
    while (bytes.size() < input_size) {
        const std::size_t start = bytes.size();
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        for (int edit = 0; edit < 3; ++edit) {
            bytes[start + next_random(rng_state) % chunk.size()] = static_cast<uint8_t>(next_random(rng_state));
        }
    }
    bytes.resize(input_size);
    return bytes;
}

// A tilemap: 16-bit big-endian words (tile index, palette and flip bits),
// 64 a row, mostly the empty tile and a few background tiles, with a few
// pictures whose tiles count up row by row.
std::vector<uint8_t> tilemap() {
    uint32_t rng_state = 0x85EBCA6Bu;
    constexpr int row = 64;
    std::vector<uint16_t> words(input_size / 2 + 1, 0);
    const uint16_t background[] = {0x0001, 0x0002, 0x2001, 0x0003};
    for (std::size_t i = 0; i < words.size();) {
        const uint16_t value = next_random(rng_state) % 3 == 0 ? background[next_random(rng_state) % 4] : 0;
        const std::size_t run = 1 + next_random(rng_state) % 24;
        for (std::size_t k = 0; k < run && i < words.size(); ++k) words[i++] = value;
    }
    for (int picture = 0; picture < 24; ++picture) {
        const int width = 4 + static_cast<int>(next_random(rng_state) % 12);
        const int height = 4 + static_cast<int>(next_random(rng_state) % 8);
        const std::size_t corner = next_random(rng_state) % (words.size() - static_cast<std::size_t>(height * row));
        const uint16_t first = static_cast<uint16_t>(0x4000 | (0x100 + picture * 0x80));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                words[corner + static_cast<std::size_t>(y * row + x)] = static_cast<uint16_t>(first + y * width + x);
            }
        }
    }
    std::vector<uint8_t> bytes = room();
    for (const uint16_t word : words) {
        bytes.push_back(static_cast<uint8_t>(word >> 8));
        bytes.push_back(static_cast<uint8_t>(word & 0xFF));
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
    std::vector<Input> inputs;
    inputs.reserve(16);  // with_prefixes() and with_pieces() add six each
    const auto add = [&inputs](const char* name, std::vector<uint8_t>&& bytes) {
        inputs.push_back(Input{name, std::move(bytes), {}});
    };
    add("code", machine_code());
    add("text", text());
    add("tiles", tiles());
    add("random", random_bytes(256));
    add("one_byte", std::vector<uint8_t>(input_size, 0x41));
    add("two_letters", random_bytes(2));
    add("tile_sheet", tile_sheet());
    add("near_repeats", near_repeats());
    add("tilemap", tilemap());
    return inputs;
}

namespace {

// Adds, for code and text, what `make(input, size)` makes of them at 1, 4
// and 16 KiB.
template <typename Make>
std::vector<Input> with_sizes(std::vector<Input> inputs, const Make& make) {
    std::vector<Input> added;
    for (const Input& input : inputs) {
        if ((input.name != "code" && input.name != "text") || input.bytes.empty()) continue;
        for (const std::size_t kib : {std::size_t{1}, std::size_t{4}, std::size_t{16}}) {
            added.push_back(make(input, kib));
        }
    }
    for (Input& input : added) inputs.push_back(std::move(input));
    return inputs;
}

}  // namespace

std::vector<Input> with_prefixes(std::vector<Input> inputs) {
    return with_sizes(std::move(inputs), [](const Input& input, std::size_t kib) {
        const auto end = input.bytes.begin() + static_cast<std::ptrdiff_t>(kib << 10);
        return Input{input.name + "." + std::to_string(kib) + "k", std::vector<uint8_t>(input.bytes.begin(), end), {}};
    });
}

std::vector<Input> with_pieces(std::vector<Input> inputs) {
    return with_sizes(std::move(inputs), [](const Input& input, std::size_t kib) {
        Input cut{input.name + ".pieces" + std::to_string(kib) + "k", input.bytes, {}};
        for (std::size_t at = 0; at < input.bytes.size(); at += kib << 10) {
            const std::size_t end = std::min(input.bytes.size(), at + (kib << 10));
            cut.pieces.emplace_back(input.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    input.bytes.begin() + static_cast<std::ptrdiff_t>(end));
        }
        return cut;
    });
}

}  // namespace bench
