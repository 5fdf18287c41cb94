/*
 * Builds test inputs, most of them from the caller's random generator, the rest from hex text or
 * the start of a file. No generator state is kept here, so the same seed and the same order of
 * calls give the same bytes. Adding, dropping or reordering a draw therefore changes every input
 * made later from that generator.
 */
#include "test_inputs.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace kolvanelz::test {

namespace {

uint8_t letter(Rng& rng, int alphabet) {
    if (alphabet >= 256) return static_cast<uint8_t>(rng() & 0xFF);
    return static_cast<uint8_t>('a' + static_cast<int>(rng() % static_cast<uint32_t>(alphabet)));
}

int32_t below(Rng& rng, int32_t bound) {
    // The bound must be positive, as it is the divisor; results run from 0 to bound - 1.
    return static_cast<int32_t>(rng() % static_cast<uint32_t>(bound));
}

Bytes file_prefix(const char* path, int32_t limit) {
    std::ifstream file(path, std::ios::binary);
    // The whole file is read before the cut, and one that cannot be opened gives an empty vector.
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (static_cast<int32_t>(bytes.size()) > limit) bytes.resize(static_cast<size_t>(limit));
    return bytes;
}

}  // namespace

Bytes random_letters(Rng& rng, int32_t size, int alphabet) {
    Bytes bytes(static_cast<size_t>(size));
    for (auto& b : bytes) b = letter(rng, alphabet);
    return bytes;
}

Bytes self_copies(Rng& rng, int32_t size, int alphabet) {
    Bytes bytes;
    bytes.reserve(static_cast<size_t>(size));
    while (static_cast<int32_t>(bytes.size()) < size) {
        const auto have = static_cast<int32_t>(bytes.size());
        // The first byte must be a letter, as there is nothing to copy yet and below() cannot take
        // a bound of 0.
        if (have == 0 || below(rng, 4) == 0) {
            bytes.push_back(letter(rng, alphabet));
            continue;
        }
        const int32_t distance = 1 + below(rng, have);
        const int32_t length = std::min(1 + below(rng, 40), size - have);
        // The index is taken afresh from the growing vector, so a copy longer than its distance
        // repeats itself: after "ab", distance 2 and length 5 append "ababa".
        for (int32_t i = 0; i < length; ++i) bytes.push_back(bytes[bytes.size() - static_cast<size_t>(distance)]);
        if (below(rng, 3) == 0) bytes.back() = letter(rng, alphabet);
    }
    return bytes;
}

int32_t sweep_size(int trial, Rng& rng) {
    constexpr int first_sizes = 12;
    constexpr auto edges = static_cast<int>(std::size(literal_edge_sizes));
    // Trials 0 to 11 return themselves, 12 to 19 walk the edge sizes from 127 to 512, and later
    // ones draw 0 to 400. Only those later ones advance the generator.
    if (trial < first_sizes) return trial;
    if (trial < first_sizes + edges) return literal_edge_sizes[trial - first_sizes];
    return below(rng, 401);
}

Bytes repeated_half(Rng& rng, int32_t size, int alphabet) {
    Bytes bytes = random_letters(rng, size - size / 2, alphabet);
    bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + size / 2);
    return bytes;
}

Bytes tiles(Rng& rng, int32_t size) {
    constexpr int tile_bytes = 32;
    constexpr int row_bytes = 4;
    constexpr int distinct_tiles = 24;
    std::vector<Bytes> set(distinct_tiles, Bytes(tile_bytes));
    for (Bytes& tile : set) {
        // Colour 0 and two draws from 1 to 15, which may coincide, so a tile has at most three
        // colours.
        const uint8_t colours[] = {0, static_cast<uint8_t>(1 + below(rng, 15)),
                                   static_cast<uint8_t>(1 + below(rng, 15))};
        for (auto& b : tile) {
            const auto high = colours[below(rng, 3)];
            const auto low = below(rng, 4) == 0 ? colours[below(rng, 3)] : high;
            b = static_cast<uint8_t>(high << 4 | low);
        }
    }
    Bytes bytes;
    while (static_cast<int32_t>(bytes.size()) < size) {
        const Bytes& tile = set[static_cast<size_t>(below(rng, distinct_tiles))];
        const bool mirrored = below(rng, 4) == 0;
        for (int row = 0; row < tile_bytes / row_bytes; ++row) {
            for (int i = 0; i < row_bytes; ++i) {
                const int from = mirrored ? row_bytes - 1 - i : i;
                uint8_t b = tile[static_cast<size_t>(row * row_bytes + from)];
                // Each byte holds two pixels, so mirroring a row needs the nibbles swapped as well
                // as the bytes reversed: 12 34 56 78 becomes 87 65 43 21.
                if (mirrored) b = static_cast<uint8_t>(b << 4 | b >> 4);
                bytes.push_back(b);
            }
        }
    }
    // Tiles are appended whole, so the last may overrun: a size of 40 builds 64 bytes and cuts
    // them here.
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

Bytes from_hex(std::string_view text) {
    Bytes bytes;
    int digits = 0;
    unsigned value = 0;
    for (const char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit) continue;
        // Setting bit 0x20 folds 'A'-'F' onto 'a'-'f', so "2F" and "2f" both give 2 * 16 + 15 =
        // 47.
        value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        // Digits pair up by count, whatever separates them, and a lone digit at the end adds no
        // byte.
        if (++digits == 2) {
            bytes.push_back(static_cast<uint8_t>(value));
            digits = 0;
            value = 0;
        }
    }
    return bytes;
}

Bytes real_code(int32_t limit) {
    return file_prefix(KOLVANELZ_TEST_CODE_FILE, limit);
}

Bytes real_text(int32_t limit) {
    return file_prefix(KOLVANELZ_TEST_TEXT_FILE, limit);
}

}  // namespace kolvanelz::test
