// Building hash chains: one pass over the input with a table of the newest
// position of every hash, each position linked to the head before it.
//
// The pass links two positions a step and reads both heads before it writes
// either: where a key repeats at once (runs, short periods) the second
// position is linked to the first from the pair itself, not through a head
// stored a moment before and read back from memory.
//
// Long keys are hashed by a rolling hash, whose update waits on the value
// before it: one roller over the first half of the keys and one over the
// second run side by side, the second's hashes kept in its own positions'
// links until the first half is linked; then the second half is linked in
// order from them.
//
// On data of few strings, much of the input is runs of one byte, where every
// key equals the one before: a pair of equal hashes that starts such a run
// links the whole run to a count at once, its heads untouched till its end.
#include "hash_chains.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "common_prefix.hpp"
#include "letter_bits.hpp"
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
        // Only a string not seen before is stored: on the data this finds,
        // most are seen, and a store each sample made the next one of the
        // same slot wait for it.
        if ((seen[slot / 64] & bit) == 0) {
            seen[slot / 64] |= bit;
            if (++distinct > most) return false;
        }
    }
    return true;
}

// How many distinct values every 15th byte holds (which tells the kind of
// data as well as all of them), counted in blocks of 64 samples up to the
// first block past most_letters: any count past it says the same. The values
// seen are bits of four words held in registers: a table of them in memory
// makes each sample wait for the store of the one before where they repeat,
// as on data of one byte, where it was a third of the pack's time.
int sampled_letters(const uint8_t* input, int32_t length, int most_letters) {
    constexpr int32_t stride = 15;
    constexpr int32_t block = 64 * stride;
    if (length <= 0) return 0;
    // A sample of one value (data of one byte) is told by a pass that only
    // compares, a block at a time.
    uint8_t differs = 0;
    for (int32_t from = 0; from < length && differs == 0; from += block) {
        const int32_t to = std::min(length, from + block);
        for (int32_t i = from; i < to; i += stride) differs |= static_cast<uint8_t>(input[i] ^ input[0]);
    }
    if (differs == 0) return 1;
    uint64_t seen0 = 0;
    uint64_t seen1 = 0;
    uint64_t seen2 = 0;
    uint64_t seen3 = 0;
    int distinct = 0;
    for (int32_t from = 0; from < length && distinct <= most_letters; from += block) {
        const int32_t to = std::min(length, from + block);
        for (int32_t i = from; i < to; i += stride) {
            const uint8_t b = input[i];
            const uint64_t bit = uint64_t{1} << (b & 63);
            const int word = b >> 6;
            seen0 |= word == 0 ? bit : 0;
            seen1 |= word == 1 ? bit : 0;
            seen2 |= word == 2 ? bit : 0;
            seen3 |= word == 3 ? bit : 0;
        }
        distinct = std::popcount(seen0) + std::popcount(seen1) + std::popcount(seen2) + std::popcount(seen3);
    }
    return distinct;
}

// Links the positions p and p + 1, of hashes `first` and `second`, each to
// the newest earlier position of its hash.
inline void link_pair(int32_t p, uint32_t first, uint32_t second, uint16_t* links, uint16_t* newest) {
    const uint16_t first_head = newest[first];
    const uint16_t second_head = newest[second];
    // One store for both links.
    const uint16_t pair[2] = {first_head, first == second ? static_cast<uint16_t>(p + 1) : second_head};
    std::memcpy(links + p, pair, sizeof pair);
    newest[first] = static_cast<uint16_t>(p + 1);
    newest[second] = static_cast<uint16_t>(p + 2);
}

// Links the positions [from, to) in order, each to the newest earlier
// position of its hash; hash_at(p) gives p's hash and is called once a
// position, in order.
template <class HashAt>
void link_in_pairs(int32_t from, int32_t to, uint16_t* links, uint16_t* newest, HashAt&& hash_at) {
    int32_t p = from;
    for (; p + 1 < to; p += 2) {
        const uint32_t first = hash_at(p);
        const uint32_t second = hash_at(p + 1);
        link_pair(p, first, second, links, newest);
    }
    if (p < to) {
        const uint32_t hash = hash_at(p);
        links[p] = newest[hash];
        newest[hash] = static_cast<uint16_t>(p + 1);
    }
}

