// Shortest-path parse of one token-stream method: the fewest body bytes that
// encode an input, given the longest match available at every position.
#pragma once

#include <cstdint>

#include "match.hpp"

namespace kolvanelz {

// The token that a cheapest parse of input[p, length) starts with.
struct ParseStep {
    // No initialisers: the packer's tables of steps are written before
    // they are read (pack_memory.hpp).
    bool is_match;
    uint8_t length;  // literal count (1 to 128) or match length
};

// Fills steps[0, length) for method '1' or '2' and returns the byte length of
// the cheapest token stream (header excluded) whose last token ends exactly
// at `length`. matches[p] must be the longest match at p that the method can
// encode, capped at the end of the input: a token costs the same whatever its
// length and distance, so that match gives every edge p -> p + l for l from
// the shortest match up to its length. Allocates its cost table; throws
// std::bad_alloc when that fails.
int32_t parse_optimal(int32_t length, uint8_t method, const Match* matches, ParseStep* steps);

// The same parse with the cost table in `cost` (length + 1 entries, written
// before they are read): no allocation.
int32_t parse_optimal(int32_t length, uint8_t method, const Match* matches, ParseStep* steps, int32_t* cost);

// Writes the token stream that `steps` chose, from position 0, to out[0...);
// returns the number of bytes written. Matches copy from matches[p].source.
int32_t write_parse(const uint8_t* input, int32_t length, uint8_t method, const Match* matches, const ParseStep* steps,
                    uint8_t* out);

}  // namespace kolvanelz
