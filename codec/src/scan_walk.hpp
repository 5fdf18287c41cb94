// A walk over a block's tokens that decodes nothing: the scan's test of an
// offset and the token counts of kolvanelz_block_stats(). The tokens are
// read with the token codec's functions (token_codec.hpp).
//
// A match is valid when its distance does not exceed the bytes produced so
// far, which the walk counts, so it only reads control bytes and distance
// fields and needs no output buffer. It makes the bounded decoder's checks
// in the same order (token inside the block, match source not before the
// start); the output always fits, as a caller's buffer of the unpacked size
// plus the largest overshoot would.
//
// The scan's use: most offsets of a ROM fail at the method byte; of the
// rest, most fail within a few tokens (a match that reaches before the
// start, or a last token that runs past the unpacked size).
#pragma once

#include <cstdint>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "token_codec.hpp"

namespace kolvanelz::scan {

// The longest a token block can be: every output byte a literal run of one
// (two block bytes per output byte) at the largest size.
inline constexpr int64_t max_token_block_length = format::header_size + 2 * int64_t{format::max_unpacked_size};

struct WalkEnd {
    int32_t error = 0;     // 0 or a negative kolvanelz_error
    int32_t position = 0;  // block bytes the tokens take, header included
    int32_t produced = 0;  // output position after the last token
};

// Returned in WalkEnd::error when the visitor stopped the walk.
inline constexpr int32_t stopped_by_visitor = 1;

// The scan's visitor: no packer that keeps its blocks small writes two
// literal runs in a row that one run could carry (merging them saves a
// byte), so such a pair ends the walk. Runs of text bytes (0x20..0x7E, runs
// of 33 to 127) meet this quickly, which keeps text out of the results.
struct PackerShape {
    int32_t previous_literal = 0;  // the literal run just walked, 0 after a match
    bool literal(int32_t count) {
        if (previous_literal != 0 && previous_literal + count <= format::max_literal_run) return false;
        previous_literal = count;
        return true;
    }
    bool match(int32_t, int32_t) {
        previous_literal = 0;
        return true;
    }
};

// Calls visitor.literal(count) and visitor.match(length, distance) for each
// token until the unpacked size is reached; either returns false to stop
// the walk.
template <uint8_t Method, class Visitor>
inline WalkEnd walk_tokens(const uint8_t* block, int32_t available, int32_t size, Visitor& visitor) {
    constexpr int32_t tail_size = token::match_tail_size(Method);
    int32_t position = format::header_size;
    int32_t produced = 0;
    while (produced < size) {
        if (position >= available) return {KOLVANELZ_ERROR_TRUNCATED_BODY, position, produced};
        const uint8_t control = block[position++];
        int32_t length;
        if (!token::is_match(control)) {
            length = token::literal_count(control);
            if (length > available - position) return {KOLVANELZ_ERROR_TRUNCATED_BODY, position - 1, produced};
            position += length;
            if (!visitor.literal(length)) return {stopped_by_visitor, position, produced};
        } else {
            if (tail_size > available - position) return {KOLVANELZ_ERROR_TRUNCATED_BODY, position - 1, produced};
            length = token::match_length(Method, control);
            const int32_t distance = token::match_distance(Method, control, block + position);
            if (distance > produced) return {KOLVANELZ_ERROR_MATCH_BEFORE_START, position - 1, produced};
            position += tail_size;
            if (!visitor.match(length, distance)) return {stopped_by_visitor, position, produced};
        }
        produced += length;
    }
    return {0, position, produced};
}

// The block's length (header included) when a credible block of at least
// min_size unpacked bytes starts at block[0], else 0: its tokens lie within
// the data and within the length of a stored block of its size, no two
// literal runs in a row fit one run, and its last token ends exactly at the
// size. `available` is how many
// bytes of the data lie from block[0] on.
inline int32_t credible_block_length(const uint8_t* block, int64_t available, int32_t min_size) {
    if (available < format::header_size) return 0;
    const int32_t size = format::unpacked_size(block);
    if (size < min_size || size == 0) return 0;
    // Both packers keep the smallest of the token blocks and the stored one,
    // so neither writes a token block longer than the stored block: a walk
    // that passes the stored block's length has failed.
    const int64_t stored_length = format::stored_block_size(size);
    const int32_t window = static_cast<int32_t>(available < stored_length ? available : stored_length);
    const uint8_t method = block[format::method_offset];
    PackerShape shape;
    WalkEnd end;
    if (method == format::method_short) {
        end = walk_tokens<format::method_short>(block, window, size, shape);
    } else if (method == format::method_long) {
        end = walk_tokens<format::method_long>(block, window, size, shape);
    } else {
        return 0;
    }
    // A last token that runs past the size: the packer never writes one.
    return end.error == 0 && end.produced == size ? end.position : 0;
}

}  // namespace kolvanelz::scan