// Where the positions p and p + 1 start a run of one byte in which the keys
// of `key_length` bytes at p + 1 to some `last` (below `to`) lie, links them
// each to the one before, p to the head of its hash `hash`, moves the head
// to `last` and returns last + 1; else returns p and writes nothing. Out of
// line: the pass's loop keeps its registers.
[[gnu::noinline]] int32_t link_run(const uint8_t* input, int32_t length, int key_length, int32_t p, int32_t to,
                                   uint32_t hash, uint16_t* links, uint16_t* newest) {
    uint64_t word;
    uint64_t next;
    std::memcpy(&word, input + p, 8);
    std::memcpy(&next, input + p + 1, 8);
    if (word != next) return p;
    // input[p, p + 9) are alike, `word` eight of the byte: find the run's
    // end, the last byte from the first word that differs.
    int32_t end = p + 9;
    while (true) {
        if (end + 8 > length) {
            while (end < length && input[end] == input[p]) ++end;
            break;
        }
        std::memcpy(&next, input + end, 8);
        if (next != word) {
            end += first_differing_byte(word, next);
            break;
        }
        end += 8;
    }
    const int32_t last = std::min(to - 1, end - key_length);
    if (last <= p) return p;
    links[p] = newest[hash];
    // Counted in 16 bits, the links' own width: eight a vector store.
    uint16_t link = static_cast<uint16_t>(p + 1);
    for (uint16_t* at = links + p + 1; at <= links + last; ++at) *at = link++;
    newest[hash] = static_cast<uint16_t>(last + 1);
    return last + 1;
}

// link_in_pairs over [0, to), where eight bytes can be read at each of the
// positions and the one after, for keys of up to 16 bytes, each hashed from
// its own bytes. Inside a run of one byte every key equals the one before
// it, whose position is then the link: where a pair starts a run (nine
// bytes alike) of at least key_length + 1 bytes, the run's links are a
// count, written without a look at the heads, and its key's head moves to
// the run's last key once.
template <int key_length, class HashAt>
void link_in_pairs_by_runs(const uint8_t* input, int32_t length, int32_t to, uint16_t* links, uint16_t* newest,
                           HashAt&& hash_at) {
    int32_t p = 0;
    while (p + 1 < to) {
        const uint32_t first = hash_at(p);
        const uint32_t second = hash_at(p + 1);
        // Only a pair of equal hashes may start a run: other data pays one
        // well-predicted test.
        if (first == second) {
            const int32_t after = link_run(input, length, key_length, p, to, first, links, newest);
            if (after != p) {
                p = after;
                continue;
            }
        }
        link_pair(p, first, second, links, newest);
        p += 2;
    }
    if (p < to) {
        const uint32_t hash = hash_at(p);
        links[p] = newest[hash];
        newest[hash] = static_cast<uint16_t>(p + 1);
    }
}

}  // namespace

template <int key_length>
HashChain HashChain::build(const uint8_t* input, int32_t length, ChainData data, uint16_t* links, uint16_t* newest) {
    HashChain chain;
    chain.links_ = links;  // every entry is written below
    const int bits = chain_hash_bits(key_length, length, data.few_keys);
    std::fill(newest, newest + (size_t{1} << bits), uint16_t{0});
    const int32_t keys = std::max(0, length - key_length + 1);
    if constexpr (key_length > rolled_from) {
        // The hashes fit a link: long keys take at most 16 bits.
        static_assert(chain_hash_bits(key_length, format::max_unpacked_size, false) <= 16 &&
                      chain_hash_bits(key_length, format::max_unpacked_size, true) <= 16);
        // Rollers move to a key before they hash it, so that none reads past
        // the last key's last byte.
        const int32_t half = keys / 2;
        RollingHash<key_length> front(keys > 0 ? input : nullptr);
        RollingHash<key_length> back(keys > 0 ? input + half : nullptr);
        link_in_pairs(0, half, links, newest, [&](int32_t p) {
            if (p > 0) {
                front.roll(input + p - 1);
                back.roll(input + half + p - 1);
            }
            links[half + p] = static_cast<uint16_t>(back.bits(bits));
            return front.bits(bits);
        });
        // The second half holds one key more where the keys are odd.
        if (keys > 2 * half) {
            if (half > 0) back.roll(input + 2 * half - 1);
            links[2 * half] = static_cast<uint16_t>(back.bits(bits));
        }
        link_in_pairs(half, keys, links, newest, [&](int32_t p) { return uint32_t{links[p]}; });
    } else {
        // Where eight bytes can be read at once, then the last few.
        const int32_t word_ends = std::min(keys, std::max(0, length - 7));
        const auto word_hash = [&](int32_t p) { return key_hash<key_length>(input + p, true, bits); };
        // Runs of one byte are many only on data of few strings: elsewhere
        // the test of each pair for one costs more than the runs save.
        if (data.few_strings) {
            link_in_pairs_by_runs<key_length>(input, length, word_ends, links, newest, word_hash);
        } else {
            link_in_pairs(0, word_ends, links, newest, word_hash);
        }
        link_in_pairs(word_ends, keys, links, newest,
                      [&](int32_t p) { return key_hash<key_length>(input + p, false, bits); });
    }
    for (int32_t i = keys; i < length; ++i) links[i] = 0;
    return chain;
}

