// The scan's memory of long walks: where the token streams of nearby
// offsets run into one another.
//
// The token at a position of the data is the same whichever walk reaches
// it, so the walks through one position follow one chain of tokens from
// there on; they differ only in what they have produced on the way there
// and in their header's size and window. Near-periodic data makes long walks
// at offset after offset, each starting on the chain of an earlier walk (one
// period on, one token later) and ending a little past it, while edits keep
// any two windows apart, so that no comparison of bytes can tell two walks
// alike. A chain records each token's position and the output before it, the
// matches' slack (the output before a match less its distance) and the
// literal runs that follow a literal run they would fit in. A walk that
// starts on a recorded token at index k then needs no token of the chain
// walked again: with P the output before each token, it fails at the first
// token that runs past its window, at the first match whose slack is below
// P[k], or at the first pair of runs after its start, and ends at the first
// token that brings P - P[k] to its size; only past the chain's end does it
// walk on, recording what it walks.
//
// Walks are recorded once they run long (short ones cost less than the
// record) and fail (credible blocks are few), while records are being used
// (see recording_credit_), and the records are given up where they cost
// more than they spare; a chain holds at most max_tokens tokens and the memory keeps
// max_chains of them, the least recently used going first: at most about
// 16 MiB (32 bytes a token at most).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kolvanelz::scan {

class TokenChains {
  public:
    explicit TokenChains(const uint8_t* data) : data_(data) {}

    // What credible_block_length() gives for the block at `offset`, whose
    // header the caller has checked (a token method, a size of at least the
    // least and not 0); `window` is the bytes a walk may read from there.
    int32_t credible_length(uint64_t offset, int32_t size, uint64_t window);

    static constexpr std::size_t max_chains = 32;
    static constexpr std::size_t max_tokens = std::size_t{1} << 15;
    // A walk of this many block bytes or more starts a chain.
    static constexpr int64_t long_walk = 512;

  private:
    struct Chain {
        uint8_t method = 0;
        std::vector<uint64_t> positions;       // each token's control byte, ascending
        std::vector<int64_t> before;           // output before each token, one more: after the last
        uint64_t open_end = 0;                 // just past the last token
        int32_t last_literal = 0;              // the last token's run, 0 for a match
        std::vector<std::size_t> match_index;  // the matches' token indices, ascending
        std::vector<int64_t> match_slack;      // their slack
        std::vector<int64_t> slack_block_min;  // least slack of each block_size matches
        std::vector<std::size_t> pair_index;   // runs that one run before them could carry
        uint64_t last_use = 0;
    };
    static constexpr std::size_t block_size = 32;

    struct Recorder;

    int32_t walk_on(Chain* chain, uint64_t offset, int32_t size, uint64_t window, uint64_t from, int64_t produced,
                    int32_t previous_literal);
    Chain* chain_at(uint8_t method, uint64_t position, std::size_t* index);
    Chain& fresh_chain(uint8_t method, uint64_t start);
    static void drop_front(Chain& chain, std::size_t count);
    static std::size_t first_slack_below(const Chain& chain, std::size_t from, std::size_t until, int64_t below);

    const uint8_t* data_;
    std::vector<Chain> chains_;
    uint64_t clock_ = 0;
    // Recordings left: data whose walks never start on one another's
    // tokens would otherwise pay for a record at every long walk. A use of
    // a chain saves about one walk and a recording costs about two.
    static constexpr int64_t credit_per_use = 1;
    static constexpr int64_t recording_cost = 2;
    static constexpr int64_t max_credit = 1 << 16;
    int64_t recording_credit_ = 32;
    // Tokens recorded against tokens that walks did not walk thanks to a
    // record: once the records spare less than twice what they cost, past a trial,
    // the scan walks plainly.
    static constexpr std::size_t trial_tokens = std::size_t{1} << 16;
    std::size_t spent_tokens_ = 0;
    std::size_t spared_tokens_ = 0;
};

}  // namespace kolvanelz::scan
