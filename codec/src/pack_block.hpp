// The greedy packer of one method.
#pragma once

#include <cstdint>

#include "block_format.hpp"
#include "match.hpp"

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

// The length of a token-stream block, counted token by token as a parse
// goes: the header, a control byte per literal run and its bytes, a token
// per match.
class TokenStreamSize {
  public:
    explicit TokenStreamSize(const format::MethodLimits& limits) : token_size_(limits.token_size) {}
    void add_literals(int32_t count) { bytes_ += 1 + count; }
    void add_match() { bytes_ += token_size_; }
    int32_t bytes() const { return bytes_; }

  private:
    int32_t token_size_;
    int32_t bytes_ = format::header_size;
};

}  // namespace kolvanelz