// Every key length a chain may have (ChainSet's lists).
template HashChain HashChain::build<3>(const uint8_t*, int32_t, ChainData, uint16_t*, uint16_t*);
template HashChain HashChain::build<4>(const uint8_t*, int32_t, ChainData, uint16_t*, uint16_t*);
template HashChain HashChain::build<6>(const uint8_t*, int32_t, ChainData, uint16_t*, uint16_t*);
template HashChain HashChain::build<8>(const uint8_t*, int32_t, ChainData, uint16_t*, uint16_t*);
template HashChain HashChain::build<12>(const uint8_t*, int32_t, ChainData, uint16_t*, uint16_t*);
template HashChain HashChain::build<16>(const uint8_t*, int32_t, ChainData, uint16_t*, uint16_t*);
template HashChain HashChain::build<24>(const uint8_t*, int32_t, ChainData, uint16_t*, uint16_t*);
template HashChain HashChain::build<32>(const uint8_t*, int32_t, ChainData, uint16_t*, uint16_t*);
template HashChain HashChain::build<64>(const uint8_t*, int32_t, ChainData, uint16_t*, uint16_t*);
template HashChain HashChain::build<128>(const uint8_t*, int32_t, ChainData, uint16_t*, uint16_t*);

ChainSet::ChainSet(const uint8_t* input, int32_t length, ChainTables& tables)
    : input_(input), length_(length), tables_(tables), letters_(tables.letter_bits, length, tables) {
    // The tables hold every chain and the widest table of heads.
    static_assert(std::size(all_key_lengths) <= ChainTables::max_chains);
    static_assert((std::size_t{1} << chain_hash_bits(4, format::max_unpacked_size, false)) <= ChainTables::max_heads);
    const int distinct = sampled_letters(input, length, most_letters);
    small_alphabet_ = distinct <= most_letters;
    few_strings_ = !small_alphabet_ && few_distinct_strings(input, length);
    const std::span<const int> key_lengths = few_strings_              ? std::span<const int>(few_string_key_lengths)
                                             : !small_alphabet_        ? std::span<const int>(wide_alphabet_key_lengths)
                                             : distinct <= two_letters ? std::span<const int>(two_letter_key_lengths)
                                                                       : std::span<const int>(all_key_lengths);
    data_ = ChainData{few_strings_, few_strings_ || (small_alphabet_ && distinct <= two_letters)};
    // A sample of one letter leaves the bits out: the runs of one byte that
    // such data mostly holds are answered without a chain.
    if (small_alphabet_ && distinct == two_letters && pack_letter_bits(input, length, tables.letter_bits) &&
        letters_look_random(tables.letter_bits, length)) {
        letter_bits_ = tables.letter_bits;
    }
    std::copy(key_lengths.begin(), key_lengths.end(), key_lengths_);
    std::size_t index = 0;
    for (int32_t within = 0; within <= max_length; ++within) {
        while (index + 1 < key_lengths.size() && key_lengths_[index + 1] <= within) ++index;
        longest_index_[within] = static_cast<uint8_t>(index);
    }
}

void ChainSet::build(std::size_t index) {
    chains_[index] = build(key_lengths_[index]);
}

HashChain ChainSet::build(int key_length) {
    uint16_t* const newest_ = tables_.heads;
    uint16_t* const links = tables_.links[chains_built_++];
    switch (key_length) {
        case 3:
            return HashChain::build<3>(input_, length_, data_, links, newest_);
        case 4:
            return HashChain::build<4>(input_, length_, data_, links, newest_);
        case 6:
            return HashChain::build<6>(input_, length_, data_, links, newest_);
        case 8:
            return HashChain::build<8>(input_, length_, data_, links, newest_);
        case 12:
            return HashChain::build<12>(input_, length_, data_, links, newest_);
        case 16:
            return HashChain::build<16>(input_, length_, data_, links, newest_);
        case 24:
            return HashChain::build<24>(input_, length_, data_, links, newest_);
        case 32:
            return HashChain::build<32>(input_, length_, data_, links, newest_);
        case 64:
            return HashChain::build<64>(input_, length_, data_, links, newest_);
        default:
            return HashChain::build<128>(input_, length_, data_, links, newest_);
    }
}

}  // namespace kolvanelz
