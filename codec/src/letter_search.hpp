

// The chain search on data of two letters: the longest match at a position
// within the method's window (the nearest of equally long ones), walking the
// chains keyed by the input's bits (letter_chains.hpp).
//
// On such data a string shares about log2(n) bytes with the best of n
// candidates, and as many with few others. Every entry of a chain of exact
// keys shares its key with the position: the walk of a chain whose key is a
// little shorter than the window's best matches visits a few candidates,
// each compared by its bits at once, and keeps the longest with selects,
// not a branch (which one wins is random there). It ends at the window's
// edge, or at the nice length (the method's longest match cut at the end of
// the input). A chain with no entry within the window holds no match as
// long as its key: a shorter key's chain is walked then, and below the
// shortest of those the window itself is scanned where it is short, else
// the chain of the method's shortest match, which holds every match.
//
// Every candidate compared is a step, counted against the method's budget
// as the chain search counts them (chain_search.cpp).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "block_format.hpp"
#include "letter_bits.hpp"
#include "letter_chains.hpp"
#include "match.hpp"

namespace kolvanelz {

class LetterSearch {
  public:
    LetterSearch(LetterChains& chains, const uint8_t* bits, int32_t length, const format::MethodLimits& limits,
                 int64_t step_budget)
        : chains_(chains),
          bits_(bits),
          length_(length),
          limits_(limits),
          window_(format::greedy_window(limits)),
          steps_left_(step_budget),
          shortest_index_(limits.min_match == LetterChains::key_lengths[0] ? 0 : 1) {}

    // As ChainSearch::search: writes the match at `position` (Match{} when
    // shorter than the method allows); false when the budget ran out.
    bool search(int32_t position, Match& result) {
        const int32_t limit = std::min(limits_.max_match, length_ - position);
        if (position <= 0 || limit < limits_.min_match) {
            result = Match{};
            return true;
        }
        const int32_t lowest = std::max(0, position - window_);
        const int32_t candidates = position - lowest;
        Found found{limits_.min_match - 1, 0};
        // The longest key of at most log2(candidates) bytes: on random data
        // its chain holds one to eight entries within the window, a match as
        // long is there in most windows, and the walk is short. Where none
        // is, the next shorter key (three bytes shorter: eight times the
        // entries) takes over.
        bool answered = false;
        for (std::size_t index = LetterChains::chain_count; index-- > first_started;) {
            const int32_t key_length = LetterChains::key_lengths[index];
            if (candidates < 1 << key_length || key_length > limit) continue;
            found = walk(index, position, lowest, limit);
            answered = found.best >= key_length;
            if (answered) break;
        }
        if (!answered) {
            found = walk(shortest_index_, position, lowest, limit);
        }
        result = found.best < limits_.min_match
                     ? Match{}
                     : Match{static_cast<uint16_t>(found.best), static_cast<uint16_t>(found.source)};
        return steps_left_ >= 0;
    }

    // Every position may start a match: the parse searches them all.
    static int32_t may_match(int32_t from, int32_t) { return from; }

  private:
    struct Found {
        int32_t best;
        int32_t source;
    };

    // The chains the searches start from: those past the shortest matches'.
    static constexpr std::size_t first_started = 2;
    // The bytes one word of bits compares.
    static constexpr int32_t word_letters = 56;

    // Takes `candidate`, sharing `common` bytes, where it is longer than the
    // best before (candidates come nearest first).
    static void keep_longer(Found& found, int32_t common, int32_t candidate) {
        const bool longer = common > found.best;
        found.best = longer ? common : found.best;
        found.source = longer ? candidate : found.source;
    }

    // How many bytes `candidate` shares with the position, whose bits from
    // there on are `here`, up to `limit`; `stop` is the bit at
    // min(limit, 56), where the compare of one word ends.
    int32_t common_with(int32_t candidate, int32_t position, uint64_t here, uint64_t stop, int32_t limit) const {
        const auto common = static_cast<int32_t>(std::countr_zero((letter_bits_from(bits_, candidate) ^ here) | stop));
        if (common < word_letters || limit <= word_letters) [[likely]]
            return common;
        return common_letters(bits_, candidate, position, limit);
    }

    // Walks chain `index` from `position` down to `lowest`: the longest
    // candidate, or `best` below the method's shortest match where none is.
    Found walk(std::size_t index, int32_t position, int32_t lowest, int32_t limit) {
        const uint16_t* const links = chains_.links(index, position + 1);
        const uint64_t here = letter_bits_from(bits_, position);
        const uint64_t stop = uint64_t{1} << std::min(limit, word_letters);
        Found found{limits_.min_match - 1, 0};
        int32_t candidate = int32_t{links[position]} - 1;
        while (candidate >= lowest) {
            if (--steps_left_ < 0) break;
            const int32_t common = common_with(candidate, position, here, stop, limit);
            keep_longer(found, common, candidate);
            if (common == limit) break;
            candidate = int32_t{links[candidate]} - 1;
        }
        return found;
    }

    LetterChains& chains_;
    const uint8_t* bits_;
    int32_t length_;
    const format::MethodLimits& limits_;
    int32_t window_;
    int64_t steps_left_;
    std::size_t shortest_index_;
};

}  // namespace kolvanelz
