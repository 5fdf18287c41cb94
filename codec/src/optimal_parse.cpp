// The shortest path runs from the end of the input to its start: cost[p] is
// the fewest bytes that encode input[p, length). A literal run of c bytes
// costs 1 + c, so its best choice is the least q + cost[q] over the next 128
// positions, kept by a sliding-window minimum in constant time per position.
#include "optimal_parse.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "block_format.hpp"

namespace kolvanelz {

int32_t parse_optimal(int32_t length, uint8_t method, const Match* matches, ParseStep* steps) {
    const format::MethodLimits& limits = format::limits_for(method);
    const auto n = static_cast<size_t>(length);
    std::vector<int32_t> cost(n + 1);
    // Candidate literal ends q in (p, p + 128], as a queue whose keys
    // q + cost[q] rise from head to tail; the head is the cheapest.
    std::vector<int32_t> window(n + 1);
    size_t head = 0;
    size_t tail = 0;
    const auto key = [&cost](int32_t q) { return q + cost[static_cast<size_t>(q)]; };

    cost[n] = 0;
    for (int32_t p = length - 1; p >= 0; --p) {
        const int32_t entering = p + 1;
        // A nearer end that costs the same stays behind a farther one: of
        // equal parses the one with the longer run has fewer tokens.
        while (tail > head && key(window[tail - 1]) > key(entering)) --tail;
        window[tail++] = entering;
        while (window[head] > p + format::max_literal_run) ++head;

        const int32_t literal_end = window[head];
        int32_t best = 1 + key(literal_end) - p;
        ParseStep step{false, static_cast<uint8_t>(literal_end - p)};

        const int32_t longest = std::min<int32_t>(matches[p].length, length - p);
        for (int32_t l = limits.min_match; l <= longest; ++l) {
            const int32_t through_match = limits.token_size + cost[static_cast<size_t>(p + l)];
            if (through_match <= best) {
                best = through_match;
                step = ParseStep{true, static_cast<uint8_t>(l)};
            }
        }
        cost[static_cast<size_t>(p)] = best;
        steps[p] = step;
    }
    return cost[0];
}

int32_t write_parse(const uint8_t* input, int32_t length, uint8_t method, const Match* matches, const ParseStep* steps,
                    uint8_t* out) {
    const format::MethodLimits& limits = format::limits_for(method);
    int32_t written = 0;
    for (int32_t p = 0; p < length;) {
        const ParseStep step = steps[p];
        if (!step.is_match) {
            out[written++] = static_cast<uint8_t>(step.length - 1);
            std::memcpy(out + written, input + p, step.length);
            written += step.length;
            p += step.length;
            continue;
        }
        const int32_t distance_field = p - matches[p].source - 1;
        const int32_t length_field = step.length - limits.min_match;
        if (method == format::method_short) {
            out[written++] = static_cast<uint8_t>(format::match_flag | (length_field << 3) | (distance_field >> 8));
        } else {
            out[written++] = static_cast<uint8_t>(format::match_flag | length_field);
            out[written++] = static_cast<uint8_t>(distance_field >> 8);
        }
        out[written++] = static_cast<uint8_t>(distance_field & 0xFF);
        p += step.length;
    }
    return written;
}

}  // namespace kolvanelz
