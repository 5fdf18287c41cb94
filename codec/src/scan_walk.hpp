// The scan's test of an offset: the token walk (token_walk.hpp) with the
// bounded decoder's checks on the block, no output written, and the stop
// rules of a block that a packer wrote.
//
// A match is valid when its distance does not exceed the bytes produced so
// far, which the walk counts, so it only reads control bytes and distance
// fields and needs no output buffer. The output always fits, as a caller's
// buffer of the unpacked size plus the largest overshoot would.
//
// The scan's use: most offsets of a ROM fail at the method byte; of the
// rest, most fail within a few tokens (a match that reaches before the
// start, or a last token that runs past the unpacked size).
#pragma once

#include <cstdint>

#include "block_format.hpp"
#include "token_walk.hpp"

namespace kolvanelz::scan {

// The longest a token block can be: every output byte a literal run of one
// (two block bytes per output byte) at the largest size.
inline constexpr int64_t max_token_block_length = format::header_size + 2 * int64_t{format::max_unpacked_size};

// What PackerShape returns to stop the walk.
inline constexpr int32_t not_a_packers_block = 1;

// The scan's action: no packer that keeps its blocks small writes two
// literal runs in a row that one run could carry (merging them saves a
// byte), so such a pair ends the walk. Runs of text bytes (0x20..0x7E, runs
// of 33 to 127) meet this quickly, which keeps text out of the results.
struct PackerShape {
    static constexpr bool reads_distance = true;
    int32_t previous_literal = 0;  // the literal run just walked, 0 after a match
    int32_t literal(const uint8_t*, int32_t, int32_t count) {
        if (previous_literal != 0 && previous_literal + count <= format::max_literal_run) return not_a_packers_block;
        previous_literal = count;
        return 0;
    }
    int32_t match(int32_t, int32_t, int32_t) {
        previous_literal = 0;
        return 0;
    }
};

// What PackerShapeFor returns once its tokens are walked.
inline constexpr int32_t paused = 2;

// PackerShape for a given number of tokens, then `paused`; resumed with a
// fresh count, it goes on as one walk.
struct PackerShapeFor {
    static constexpr bool reads_distance = true;
    PackerShape shape;
    int32_t left;
    int32_t literal(const uint8_t* bytes, int32_t at, int32_t count) {
        if (left == 0) return paused;
        --left;
        return shape.literal(bytes, at, count);
    }
    int32_t match(int32_t at, int32_t length, int32_t distance) {
        if (left == 0) return paused;
        --left;
        return shape.match(at, length, distance);
    }
};

// The block's length (header included) when a credible block of at least
// min_size unpacked bytes starts at block[0], else 0: its tokens lie within
// the data and within the length of a stored block of its size, no two
// literal runs in a row fit one run, and its last token ends exactly at the
// size. `available` is how many bytes of the data lie from block[0] on.
inline int32_t credible_block_length(const uint8_t* block, int64_t available, int32_t min_size) {
    if (available < format::header_size) return 0;
    const int32_t size = format::unpacked_size(block);
    if (size < min_size || size == 0) return 0;
    if (!format::is_token_method(block[format::method_offset])) return 0;
    // Both packers keep the smallest of the token blocks and the stored one,
    // so neither writes a token block longer than the stored block: a walk
    // that passes the stored block's length has failed.
    const int64_t stored_length = format::stored_block_size(size);
    const token::BoundedBlock window{block + (available < stored_length ? available : stored_length)};
    PackerShape shape;
    const token::WalkEnd end = token::walk_block_tokens(block, window, shape);
    // A last token that runs past the size: the packer never writes one.
    return end.error == 0 && end.produced == size ? static_cast<int32_t>(end.next - block) : 0;
}

}  // namespace kolvanelz::scan
