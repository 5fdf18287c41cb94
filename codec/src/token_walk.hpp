// The one walk over a block's token stream. The trusting decoder, the bounded
// decoder, both measures of a block's length, the scan's test of an offset
// and the block statistics all go through walk_tokens(); they differ only in
// the two policies they pass in, fixed at compile time:
//
// - Bounds: whether each read is checked against the block's end
//   (BoundedBlock) or trusted (TrustedBlock, whose checks compile away);
// - Action: what is done at each token once its bytes are known to be
//   there: write the output (WriteOutput, with or without a capacity check),
//   nothing (MeasureOnly), or count and stop early (the scan's and the
//   statistics' actions). An action says whether it needs a match's
//   distance; the walk then reads it and refuses a match whose source lies
//   before the first output byte.
//
// Each token is checked before it is executed, in this order: its bytes in
// the block, a match's source, then what the action checks (the output's
// room). The walk stops once the tokens have produced the unpacked size, so
// the token that reaches or crosses it is executed whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "match_copy.hpp"
#include "token_codec.hpp"
#include "token_fast_loop.hpp"

namespace kolvanelz::token {

// Where a walk ended.
struct WalkEnd {
    // 0 when the tokens produced the unpacked size; else a negative
    // kolvanelz_error or the nonzero value an action returned to stop.
    int32_t error = 0;
    // Just past the last token walked; on an error or a stop, the control
    // byte of the token that ended the walk. (A pointer rather than an
    // offset keeps the block's start out of the loop's registers.)
    const uint8_t* next = nullptr;
    // The output position after the last token executed.
    int32_t produced = 0;
};

// ---- Bounds ------------------------------------------------------------

// A block the caller vouches for: every read is inside it.
struct TrustedBlock {
    static constexpr bool holds(const uint8_t*, int32_t) { return true; }
    static constexpr bool knows_end = false;
};

// A block that ends at `end`: `bytes` bytes from `from` may be read only when
// they end there or before.
struct BoundedBlock {
    const uint8_t* end;
    bool holds(const uint8_t* from, int32_t bytes) const { return bytes <= end - from; }
    static constexpr bool knows_end = true;
};

// ---- Actions -----------------------------------------------------------
//
// An action has
//   static constexpr bool reads_distance;  // match() needs the distance
//   int32_t literal(const uint8_t* bytes, int32_t at, int32_t count);
//   int32_t match(int32_t at, int32_t length, int32_t distance);
// where `at` is the output position of the token; each returns 0 to go on,
// anything else to end the walk with it. match() gets distance 0 when
// reads_distance is false.

// An output buffer the caller sized for the unpacked size and the largest
// overshoot.
struct AnyOutput {
    static constexpr bool holds(int32_t, int32_t) { return true; }
    static constexpr int32_t capacity = format::max_unpacked_size + format::max_overshoot_long;
};

// An output buffer of `capacity` bytes.
struct OutputCapacity {
    int32_t capacity;
    bool holds(int32_t at, int32_t bytes) const { return bytes <= capacity - at; }
};

// Unpacks into `output`, each token's bytes checked against `room` first.
template <class Room>
struct WriteOutput {
    static constexpr bool reads_distance = true;
    uint8_t* output;
    Room room;
    int32_t literal(const uint8_t* bytes, int32_t at, int32_t count) {
        if (!room.holds(at, count)) return KOLVANELZ_ERROR_OUTPUT_TOO_SMALL;
        copy_bytes(output + at, bytes, count);
        return 0;
    }
    int32_t match(int32_t at, int32_t length, int32_t distance) {
        if (!room.holds(at, length)) return KOLVANELZ_ERROR_OUTPUT_TOO_SMALL;
        copy_match(output + at, distance, length);
        return 0;
    }
};

// Writes nothing and reads only control bytes: the walk measures the block.
// Match distances are not read, so a match before the start is measured as
// any other.
struct MeasureOnly {
    static constexpr bool reads_distance = false;
    static constexpr int32_t literal(const uint8_t*, int32_t, int32_t) { return 0; }
    static constexpr int32_t match(int32_t, int32_t, int32_t) { return 0; }
};

// ---- The walk ----------------------------------------------------------

// Walks the token stream of a block of method `Method` ('1' or '2') and
// unpacked size `size` from the token at `in`, at output position
// `produced`.
template <uint8_t Method, class Bounds, class Action>
inline WalkEnd walk_tokens_from(const uint8_t* in, int32_t produced, int32_t size, const Bounds& bounds,
                                Action& action) {
    constexpr int32_t tail_size = match_tail_size(Method);
    while (produced < size) {
        if (!bounds.holds(in, 1)) return {KOLVANELZ_ERROR_TRUNCATED_BODY, in, produced};
        const uint8_t control = *in++;
        if (!is_match(control)) {
            const int32_t count = literal_count(control);
            if (!bounds.holds(in, count)) return {KOLVANELZ_ERROR_TRUNCATED_BODY, in - 1, produced};
            if (const int32_t stop = action.literal(in, produced, count); stop != 0) return {stop, in - 1, produced};
            in += count;
            produced += count;
            continue;
        }
        if (!bounds.holds(in, tail_size)) return {KOLVANELZ_ERROR_TRUNCATED_BODY, in - 1, produced};
        const int32_t length = match_length(Method, control);
        int32_t distance = 0;
        if constexpr (Action::reads_distance) {
            distance = match_distance(Method, control, in);
            // The source would lie before output[0].
            if (distance > produced) return {KOLVANELZ_ERROR_MATCH_BEFORE_START, in - 1, produced};
        }
        if (const int32_t stop = action.match(produced, length, distance); stop != 0) return {stop, in - 1, produced};
        in += tail_size;
        produced += length;
    }
    return WalkEnd{0, in, produced};
}

// walk_tokens_from() over a whole token stream, which starts at block offset
// format::header_size.
template <uint8_t Method, class Bounds, class Action>
inline WalkEnd walk_tokens(const uint8_t* block, int32_t size, const Bounds& bounds, Action& action) {
    return walk_tokens_from<Method>(block + format::header_size, 0, size, bounds, action);
}

// Unpacks the token stream of a block of method `Method`: the fast loop
// while the tokens are far from the block's ends, then the careful walk.
template <uint8_t Method, class Bounds, class Room>
inline WalkEnd decode_tokens(const uint8_t* block, int32_t size, uint8_t* output, const Bounds& bounds,
                             const Room& room) {
    const uint8_t* in = block + format::header_size;
    int32_t produced_limit = std::min(size, room.capacity) - fast_write_reach(Method);
    const uint8_t* in_end = nullptr;
    if constexpr (Bounds::knows_end) {
        in_end = bounds.end;
    } else {
        produced_limit = std::min(produced_limit, size - trusted_output_margin(Method));
    }
    const FastEnd fast = fast_decode<Method, Bounds::knows_end>(in, output, produced_limit, in_end);
    WriteOutput<Room> write{output, room};
    return walk_tokens_from<Method>(fast.in, fast.produced, size, bounds, write);
}

// walk_tokens() for the method of the block's header; a stored block, which
// has no tokens, is the caller's.
template <class Bounds, class Action>
inline WalkEnd walk_block_tokens(const uint8_t* block, const Bounds& bounds, Action& action) {
    const int32_t size = format::unpacked_size(block);
    return block[format::method_offset] == format::method_short
               ? walk_tokens<format::method_short>(block, size, bounds, action)
               : walk_tokens<format::method_long>(block, size, bounds, action);
}

// ---- Decoding and measuring a block ------------------------------------

// (Both switch on the method byte themselves rather than call
// walk_block_tokens(): the compiler then lays the decoders' loops out as
// tightly as a hand-written one, 1 to 4 % fewer instructions per block.)

// Unpacks a block whose header lies in `block` (the caller has checked
// that); returns the output position after the last token (the unpacked
// size for a stored block) or a negative kolvanelz_error.
template <class Bounds, class Room>
int32_t decode_block(const uint8_t* block, uint8_t* output, const Bounds& bounds, const Room& room) {
    const int32_t size = format::unpacked_size(block);
    WalkEnd end;
    switch (block[format::method_offset]) {
        case format::method_short:
            end = decode_tokens<format::method_short>(block, size, output, bounds, room);
            break;
        case format::method_long:
            end = decode_tokens<format::method_long>(block, size, output, bounds, room);
            break;
        default:
            if (!bounds.holds(block + format::header_size, size)) return KOLVANELZ_ERROR_TRUNCATED_BODY;
            if (!room.holds(0, size)) return KOLVANELZ_ERROR_OUTPUT_TOO_SMALL;
            if (size > 0) std::memcpy(output, block + format::header_size, static_cast<size_t>(size));
            return size;
    }
    return end.error != 0 ? end.error : end.produced;
}

// The length of a block, header included, from its header and control
// bytes only, or KOLVANELZ_ERROR_TRUNCATED_BODY where it runs past what
// `bounds` allows.
template <class Bounds>
int32_t measure_block(const uint8_t* block, const Bounds& bounds) {
    const int32_t size = format::unpacked_size(block);
    MeasureOnly measure;
    WalkEnd end;
    switch (block[format::method_offset]) {
        case format::method_short:
            end = walk_tokens<format::method_short>(block, size, bounds, measure);
            break;
        case format::method_long:
            end = walk_tokens<format::method_long>(block, size, bounds, measure);
            break;
        default:
            if (!bounds.holds(block + format::header_size, size)) return KOLVANELZ_ERROR_TRUNCATED_BODY;
            return format::stored_block_size(size);
    }
    return end.error != 0 ? end.error : static_cast<int32_t>(end.next - block);
}

}  // namespace kolvanelz::token
