// The scan's memory of long walks: where the token streams of nearby
// offsets run into one another.
//
// The token at a position of the data is the same whichever walk reaches
// it, so the walks through one position follow one chain of tokens from
// there on; they differ only in what they have produced on the way there
// and in their header's size and window. Near-periodic data makes long walks
// at offset after offset, each starting on the chain of an earlier walk (one
// period on, one token later) or running into one after a token or two,
// while edits keep any two windows apart, so that no comparison of bytes can
// tell two walks alike. A chain records each token's position and the output
// before it, the matches' slack (the output before a match less its
// distance) and the literal runs that follow a literal run they would fit
// in. A walk that reaches a recorded token at index k, having produced Q
// bytes, then needs no token of the chain walked again: with P the output
// before each token and base = P[k] - Q, it fails at the first token that
// runs past its window, at the first match whose slack is below base, at
// its own pair of runs at token k or the first pair after it, and ends at
// the first token that brings P - base to its size; only past the chain's
// end does it go on, in the chain recorded there or walking and recording.
//
// Recorded tokens are found by position in a table (one entry a position,
// the latest recorded there winning), so a walk looks for a chain where it
// starts and, after a few tokens and then at doubling counts, where it has
// got to: each walk walks only the tokens before it joins a chain. A
// recording stops where it runs into another chain, which then carries on.
//
// Walks are recorded once they run long (short ones cost less than the
// record) and fail (credible blocks are few; a credible walk that starts
// inside the last credible block is recorded too: near-periodic data starts
// one at every period), while records are being used (see
// recording_credit_), and the records are given up where they cost more
// than they spare. A record goes on a little past where its walk stopped,
// so that the walks of the next offsets end inside it. A chain holds at
// most max_tokens tokens, all chains at most max_total_tokens, and the
// memory keeps max_chains of them, dead ones (behind the walks) and then
// the least recently used going first: at most about 60 MiB (about 56 bytes
// a token, twice that while vectors grow, and the 1 MiB table, whose pages
// are only touched where used).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "block_format.hpp"
#include "token_walk.hpp"

namespace kolvanelz::scan {

class TokenChains {
  public:
    TokenChains(const uint8_t* data, uint64_t length);

    // What credible_block_length() gives for the block at `offset`, whose
    // header the caller has checked (a token method, a size of at least the
    // least and not 0); `window` is the bytes a walk may read from there.
    // `read`: for a block that is not credible, the bytes from `offset` on
    // that the answer depends on (the window, or fewer when a plain walk
    // failed early).
    int32_t credible_length(uint64_t offset, int32_t size, uint64_t window, uint64_t* read);

    static constexpr std::size_t max_chains = 128;
    static constexpr std::size_t max_tokens = std::size_t{1} << 15;
    static constexpr std::size_t max_total_tokens = std::size_t{1} << 19;
    // A chain drops the tokens behind the walks once it holds this many:
    // near-periodic data keeps about a hundred chains in use, each visited
    // in turn, and their tables, kept this short, stay in the cache and in
    // pages already touched (dropped at 4096, they held several MiB more).
    static constexpr std::size_t drop_from = 1024;
    // A walk of this many block bytes or more starts a chain.
    static constexpr int64_t long_walk = 512;
    // A walk that has not started on a chain looks for one after this many
    // tokens, then after twice as many more, and so on up to every
    // last_look tokens (a walk may join a chain anywhere: looking costs less
    // than walking on far past the join).
    static constexpr int32_t first_look = 1;
    static constexpr int32_t last_look = 16;

  private:
    struct Token {
        uint64_t position;
        int64_t before;
    };
    // What a walk on the chain reads first: the chain's number, tokens and
    // ends in the first cache line, what a walk that follows it reads or
    // writes besides in the second (there are up to max_chains of them,
    // each visited in turn on near-periodic data).
    struct alignas(64) Chain {
        uint8_t method = 0;
        uint8_t last_literal = 0;  // the last token's run (1 to 128), 0 for a match
        // A chain recorded as a walk's way to the chain it joined, and
        // whether a walk has followed it since.
        enum class Way : uint8_t { none, unused, used } way = Way::none;
        // Where the last walk's size ended (a token index, below max_tokens
        // + 2): in the first line too, which is then all that a walk that
        // fails at its window reads of the chain.
        uint32_t size_hint = 0;
        uint64_t first_token = 0;  // the number of tokens[0] since the chain began
        // Each token's control byte (ascending) and the output before it,
        // one more: the open end and the output there. One table, so that a
        // token's position and output share a cache line.
        std::vector<Token> tokens = std::vector<Token>(1);
        std::size_t count() const { return tokens.size() - 1; }
        uint64_t open_end = 0;    // just past the last token
        int64_t open_output = 0;  // the output there: before's last
        uint64_t last_use = 0;
        std::vector<std::size_t> pair_index;   // runs that one run before them could carry
        std::vector<std::size_t> match_index;  // the matches' token indices, ascending
        std::vector<uint32_t> match_rank;      // matches before each token, one more: after the last
        std::vector<int64_t> match_slack;      // their slack
        std::vector<int64_t> slack_block_min;  // least slack of each block_size matches
        // Least slack from the start of a match's block to it, and from it
        // to its block's end (complete blocks only).
        std::vector<int64_t> slack_prefix_min;
        std::vector<int64_t> slack_suffix_min;
        // [j - 1][b]: least slack of the 2^j complete blocks from block b.
        std::vector<std::vector<int64_t>> slack_span_min;
        // Calls `f` on every table of the chain's tokens and matches, so that
        // clearing, freeing and shrinking them name each table once.
        template <class F>
        void each_table(F&& f) {
            f(tokens);
            f(match_index);
            f(match_rank);
            f(match_slack);
            f(slack_block_min);
            f(slack_prefix_min);
            f(slack_suffix_min);
            f(slack_span_min);
            f(pair_index);
        }
    };
    // The slack's minimum over any range of matches in a few lookups: the
    // part of its first block, the part of its last, and the blocks between
    // (two spans of a power of two blocks). Walks almost always pass every
    // recorded match, so the search for the first slack below a bound is
    // then one such minimum rather than a walk along the chain.
    static constexpr std::size_t block_size = 32;
    static void add_slack(Chain& chain, std::size_t nth, int64_t slack);
    static int64_t least_slack(const Chain& chain, std::size_t first, std::size_t last);

