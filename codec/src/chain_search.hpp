// The chain search: the greedy packer's matches from hash chains, found only
// at the positions the packer looks at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "block_format.hpp"
#include "hash_chains.hpp"

#include "match.hpp"

namespace kolvanelz {

struct ChainTables;

// The lengths of the blocks that the greedy packs of methods '1' and '2'
// write, following the tables find_greedy_matches filled.
struct GreedyBlockSizes {
    int32_t short_block;
    int32_t long_block;
};

// Fills `short_matches[p]` (`long_matches[p]`) for every position p that the
// greedy packer of method '1' ('2') searches, with the match find_match
// finds there (Match{} where it finds none); other entries are left as they
// are. Each table holds `length` entries. Returns the sizes of both blocks.
//
// The search is quick on most data but not bounded: on data with very few
// distinct byte patterns the walks can grow long. The searches of each
// method stop after `step_budget` steps (chain entries visited), and the
// function returns nothing; the tables then hold partial results, and the
// caller should use the binary-tree finder instead.
//
// Works in `tables` (pack_memory.hpp): two bytes per input byte for each
// chain it builds and one table of chain heads (up to 512 KiB).
std::optional<GreedyBlockSizes> find_greedy_matches(ChainTables& tables, const uint8_t* input, int32_t length,
                                                    Match* short_matches, Match* long_matches, int64_t step_budget);

// The same, one method at a time, the chains shared: a caller that needs
// only one method's table (the other's block cannot be chosen) fills only
// that one.
class GreedyMatchFinder {
  public:
    GreedyMatchFinder(ChainTables& tables, const uint8_t* input, int32_t length, int64_t step_budget);
    GreedyMatchFinder(const GreedyMatchFinder&) = delete;
    GreedyMatchFinder& operator=(const GreedyMatchFinder&) = delete;

    // Fills the table of the method of `limits` as find_greedy_matches does
    // and returns the length of its greedy block; nothing when the method's
    // step budget ran out.
    std::optional<int32_t> fill(const format::MethodLimits& limits, Match* matches);

    // Writes the greedy block of `method` ('1' or '2') from output[0], the
    // same bytes as pack_block, and returns its length; nothing when the
    // method's step budget ran out (what it wrote is then a beginning of the
    // block, never more). No table: the tokens are written as the parse
    // finds them. `output` holds format::compress_bound(length) bytes.
    std::optional<int32_t> write(uint8_t method, uint8_t* output);

  private:
    const uint8_t* input_;
    int32_t length_;
    int64_t step_budget_;
    ChainSet chains_;
};

// The same with tables of its own for the call; throws std::bad_alloc when
// they cannot be had.
std::optional<GreedyBlockSizes> find_greedy_matches(const uint8_t* input, int32_t length, Match* short_matches,
                                                    Match* long_matches, int64_t step_budget);

}  // namespace kolvanelz
