// The chain search: the greedy packer's matches from hash chains, found only
// at the positions the packer looks at.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "block_format.hpp"
#include "hash_chains.hpp"

#include "match.hpp"

namespace kolvanelz {

struct ChainTables;

// The lengths of the blocks that the greedy packs of methods '1' and '2'
// write.
struct GreedyBlockSizes {
    int32_t short_block;
    int32_t long_block;
};

// The greedy parses of both methods over one input, one method at a time,
// the chains shared (built on demand and kept for the other method).
//
// The search is quick on most data but not bounded: on data with very few
// distinct byte patterns the walks can grow long. The searches of each
// method stop after `step_budget` steps (chain entries visited) and the
// method gives nothing; the caller should use the binary-tree finder
// instead.
//
// Works in `tables` (pack_memory.hpp): two bytes per input byte for each
// chain it builds and one table of chain heads (up to 512 KiB); on varied
// data also the long method's answers (four bytes an input byte, the most),
// which a short method's parse after it reads instead of searching again.
class GreedyMatchFinder {
  public:
    GreedyMatchFinder(ChainTables& tables, const uint8_t* input, int32_t length, int64_t step_budget);
    GreedyMatchFinder(const GreedyMatchFinder&) = delete;
    GreedyMatchFinder& operator=(const GreedyMatchFinder&) = delete;

    // Fills `matches[p]` for every position p that the greedy parse of the
    // method of `limits` searches, with the match found there (Match{} where
    // none is; other entries are left as they are; `length` entries), and
    // returns the length of its greedy block; nothing when the method's step
    // budget ran out (the table then holds partial results).
    std::optional<int32_t> fill(const format::MethodLimits& limits, Match* matches);

    // Writes the greedy block of `method` ('1' or '2') from output[0], the
    // same bytes as pack_block, and returns its length; nothing when the
    // method's step budget ran out (what it wrote is then a beginning of the
    // block, never more). No table: the tokens are written as the parse
    // finds them. `output` holds format::compress_bound(length) bytes.
    //
    // A block sure to be longer than `give_up_above` bytes (what it wrote and
    // the fewest bytes its tokens for the rest can take exceed it) is not
    // written on: the result is then that least length, above give_up_above,
    // and `whole` false; the bytes written are the block's beginning.
    struct Written {
        int32_t length;
        bool whole;
    };
    std::optional<Written> write(uint8_t method, uint8_t* output, int32_t give_up_above = INT32_MAX);

  private:
    ChainTables& tables_;
    const uint8_t* input_;
    int32_t length_;
    int64_t step_budget_;
    ChainSet chains_;
    // The long method's answers are kept in `tables_` (from its parse's
    // start on), for the short method's.
    bool long_answers_kept_ = false;
};

}  // namespace kolvanelz
