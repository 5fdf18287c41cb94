// Data of two letters held as one bit a byte, for the search on it.
//
// Where an input holds exactly two byte values, a byte says no more than a
// bit: bit i of the packed form (byte i / 8, bit i % 8) is set where input
// byte i is the second value, the one the first byte is not. Two strings of
// the input share as many bytes as their bits share, so a compare takes 56
// bytes a step, from a table an eighth of the input's size (it stays in the
// nearest cache), and a key of up to 16 bytes is a number of as many bits:
// it indexes a table of heads of its own, with no hash and no collision.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kolvanelz {

// The packed form of n bytes takes n / 8 + 1 bytes and these after them,
// which a compare may read (they are zero).
inline constexpr std::size_t letter_bits_slack = 16;

// Packs input[0, length) into `bits` (length / 8 + 1 + letter_bits_slack
// bytes) and says whether it holds exactly two byte values; where it holds
// one or more than two, the bits are of no use.
bool pack_letter_bits(const uint8_t* input, int32_t length, uint8_t* bits);

// Whether the bits of packed data of `length` bytes look random enough for
// the search by bits (letter_search.hpp): the strings of eight bytes at
// every eighth position (the packed bytes) repeat at most `most_repeats`
// times as often as those of random data do (the sum of their counts'
// squares). Skewed data (one letter far more frequent, runs of one letter)
// repeats its common keys far more often, and the chains of exact keys
// grow dense there.
inline constexpr int64_t most_repeats = 6;
bool letters_look_random(const uint8_t* bits, int32_t length);

// The 57 bits of the packed form from bit i on, bit i lowest.
inline uint64_t letter_bits_from(const uint8_t* bits, int32_t i) {
    uint64_t word;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bits + (i >> 3), 8);
    } else {
        word = 0;
        for (int k = 7; k >= 0; --k) word = word << 8 | bits[(i >> 3) + k];
    }
    return word >> (i & 7);
}

// How many bytes the strings at a and b share, stopping at `limit` (at most
// the bytes left after the later of the two), from their bits.
inline int32_t common_letters(const uint8_t* bits, int32_t a, int32_t b, int32_t limit) {
    constexpr int32_t step = 56;
    int32_t common = 0;
    while (true) {
        const uint64_t diff =
            (letter_bits_from(bits, a + common) ^ letter_bits_from(bits, b + common)) | (uint64_t{1} << step);
        const int32_t same = std::countr_zero(diff);
        common += same;
        if (same < step || common >= limit) return std::min(common, limit);
    }
}

}  // namespace kolvanelz
