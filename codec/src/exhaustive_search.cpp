// The exhaustive match search: a scan of every position in the window, with
// a first-byte test before each comparison. Quadratic over a whole input,
// but it needs no memory, so compress() falls back to it when its tables
// cannot be had.
#include "exhaustive_search.hpp"

#include <algorithm>

#include "block_format.hpp"

namespace kolvanelz {

int32_t find_match(const uint8_t* input, int32_t position, int32_t end, uint16_t* match_length, int32_t* match_source,
                   uint8_t method) {
    *match_length = 1;
    *match_source = 0;
    if (position <= 0 || position >= end) return 0;

    const format::MethodLimits& limits = format::limits_for(method);
    const int32_t window = format::greedy_window(limits);
    const int32_t longest = std::min(limits.max_match, end - position);
    // Candidates farther back than the window never count, so the scan may
    // start at the window's edge instead of at index 0.
    for (int32_t candidate = std::max(0, position - window); candidate < position; ++candidate) {
        if (input[candidate] != input[position]) continue;
        int32_t k = 0;
        while (k < longest && input[position + k] == input[candidate + k]) ++k;
        // "At least": a later (nearer) candidate of equal length wins.
        if (k >= *match_length && k >= limits.min_match) {
            *match_length = static_cast<uint16_t>(k);
            *match_source = candidate;
        }
    }
    return *match_length >= limits.min_match ? 1 : 0;
}

}  // namespace kolvanelz
