/*
 * Computes by brute force the smallest body size and the longest matches of an input. The two size
 * functions minimise the same cost: a literal run of c bytes costs 1 + c, a match costs token_size
 * whatever its length. One fills a table from the end of the input, the other recurses into every
 * remainder afresh, so a slip in the table's order shows up as a disagreement.
 */
#include "reference_parse.hpp"

#include <algorithm>
#include <limits>

namespace kolvanelz::test {

namespace {

int32_t size_of(std::span<const uint8_t> input) {
    return static_cast<int32_t>(input.size());
}

uint8_t at(std::span<const uint8_t> input, int32_t i) {
    return input[static_cast<size_t>(i)];
}

// Whether a match of `length` bytes from `distance` back, decoded byte by
// byte at `position`, writes exactly input[position, position + length).
bool match_reproduces(std::span<const uint8_t> input, int32_t position, int32_t distance, int32_t length) {
    // Comparing with the input instead of decoded output is enough, because every earlier byte has
    // already been found equal. The source may overlap the target: distance 1 and length 3 compare
    // bytes p to p+2 with p-1 to p+1.
    for (int32_t k = 0; k < length; ++k) {
        if (at(input, position + k) != at(input, position + k - distance)) return false;
    }
    return true;
}

int32_t enumerate_from(std::span<const uint8_t> input, const format::MethodLimits& limits, int32_t p) {
    const int32_t n = size_of(input);
    if (p == n) return 0;
    // Since p < n here, the one-byte literal run is always tried and replaces this maximum, so no
    // sum is ever built on it.
    int32_t best = std::numeric_limits<int32_t>::max();
    for (int32_t c = 1; c <= std::min(format::max_literal_run, n - p); ++c) {
        best = std::min(best, 1 + c + enumerate_from(input, limits, p + c));
    }
    for (int32_t d = 1; d <= std::min(p, limits.max_distance); ++d) {
        for (int32_t l = limits.min_match; l <= std::min(limits.max_match, n - p); ++l) {
            if (match_reproduces(input, p, d, l)) {
                best = std::min(best, limits.token_size + enumerate_from(input, limits, p + l));
            }
        }
    }
    return best;
}

}  // namespace

int32_t exhaustive_body_size(std::span<const uint8_t> input, const format::MethodLimits& limits) {
    const int32_t n = size_of(input);
    std::vector<int32_t> cost_table(static_cast<size_t>(n) + 1, 0);
    int32_t* const cost = cost_table.data();
    // Each cost[p] reads only entries at higher positions, so the table must fill backwards from
    // cost[n] = 0. Three bytes without a match cost 1 + 3 = 4 as one run, against 6 as three runs
    // of one.
    for (int32_t p = n - 1; p >= 0; --p) {
        int32_t best = std::numeric_limits<int32_t>::max();
        for (int32_t c = 1; c <= std::min(format::max_literal_run, n - p); ++c) {
            best = std::min(best, 1 + c + cost[p + c]);
        }
        for (int32_t d = 1; d <= std::min(p, limits.max_distance); ++d) {
            // The pair (d, l) is valid when the first l bytes agree; grow l
            // one byte at a time and try each valid pair.
            for (int32_t l = 1; l <= std::min(limits.max_match, n - p); ++l) {
                if (at(input, p + l - 1) != at(input, p + l - 1 - d)) break;
                if (l >= limits.min_match) best = std::min(best, limits.token_size + cost[p + l]);
            }
        }
        cost[p] = best;
    }
    // Empty input skips the loop and returns the single entry, 0.
    return cost_table.at(0);
}

int32_t enumerated_body_size(std::span<const uint8_t> input, const format::MethodLimits& limits) {
    return enumerate_from(input, limits, 0);
}

std::vector<Match> brute_force_matches(std::span<const uint8_t> input, const format::MethodLimits& limits) {
    const int32_t n = size_of(input);
    std::vector<Match> matches(static_cast<size_t>(n));
    for (int32_t p = 0; p < n; ++p) {
        Match& best = matches[static_cast<size_t>(p)];
        for (int32_t d = std::min(p, limits.max_distance); d >= 1; --d) {  // farthest first: nearer ties replace
            int32_t l = 0;
            while (l < std::min(limits.max_match, n - p) && at(input, p + l) == at(input, p + l - d)) ++l;
            // The second value stored is the source position, not the distance: p = 10 and d = 3
            // store 7. Both values are narrowed to 16 bits, so inputs must stay within 64 KiB.
            // Without a long enough match the entry keeps its default.
            if (l >= limits.min_match && l >= best.length)
                best = Match{static_cast<uint16_t>(l), static_cast<uint16_t>(p - d)};
        }
    }
    return matches;
}

}  // namespace kolvanelz::test
