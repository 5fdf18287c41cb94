// The greedy packer of one method.
#pragma once

#include <cstdint>

#include "match_search.hpp"

namespace kolvanelz {

// Writes the whole input as one block with the given method: a token stream
// for '1' and '2' (greedy: a literal run up to the next position with a
// match, at most 128 bytes; then the longest match there), a stored block
// with that method byte for any other value. Searches with the exhaustive
// find_match. Writes exactly the returned number of bytes, from output[0].
int32_t pack_block(const uint8_t* input, uint8_t* output, int32_t length, uint8_t method);

// The same bytes as pack_block, taking each search's result from `matches`
// (one entry per input position, as find_all_matches gives them for this
// method with the greedy windows) instead of searching again.
int32_t pack_block_from_matches(const uint8_t* input, uint8_t* output, int32_t length, uint8_t method,
                                const Match* matches);

// The length of the block pack_block_from_matches would write, without
// writing it.
int32_t packed_size_from_matches(int32_t length, uint8_t method, const Match* matches);

}  // namespace kolvanelz
