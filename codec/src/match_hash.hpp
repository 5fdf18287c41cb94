// Hashing for the match finders: the hash of the first bytes of the string
// at a position (its key), which picks the hash chain or tree a position
// belongs to. Equal strings always hash alike; different ones may collide,
// and the finders compare bytes before they trust a candidate.
//
// Terms used by the finders:
// - string at p: the input's bytes from index p on;
// - key length: how many leading bytes of a string are hashed (3 to 32);
// - hash bits: the width of a hash, and so of its table of heads or roots.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kolvanelz {

// Hash bits for the chains of one key length over an input of `length`
// bytes. Keys of 8 bytes and more take a smaller table that stays in the
// nearest cache while a chain is built: long strings repeat less, so the
// collisions of the smaller table cost little. Keys of four start every
// search of method '2', whose window spans the whole input: there a wider
// table keeps collisions, each a step to an unrelated place, rare on data
// that seldom repeats. Where the keys of four are few (`few_keys`: data of
// few distinct strings, or of two letters, which has 16 of them) a table the
// size of the long keys' holds them with few collisions, and its clearing
// and its cache misses, which cost more than the chain's steps there, shrink
// with it. Short inputs take a table of two to four entries per byte, so
// that its clearing costs no more than the chain.
constexpr int chain_hash_bits(int key_length, int32_t length, bool few_keys) {
    const int widest = key_length >= 8 || (key_length == 4 && few_keys) ? 14 : key_length == 4 ? 18 : 16;
    return std::min(widest, std::max(8, static_cast<int>(std::bit_width(static_cast<uint32_t>(length))) + 2));
}

// The first `key_length` (below 8) bytes at `at` as one little-endian number.
// `whole_word`: eight bytes are readable there, so one load does.
template <int key_length>
uint64_t short_key(const uint8_t* at, bool whole_word) {
    if (whole_word && std::endian::native == std::endian::little) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        return word & ((uint64_t{1} << (8 * key_length)) - 1);
    }
    uint64_t key = 0;
    for (int k = key_length - 1; k >= 0; --k) key = key << 8 | at[k];
    return key;
}

// The `bits`-bit hash of the key of `key_length` bytes at `at`. Keys of 8
// bytes and more are read as 8-byte words, the last one overlapping the one
// before where the key length is no multiple of 8.
template <int key_length>
uint32_t key_hash(const uint8_t* at, bool whole_word, int bits) {
    uint64_t folded = 0;
    if constexpr (key_length < 8) {
        folded = short_key<key_length>(at, whole_word);
    } else {
        // The words folded into one, each turned by its own amount so that
        // equal words at different places do not cancel; one multiply then
        // spreads the bits.
        constexpr int words = (key_length + 7) / 8;
#pragma GCC unroll 4
        for (int k = 0; k < words; ++k) {
            uint64_t word;
            std::memcpy(&word, at + std::min(8 * k, key_length - 8), 8);
            folded ^= std::rotl(word, 19 * k);
        }
    }
    return static_cast<uint32_t>((folded * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// Keys longer than this are hashed by a rolling hash: a polynomial in the
// key's bytes, kept as a key slides one byte along with one multiply and one
// addition, whatever its length.
inline constexpr int rolled_from = 16;

template <int key_length>
class RollingHash {
  public:
    // The hash of the key at `at`; null for none.
    explicit RollingHash(const uint8_t* at) {
        if (at == nullptr) return;
        for (int k = 0; k < key_length; ++k) value_ = value_ * base + at[k];
    }
    // From the key at `at` to the key at at + 1: (value - at[0] * top) *
    // base + at[key_length], the leaving byte's product times base taken
    // from a table, so that only one multiply and one addition wait on the
    // value before.
    void roll(const uint8_t* at) { value_ = value_ * base + (at[key_length] - leaving[at[0]]); }
    uint32_t bits(int bits) const { return static_cast<uint32_t>((value_ * 0x9E3779B97F4A7C15ull) >> (64 - bits)); }

  private:
    static constexpr uint64_t base = 0x100000001B3ull;
    // leaving[b]: b * base^key_length, what the byte b that leaves the key
    // weighs once the value is multiplied by base.
    static constexpr std::array<uint64_t, 256> leaving = [] {
        uint64_t weight = 1;
        for (int k = 0; k < key_length; ++k) weight *= base;
        std::array<uint64_t, 256> products{};
        for (uint64_t b = 0; b < products.size(); ++b) products[b] = b * weight;
        return products;
    }();
    uint64_t value_ = 0;
};

// Hash bits of the binary tree's roots for an input of `length` bytes: about
// one root per two positions, at most 1 << 16, so that clearing the roots
// costs little beside the tree.
constexpr int tree_hash_bits(int32_t length) {
    return std::min(16, std::max(8, static_cast<int>(std::bit_width(static_cast<uint32_t>(length)))));
}

// The tree's `bits`-bit hash of the key of three bytes at `at` (every match
// is at least three long); three bytes must be readable there.
inline uint32_t three_byte_hash(const uint8_t* at, int bits) {
    const uint32_t key = static_cast<uint32_t>(at[0]) << 16 | static_cast<uint32_t>(at[1]) << 8 | at[2];
    return (key * 2654435761u) >> (32 - bits);
}

}  // namespace kolvanelz
