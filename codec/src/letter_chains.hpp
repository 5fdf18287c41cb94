// Hash chains of data of two letters, keyed by the bits themselves.
//
// With one bit a byte (letter_bits.hpp), a key of up to 16 bytes is a number
// of as many bits: it indexes a table of heads of its own, with no hash and
// no collision, so every entry on a chain starts with the key of the
// position it was reached from, and the chain holds nothing else.
//
// A chain is built only as far as the searches have asked for it: a link
// depends only on the positions before it, so a chain that only the start of
// the input needs (where the window holds few candidates and a short key
// serves) is built only there, and the one that takes over past it is built
// from the start up to where it is first asked for, then on as the searches
// move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kolvanelz {

struct ChainTables;

class LetterChains {
  public:
    // Every key length a chain has, in bytes (bits): the shortest matches of
    // both methods, and two keys that the searches start from
    // (letter_search.hpp).
    static constexpr int key_lengths[] = {3, 4, 7, 10, 13};
    static constexpr std::size_t chain_count = std::size(key_lengths);

    // Over input[0, length) packed into `bits`, in `tables`' links and heads.
    LetterChains(const uint8_t* bits, int32_t length, ChainTables& tables);

    // The links of chain `index`, as HashChain::links() holds them (previous
    // position plus one, 0 for none), written for every position below
    // `until` whose key fits in the input.
    const uint16_t* links(std::size_t index, int32_t until) {
        Chain& chain = chains_[index];
        if (chain.built < until) extend(index, until);
        return chain.links;
    }

  private:
    struct Chain {
        uint16_t* links;
        uint16_t* heads;  // 1 << key_length entries, cleared on the first build
        int32_t built;    // the positions linked: [0, built)
    };

    // Builds chain `index` on from where it stopped, past `until` by a
    // stretch: its calls cost the searches nothing between them.
    void extend(std::size_t index, int32_t until);

    const uint8_t* bits_;
    int32_t length_;
    Chain chains_[chain_count];
};

}  // namespace kolvanelz
