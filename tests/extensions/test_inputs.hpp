// Inputs for the extension tests: random bytes over small alphabets, inputs
// built from copies of their own earlier pieces, and a few real files.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>
#include <string_view>
#include <vector>

#include "../long_tests.hpp"

namespace kolvanelz::test {

using Bytes = std::vector<uint8_t>;
using Rng = std::mt19937;

// `size` bytes drawn uniformly from the first `alphabet` letters 'a', 'b', ...
// (from all 256 byte values when alphabet is 256).
Bytes random_letters(Rng& rng, int32_t size, int alphabet);

// `size` bytes made of copies of earlier stretches (at random distances and
// lengths, sometimes overlapping themselves) with a few changed bytes, so that
// matches of every length and distance compete.
Bytes self_copies(Rng& rng, int32_t size, int alphabet);

// Random letters in the first half, the same bytes again in the second: one
// long literal stretch, then matches.
Bytes repeated_half(Rng& rng, int32_t size, int alphabet);

// 4-bit-per-pixel tile graphics: 8x8 tiles of 32 bytes, drawn from a small
// set of tiles, some mirrored, over a few colours.
Bytes tiles(Rng& rng, int32_t size);

// Real data of the build itself, cut to at most `limit` bytes: machine code
// (the codec's shared library) and English text (the codec's public header).
Bytes real_code(int32_t limit);
Bytes real_text(int32_t limit);

// Bytes written as hex pairs separated by spaces or '|': "00 31 | 0D 00".
Bytes from_hex(std::string_view text);

// The generated inputs that the minimality and agreement tests sweep.
struct InputFamily {
    const char* name;
    Bytes (*make)(Rng& rng, int32_t size, int alphabet);
    int alphabet;
};
inline constexpr InputFamily input_families[] = {
    {"one_letter", random_letters, 1},   {"two_letters", random_letters, 2},    {"three_letters", random_letters, 3},
    {"all_bytes", random_letters, 256},  {"copies_of_two", self_copies, 2},     {"copies_of_three", self_copies, 3},
    {"copies_of_all", self_copies, 256}, {"repeated_half", repeated_half, 256},
};

inline void PrintTo(const InputFamily& family, std::ostream* os) {
    *os << family.name;
}

// Sizes at which a wrong literal-run limit changes the smallest block.
inline constexpr int32_t literal_edge_sizes[] = {127, 128, 129, 255, 256, 257, 258, 512};

// The input size of one trial of a sweep: 0 to 11 first, then the literal
// edge sizes, then random sizes up to 400.
int32_t sweep_size(int trial, Rng& rng);

using kolvanelz_tests::long_tests;

}  // namespace kolvanelz::test
