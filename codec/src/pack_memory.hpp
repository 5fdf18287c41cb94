// The packers' working memory: one typed structure per packer, every table
// at its worst case (an input of 65535 bytes, the most a block holds), laid
// out as the pack uses it. Tables that are never in use at once share their
// room in a union: the greedy packer's hash chains give way to the binary
// tree when the chains prove slow, and the optimal packer's tree gives way to
// its parse.
//
// compress() and kolvanelz_compress_optimal() take one structure a call (one
// allocation: the allocator hands the same block out again on the next call);
// a compressor object keeps one PackMemory for all its packs, so that they
// allocate nothing. Nothing is cleared up front: every table is written
// before it is read, or cleared by its owner where it must start out so, and
// a pack touches only the pages its input's length needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "block_format.hpp"
#include "letter_bits.hpp"
#include "match.hpp"
#include "optimal_parse.hpp"

namespace kolvanelz {

// The largest input of a pack, and so the length of every per-byte table.
inline constexpr std::size_t max_input = format::max_unpacked_size;

// The hash chains of the greedy packer (hash_chains.hpp).
struct ChainTables {
    // Every key length a chain may have: at most 10 chains are built.
    static constexpr std::size_t max_chains = 10;
    // Heads of one chain while it is built (shared by the builds): 1 << 18
    // entries, the widest hash (4-byte keys of a 64 KiB input).
    static constexpr std::size_t max_heads = std::size_t{1} << 18;
    uint16_t heads[max_heads];
    // links[c][p]: chain c's previous position of p, plus one (0: none).
    uint16_t links[max_chains][max_input];
    // The input as one bit a byte, on data of two letters (letter_bits.hpp).
    uint8_t letter_bits[max_input / 8 + 1 + letter_bits_slack];
    // The long method's answers that are the short method's too, kept for
    // the short method's parse (chain_search.cpp), and a bit for each
    // position that has one.
    Match long_answers[max_input];
    uint64_t long_kept[max_input / 64 + 1];
};

// The binary-tree match finder (binary_tree_finder.hpp).
struct TreeTables {
    // One root per hash of three bytes: 1 << 16 for a 64 KiB input.
    static constexpr std::size_t max_roots = std::size_t{1} << 16;
    uint16_t roots[max_roots];
    // Two children per position.
    uint16_t children[2 * max_input];
};

// compress(): the method '1' block that the chains write (the method '2'
// block goes to the caller's buffer), a match per position for each method
// where the tree takes over, then the finders.
struct GreedyPackMemory {
    uint8_t short_block[format::compress_bound(max_input)];
    Match short_matches[max_input];
    Match long_matches[max_input];
    union {
        ChainTables chains;
        TreeTables tree;  // where the chains give up
    } finder;
};

// kolvanelz_compress_optimal(): the longest match per position for each
// method, found by the tree, then the parse in the tree's room.
struct OptimalPackMemory {
    Match short_matches[max_input];
    Match long_matches[max_input];
    union {
        TreeTables tree;
        struct {
            ParseStep short_steps[max_input];
            ParseStep long_steps[max_input];
            int32_t cost[max_input + 1];  // from each position to the end
        } parse;
    } stage;
};

// What a compressor object keeps: room for either packer.
union PackMemory {
    GreedyPackMemory greedy;
    OptimalPackMemory optimal;
};

// The tables begin their lifetime in the storage that the allocator hands
// out: none needs construction.
static_assert(std::is_trivially_default_constructible_v<PackMemory> && std::is_trivially_destructible_v<PackMemory>);

}  // namespace kolvanelz
