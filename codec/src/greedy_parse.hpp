// The greedy parse that the packer writes and that the match finders follow.
#pragma once

#include <cstdint>

#include "block_format.hpp"
#include "match_search.hpp"

namespace kolvanelz {

// Walks input[0, length) as the packer does: a literal run as long as the
// look-ahead allows (up to the next position where `search(position, match)`
// finds a match, at most 128 bytes, or the end), then the match found there.
// The position where a look-ahead stopped is searched once more by the next
// look-ahead; every answer at one position is the same.
template <typename Search, typename OnLiterals, typename OnMatch>
void greedy_parse(int32_t length, Search&& search, OnLiterals&& on_literals, OnMatch&& on_match) {
    int32_t n = 0;
    Match match{};
    while (n < length) {
        int32_t literals = 0;
        while (literals < format::max_literal_run) {
            if (search(n + literals, match)) break;
            ++literals;
            if (n + literals == length) break;
        }
        if (literals > 0) {
            on_literals(n, literals);
            n += literals;
            continue;
        }
        on_match(n, match);
        n += match.length;
    }
}

}  // namespace kolvanelz
