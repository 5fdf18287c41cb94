// Hash chains and the set of chains that the chain search walks.
//
// A hash chain links every position of the input to the nearest earlier
// position whose key (its first `key_length` bytes) hashes alike: following
// the links from a position visits, nearest first, every earlier position
// whose string starts with the same key, and some collisions. Any longer
// match of a position agrees with it on every key inside the match, so it
// lies on the chain of each of those keys; chains of long keys are sparse
// and lead to long matches in few steps.
//
// The set holds chains of keys from 3 to 128 bytes, each built the first
// time searches need it and then shared by the searches of both methods.
// Terms:
// - chain index: the place of a key length in the set's ascending list of
//   key lengths (0 is the shortest, 3 bytes);
// - small alphabet: data where a sample of the input holds at most 16
//   distinct byte values. There a short key says little, and a walk on the
//   chain of a key much shorter than the match it looks for visits many
//   repeats of it: the set then offers every key length so that the
//   searches climb in small steps (on data of two letters, whose bytes hold
//   a bit each, steps of about four bytes); on other data a few long keys
//   do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "block_format.hpp"
#include "letter_chains.hpp"

namespace kolvanelz {

struct ChainTables;

// What a chain's build is told of the data, once an input.
struct ChainData {
    // Data of few distinct strings, much of it runs of one byte.
    bool few_strings;
    // The keys of four are few (few strings, or two letters): a narrow table
    // of heads holds them (chain_hash_bits).
    bool few_keys;
};

// One hash chain. Positions are kept plus one in 16 bits (inputs hold at
// most 65535 bytes), 0 for none. The links live in the chain tables the
// chain was built in.
class HashChain {
  public:
    // Links every position of input[0, length) whose key fits in the input
    // into `links` (length entries); the last key_length - 1 positions get no
    // link. `newest` is the table of heads, 1 << chain_hash_bits(key_length,
    // length, data.few_keys) entries, cleared here.
    template <int key_length>
    static HashChain build(const uint8_t* input, int32_t length, ChainData data, uint16_t* links, uint16_t* newest);

    bool built() const { return links_ != nullptr; }

    // The previous position on the chain, or -1.
    int32_t previous(int32_t position) const { return int32_t{links_[static_cast<size_t>(position)]} - 1; }
    // The links themselves: links()[p] is previous(p) + 1.
    const uint16_t* links() const { return links_; }

  private:
    const uint16_t* links_ = nullptr;
};

// The chains of one input, built on demand.
class ChainSet {
  public:
    // Samples the input to tell whether it has a small alphabet; builds no
    // chain yet. The chains take their memory from `tables`: two bytes
    // per input byte for each chain built, and one table of heads that every
    // build clears and reuses.
    ChainSet(const uint8_t* input, int32_t length, ChainTables& tables);

    bool small_alphabet() const { return small_alphabet_; }
    // Data of a wider alphabet whose 4-byte strings are few, each in many
    // places (a map of tile indices, a sheet of repeated tiles).
    bool few_strings() const { return few_strings_; }
    int key_length(std::size_t index) const { return key_lengths_[index]; }
    // On data of exactly two byte values (the whole input tells), the input
    // as one bit a byte (letter_bits.hpp), whose chains (letter_chains())
    // the search there walks instead of these: it builds none of these, and
    // those take their room. Else null.
    const uint8_t* letter_bits() const { return letter_bits_; }
    LetterChains& letter_chains() { return letters_; }

    // Chain `index`, built on the first call.
    const HashChain& chain(std::size_t index) {
        HashChain& chain = chains_[index];
        if (!chain.built()) build(index);
        return chain;
    }

    // The index of the longest key no longer than `length` bytes, its chain
    // built. A longer match lies on the chain of every key inside it, so a
    // shorter key's chain serves as well, only denser: a chain that few
    // searches ask for is not worth a pass over the whole input, and is
    // built only once `build_after` searches have asked for it; until then
    // the longest built one below serves, down to index `lowest`.
    std::size_t index_within(int32_t length, std::size_t lowest) {
        std::size_t index = std::max<std::size_t>(lowest, longest_index_[std::min(length, max_length)]);
        if (index > lowest && !chains_[index].built() && ++requests_[index] < build_after) {
            do {
                --index;
            } while (index > lowest && !chains_[index].built());
        }
        chain(index);
        return index;
    }

  private:
    // Every key length a chain may have; on data of a small alphabet all
    // of them, on other data only these few.
    static constexpr int all_key_lengths[] = {3, 4, 6, 8, 12, 16, 24, 32, 64, 128};
    static constexpr int wide_alphabet_key_lengths[] = {3, 4, 8, 32, 64, 128};
    // With two letters a byte holds one bit: keys of 6 or 16 bytes add little
    // to the ones beside them, and their passes cost more than the walks they
    // save.
    static constexpr int two_letter_key_lengths[] = {3, 4, 8, 12, 24, 32, 64, 128};
    // With few distinct strings every key of up to a few dozen bytes is one
    // of few and recurs in many places: a longer key's chain is not much
    // sparser where the walks go, and each one's pass over the input costs
    // more than the steps it saves. One key of 16 bytes (8 words, 4 double
    // words) serves every match longer than the first keys.
    static constexpr int few_string_key_lengths[] = {3, 4, 16};
    static constexpr int two_letters = 2;
    static constexpr int most_letters = 16;
    static constexpr int build_after = 256;
    // Matches are no longer than this.
    static constexpr int32_t max_length = format::long_window.max_match;

    // Builds chain `index` in place, out of line: the searches inline
    // chain() wherever they use a chain, and only its test of built()
    // belongs there (with the build's call and the copy of its result
    // inlined too, the walks of data of a small alphabet are left out of
    // line: 2 % more instructions, 6 % more time on two letters).
    void build(std::size_t index);
    HashChain build(int key_length);

    const uint8_t* input_;
    int32_t length_;
    ChainTables& tables_;
    std::size_t chains_built_ = 0;
    int key_lengths_[std::size(all_key_lengths)] = {};
    bool small_alphabet_ = false;
    bool few_strings_ = false;
    ChainData data_{};
    const uint8_t* letter_bits_ = nullptr;
    LetterChains letters_;
    // The index of the longest key no longer than an index of this table.
    uint8_t longest_index_[max_length + 1] = {};
    HashChain chains_[std::size(all_key_lengths)];
    int requests_[std::size(all_key_lengths)] = {};
};

}  // namespace kolvanelz
