// Building hash chains: one pass over the input with a table of the newest
// position of every hash, each position linked to the head before it.
#include "hash_chains.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "match_hash.hpp"
#include "pack_memory.hpp"

namespace kolvanelz {

namespace {

// A sample of the input's 4-byte strings, at every 15th position, holds at
// most one distinct string in eight. The count is of slots of a small hashed
// set: collisions make it a little low, which only moves the line.
bool few_distinct_strings(const uint8_t* input, int32_t length) {
    constexpr int32_t stride = 15;
    constexpr int slot_bits = 13;
    const int32_t samples = length < 4 ? 0 : (length - 4) / stride + 1;
    const int32_t most = samples / 8;
    uint64_t seen[(std::size_t{1} << slot_bits) / 64] = {};
    int32_t distinct = 0;
    for (int32_t i = 0; i + 4 <= length; i += stride) {
        uint32_t word;
        std::memcpy(&word, input + i, 4);
        const uint32_t slot = (word * 2654435761u) >> (32 - slot_bits);
        const uint64_t bit = uint64_t{1} << (slot % 64);
        distinct += (seen[slot / 64] & bit) == 0 ? 1 : 0;
        seen[slot / 64] |= bit;
        if (distinct > most) return false;
    }
    return true;
}

}  // namespace

template <int key_length>
HashChain HashChain::build(const uint8_t* input, int32_t length, uint16_t* links, uint16_t* newest) {
    HashChain chain;
    chain.links_ = links;  // every entry is written below
    const int bits = chain_hash_bits(key_length, length);
    std::fill(newest, newest + (size_t{1} << bits), uint16_t{0});
    const auto link = [&](int32_t i, bool whole_word) {
        uint16_t& head = newest[key_hash<key_length>(input + i, whole_word, bits)];
        links[i] = head;
        head = static_cast<uint16_t>(i + 1);
    };
    const int32_t keys = std::max(0, length - key_length + 1);
    int32_t i = 0;
    if constexpr (key_length > rolled_from) {
        // A key this long is hashed as it rolls along, a byte in and a byte
        // out a step; none fits an input shorter than a key.
        RollingHash<key_length> rolling(keys > 0 ? input : nullptr);
        const auto link_rolled = [&](int32_t at) {
            uint16_t& head = newest[rolling.bits(bits)];
            links[at] = head;
            head = static_cast<uint16_t>(at + 1);
        };
        // The last key is not rolled past: its byte after lies beyond the input.
        for (; i + 1 < keys; ++i) {
            link_rolled(i);
            rolling.roll(input + i);
        }
        if (i < keys) link_rolled(i++);
    } else {
        // Where eight bytes can be read at once, then the last few.
        const int32_t word_ends = std::min(keys, std::max(0, length - 7));
        for (; i < word_ends; ++i) link(i, true);
        for (; i < keys; ++i) link(i, false);
    }
    for (; i < length; ++i) links[i] = 0;
    return chain;
}

ChainSet::ChainSet(const uint8_t* input, int32_t length, ChainTables& tables)
    : input_(input), length_(length), tables_(tables) {
    // The tables hold every chain and the widest table of heads.
    static_assert(std::size(all_key_lengths) <= ChainTables::max_chains);
    static_assert((std::size_t{1} << chain_hash_bits(4, format::max_unpacked_size)) <= ChainTables::max_heads);
    bool seen[256] = {};
    int distinct = 0;
    // Every 16th byte tells the kind of data as well as all of them.
    for (int32_t i = 0; i < length && distinct <= most_letters; i += 15) {
        distinct += seen[input[i]] ? 0 : 1;
        seen[input[i]] = true;
    }
    small_alphabet_ = distinct <= most_letters;
    few_strings_ = !small_alphabet_ && few_distinct_strings(input, length);
    const std::span<const int> key_lengths = few_strings_              ? std::span<const int>(few_string_key_lengths)
                                             : !small_alphabet_        ? std::span<const int>(wide_alphabet_key_lengths)
                                             : distinct <= two_letters ? std::span<const int>(two_letter_key_lengths)
                                                                       : std::span<const int>(all_key_lengths);
    std::copy(key_lengths.begin(), key_lengths.end(), key_lengths_);
    std::size_t index = 0;
    for (int32_t within = 0; within <= max_length; ++within) {
        while (index + 1 < key_lengths.size() && key_lengths_[index + 1] <= within) ++index;
        longest_index_[within] = static_cast<uint8_t>(index);
    }
}

HashChain ChainSet::build(int key_length) {
    uint16_t* const newest_ = tables_.heads;
    uint16_t* const links = tables_.links[chains_built_++];
    switch (key_length) {
        case 3:
            return HashChain::build<3>(input_, length_, links, newest_);
        case 4:
            return HashChain::build<4>(input_, length_, links, newest_);
        case 6:
            return HashChain::build<6>(input_, length_, links, newest_);
        case 8:
            return HashChain::build<8>(input_, length_, links, newest_);
        case 12:
            return HashChain::build<12>(input_, length_, links, newest_);
        case 16:
            return HashChain::build<16>(input_, length_, links, newest_);
        case 24:
            return HashChain::build<24>(input_, length_, links, newest_);
        case 32:
            return HashChain::build<32>(input_, length_, links, newest_);
        case 64:
            return HashChain::build<64>(input_, length_, links, newest_);
        default:
            return HashChain::build<128>(input_, length_, links, newest_);
    }
}

}  // namespace kolvanelz
