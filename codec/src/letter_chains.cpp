// Building the chains of data of two letters: each position's key is the
// next key_length bits of the packed input, read eight positions a word.
#include "letter_chains.hpp"

#include <algorithm>

#include "letter_bits.hpp"
#include "pack_memory.hpp"

namespace kolvanelz {

namespace {

// Positions a build goes past the one asked for.
constexpr int32_t stretch = 1024;

}  // namespace

LetterChains::LetterChains(const uint8_t* bits, int32_t length, ChainTables& tables) : bits_(bits), length_(length) {
    std::size_t heads = 0;
    for (std::size_t i = 0; i < chain_count; ++i) {
        chains_[i] = Chain{tables.links[i], tables.heads + heads, 0};
        heads += std::size_t{1} << key_lengths[i];
    }
    static_assert(chain_count <= ChainTables::max_chains);
}

void LetterChains::extend(std::size_t index, int32_t until) {
    Chain& chain = chains_[index];
    const int key_length = key_lengths[index];
    const int32_t keys = std::max(0, length_ - key_length + 1);
    if (chain.built == 0) std::fill(chain.heads, chain.heads + (std::size_t{1} << key_length), uint16_t{0});
    const int32_t end = std::min(keys, std::max(until, chain.built + stretch));
    const uint64_t mask = (uint64_t{1} << key_length) - 1;
    uint16_t* const links = chain.links;
    uint16_t* const heads = chain.heads;
    const auto link = [&](int32_t p, uint64_t from_p) {
        const auto key = static_cast<uint32_t>(from_p & mask);
        links[p] = heads[key];
        heads[key] = static_cast<uint16_t>(p + 1);
    };
    int32_t p = chain.built;
    for (; p < end && p % 8 != 0; ++p) link(p, letter_bits_from(bits_, p));
    // One load for eight positions: the keys of all eight lie in its 64
    // bits.
    static_assert(7 + key_lengths[chain_count - 1] <= 64);
    for (; p + 8 <= end; p += 8) {
        const uint64_t word = letter_bits_from(bits_, p);
#pragma GCC unroll 8
        for (int32_t k = 0; k < 8; ++k) link(p + k, word >> k);
    }
    for (; p < end; ++p) link(p, letter_bits_from(bits_, p));
    chain.built = std::max(chain.built, end);
}

}  // namespace kolvanelz
