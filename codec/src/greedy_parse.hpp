// The greedy parse that the packer writes and that the match finders follow.
#pragma once

#include <algorithm>
#include <cstdint>

#include "block_format.hpp"
#include "match.hpp"

namespace kolvanelz {

// What a search at one position tells the parse.
enum class SearchAnswer : uint8_t {
    no_match,  // a literal byte here
    match,     // the match it wrote is encoded here
    stop,      // the search cannot answer: the parse ends unfinished
};

// Walks input[0, length) as the packer does: a literal run as long as the
// look-ahead allows (up to the next position where `search(position, match)`
// finds a match, at most 128 bytes, or the end), then the match found there.
// Each position is searched once: the match that ended a look-ahead is the
// one a search there would give again.
//
// `may_match(from, until)` gives the first position in [from, until) where a
// match may start, or `until`: the positions before it are not searched,
// their answer being known (no match). It only saves searches; the parse is
// the same.
//
// Returns false when a search answered SearchAnswer::stop, true at the end.
template <typename Search, typename OnLiterals, typename OnMatch, typename MayMatch>
bool greedy_parse(int32_t length, Search&& search, OnLiterals&& on_literals, OnMatch&& on_match, MayMatch&& may_match) {
    int32_t n = 0;
    Match match{};
    while (n < length) {
        const int32_t run_end = std::min(n + format::max_literal_run, length);
        int32_t literals = 0;
        bool matched = false;
        while (true) {
            const int32_t next = may_match(n + literals, run_end);
            literals = next - n;
            if (next == run_end) break;
            const SearchAnswer answer = search(next, match);
            if (answer == SearchAnswer::match) {
                matched = true;
                break;
            }
            if (answer == SearchAnswer::stop) return false;
            ++literals;
        }
        if (literals > 0) {
            on_literals(n, literals);
            n += literals;
        }
        if (matched) {
            on_match(n, match);
            n += match.length;
        }
    }
    return true;
}

// The same parse, searching at every position.
template <typename Search, typename OnLiterals, typename OnMatch>
bool greedy_parse(int32_t length, Search&& search, OnLiterals&& on_literals, OnMatch&& on_match) {
    return greedy_parse(length, search, on_literals, on_match, [](int32_t from, int32_t) { return from; });
}

// The answer for a match of `match_length` bytes where `min_match` is the
// method's shortest.
constexpr SearchAnswer answer_for(int32_t match_length, int min_match) {
    return match_length >= min_match ? SearchAnswer::match : SearchAnswer::no_match;
}

}  // namespace kolvanelz