    // Where a walk has got to: the next token's control byte, the output
    // so far and the literal run just walked (0 after a match or at the
    // start).
    struct Reached {
        uint64_t at;
        int64_t produced;
        int32_t previous_literal;
    };
    // A recorded token: a chain and the token's index in it (its size: the
    // chain's open end).
    struct Found {
        Chain* chain = nullptr;
        std::size_t index = 0;
    };
    // A slot of the table: positions that lie a multiple of index_span
    // apart share one, the latest recorded winning. Every walk reads less
    // than index_span bytes, so the tokens a walk may reach never share one;
    // a hit is taken only when the chain holds the token there. Four bytes,
    // so that the table's lines that the recordings at the walks' far end
    // write in turn, each line from several chains, stay in the cache.
    struct Entry {
        uint16_t token;  // the low bits of the token's number in the chain
        uint8_t chain;
        uint8_t tag;  // which of the positions that share the slot, mostly; 0: empty
    };
    static_assert(max_chains <= 256);
    // A chain's token count stays below the entry's token numbers' span.
    static_assert(max_tokens < 0xFFFF);
    static constexpr uint64_t index_span = uint64_t{1} << 17;
    struct FreeEntries {
        void operator()(Entry* entries) const;
    };

    struct Recorder;
    struct Outcome;

    [[gnu::always_inline]] inline void follow(Chain& chain, std::size_t k, uint64_t offset, int32_t size,
                                              uint64_t window, Outcome& step);
    void walk_on(Chain& chain, uint64_t offset, int32_t size, uint64_t window, Outcome& step);
    void walk_looking(uint64_t offset, int32_t size, uint64_t window, Outcome& step, bool first_looked);
    enum class FirstLook { not_made, found_none, joined };
    FirstLook join_after_first_run(uint64_t offset, int32_t size, uint64_t window, Outcome& step);
    void record_ahead(Chain& chain);
    static constexpr uint64_t record_ahead_bytes = 2048;
    [[gnu::always_inline]] inline int32_t length_of(uint64_t offset, int32_t size, uint64_t window, uint64_t* read);
    int32_t walked(uint64_t offset, int32_t size, uint64_t window, const token::WalkEnd& end);

    // Inlined (scan_chains.cpp alone calls it): a recording walk looks up
    // every token it passes, and a call cost as much as the look-up.
    [[gnu::always_inline]] inline Found find(uint8_t method, uint64_t position);
    void note(const Chain& chain, uint64_t position, uint64_t token);
    Chain& fresh_chain(uint8_t method, uint64_t start);
    void drop_front(Chain& chain, std::size_t count);
    static std::size_t first_slack_below(const Chain& chain, std::size_t from, std::size_t until, int64_t below);

    const uint8_t* data_;
    uint64_t length_;
    std::vector<Chain> chains_;
    std::unique_ptr<Entry[], FreeEntries> index_;  // a slot a position and method
    std::size_t total_tokens_ = 0;
    // Past the end of every chain of a method ('1', '2'): no walk from there
    // meets a chain, nor looks for one.
    uint64_t reach_[2] = {0, 0};
    uint64_t& reach(uint8_t method) { return reach_[method == format::method_long ? 1 : 0]; }
    uint64_t clock_ = 0;
    // The chains freed (their number's bit), none of them in use.
    uint64_t free_slots_[2] = {0, 0};
    static_assert(max_chains <= 128);
    // Just past the farthest credible block found so far, and the header
    // of the last one.
    uint64_t credible_end_ = 0;
    uint8_t credible_header_[format::header_size] = {};
    // Recordings left: data whose walks never meet one another's tokens
    // would otherwise pay for a record at every long walk. A use of a chain
    // saves about one walk and a recording costs about two.
    static constexpr int64_t credit_per_use = 1;
    static constexpr int64_t recording_cost = 2;
    static constexpr int64_t max_credit = 1 << 16;
    int64_t recording_credit_ = 32;
    // Credit that tells walks using the chains much (see walk_looking()).
    static constexpr int64_t eager_recording_credit = 1024;
    // The ways to a join are recorded while walks follow them: each way
    // recorded spends a point and the first walk on one earns
    // way_use_score; with none left, one way in way_probe_every is
    // recorded all the same, to learn whether walks follow them again.
    // (Where every walk joins the chains from an offset of its own, as
    // with long runs inside a short pattern, no walk follows a way, and
    // their records cost a third of the scan.)
    bool way_worth_recording();
    static constexpr int64_t way_use_score = 4;
    static constexpr int64_t max_way_score = 1 << 10;
    static constexpr uint64_t way_probe_every = 16;
    int64_t way_score_ = 16;
    uint64_t ways_skipped_ = 0;
    // Tokens recorded against tokens that walks did not walk thanks to a
    // record: once the records spare less than twice what they cost, past a
    // trial, the scan walks plainly.
    static constexpr std::size_t trial_tokens = std::size_t{1} << 16;
    std::size_t spent_tokens_ = 0;
    std::size_t spared_tokens_ = 0;
};

}  // namespace kolvanelz::scan
