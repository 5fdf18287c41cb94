// The token codec: how a block's header and tokens are read and written.
// Every decoder and packer of the library goes through these functions, so a
// token's layout is spelled out here and nowhere else.
//
// A block is a 4-byte header and, for methods '1' and '2', a token stream:
// - a literal run: control byte 0x00..0x7F (count - 1), then count bytes;
// - a match of method '1': control byte 1LLLLDDD, then one byte: length - 3
//   in LLLL, the distance field (distance - 1) in DDD and the byte after;
// - a match of method '2': control byte 1LLLLLLL (length - 4), then the
//   distance field in two bytes, high byte first.
//
// The decoding loop is shared by the fast decoder, which trusts its block,
// and the bounded one, which checks every read and write before it is made:
// they differ only in the checks they pass in.
#pragma once

#include <cstdint>
#include <cstring>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "match_copy.hpp"

namespace kolvanelz::token {

// ---- The header --------------------------------------------------------

// Lengths a block can describe: its header holds the unpacked size in 16
// bits.
constexpr bool is_packable_length(int32_t length) {
    return length >= 0 && length <= format::max_unpacked_size;
}

// Writes a block's header; returns its size.
inline int32_t write_header(uint8_t* output, uint8_t method, int32_t unpacked_size) {
    output[format::zero_byte_offset] = 0x00;
    output[format::method_offset] = method;
    output[format::size_low_offset] = static_cast<uint8_t>(unpacked_size & 0xFF);
    output[format::size_high_offset] = static_cast<uint8_t>((unpacked_size >> 8) & 0xFF);
    return format::header_size;
}

// ---- Reading tokens ----------------------------------------------------

constexpr bool is_match(uint8_t control) {
    return (control & format::match_flag) != 0;
}

// The byte count of a literal run's control byte (1 to 128).
constexpr int32_t literal_count(uint8_t control) {
    return (control & 0x7F) + 1;
}

// Bytes of a match token after its control byte.
constexpr int32_t match_tail_size(uint8_t method) {
    return format::limits_for(method).token_size - 1;
}

// The length of a match from its control byte.
constexpr int32_t match_length(uint8_t method, uint8_t control) {
    return method == format::method_short ? ((control >> 3) & 0x0F) + format::short_window.min_match
                                          : (control & 0x7F) + format::long_window.min_match;
}

// The distance of a match (its distance field + 1) from its control byte and
// the match_tail_size(method) bytes after it.
inline int32_t match_distance(uint8_t method, uint8_t control, const uint8_t* tail) {
    const int32_t field = method == format::method_short ? ((control & 0x07) << 8) | tail[0] : (tail[0] << 8) | tail[1];
    return field + 1;
}

// ---- Writing tokens ----------------------------------------------------

// Writes a literal run of `count` (1 to 128) bytes; returns the end.
inline uint8_t* write_literal_run(uint8_t* out, const uint8_t* literals, int32_t count) {
    *out++ = static_cast<uint8_t>(count - 1);
    std::memcpy(out, literals, static_cast<size_t>(count));
    return out + count;
}

// Writes a match of `length` bytes from `distance` back, both within the
// method's limits; returns the end.
inline uint8_t* write_match(uint8_t* out, uint8_t method, int32_t length, int32_t distance) {
    const format::MethodLimits& limits = format::limits_for(method);
    const int32_t length_field = length - limits.min_match;
    const int32_t distance_field = distance - 1;
    if (method == format::method_short) {
        *out++ = static_cast<uint8_t>(format::match_flag | (length_field << 3) | (distance_field >> 8));
    } else {
        *out++ = static_cast<uint8_t>(format::match_flag | length_field);
        *out++ = static_cast<uint8_t>(distance_field >> 8);
    }
    *out++ = static_cast<uint8_t>(distance_field & 0xFF);
    return out;
}

// ---- Decoding a block --------------------------------------------------

// The checks of a decoder that trusts its block: only a match before the
// first output byte is caught.
struct TrustedBlock {
    static constexpr int32_t truncated_body = KOLVANELZ_ERROR_TRUNCATED_BODY;  // never returned
    static constexpr int32_t match_before_start = KOLVANELZ_ERROR_MATCH_BEFORE_START;
    static constexpr int32_t output_too_small = KOLVANELZ_ERROR_OUTPUT_TOO_SMALL;  // never returned
    static constexpr bool block_holds(const uint8_t*, int32_t) { return true; }
    static constexpr bool output_holds(int32_t, int32_t) { return true; }
};

// The token stream of a block of method `Method` ('1' or '2') and unpacked
// size `size`, whose tokens start at block offset format::header_size;
// returns the output position after the last token or one of the checks'
// error codes. Each token is checked before it is executed: its bytes in
// the block, then a match's source, then its output.
template <uint8_t Method, typename Checks>
int32_t decode_tokens(const uint8_t* block, int32_t size, uint8_t* output, const Checks& checks) {
    constexpr int32_t tail_size = match_tail_size(Method);
    const uint8_t* in = block + format::header_size;
    int32_t produced = 0;
    while (produced < size) {
        if (!checks.block_holds(in, 1)) return Checks::truncated_body;
        const uint8_t control = *in++;
        if (!is_match(control)) {
            const int32_t count = literal_count(control);
            if (!checks.block_holds(in, count)) return Checks::truncated_body;
            if (!checks.output_holds(produced, count)) return Checks::output_too_small;
            copy_bytes(output + produced, in, count);
            in += count;
            produced += count;
            continue;
        }
        if (!checks.block_holds(in, tail_size)) return Checks::truncated_body;
        const int32_t length = match_length(Method, control);
        const int32_t distance = match_distance(Method, control, in);
        in += tail_size;
        if (distance > produced) return Checks::match_before_start;  // the source would lie before output[0]
        if (!checks.output_holds(produced, length)) return Checks::output_too_small;
        copy_match(output + produced, distance, length);
        produced += length;
    }
    return produced;
}

// Unpacks a block whose header lies in `block` (the caller has checked
// that); returns the output position after the last token (the unpacked
// size for a stored block) or one of the checks' error codes. `checks`
// tells whether `bytes` bytes from `from` in the block may be read
// (block_holds(from, bytes)) and whether `bytes` bytes from output offset
// `at` may be written (output_holds(at, bytes)).
template <typename Checks>
int32_t decode_block(const uint8_t* block, uint8_t* output, const Checks& checks) {
    const int32_t size = format::unpacked_size(block);
    switch (block[format::method_offset]) {
        case format::method_short:
            return decode_tokens<format::method_short>(block, size, output, checks);
        case format::method_long:
            return decode_tokens<format::method_long>(block, size, output, checks);
        default:
            if (!checks.block_holds(block + format::header_size, size)) return Checks::truncated_body;
            if (!checks.output_holds(0, size)) return Checks::output_too_small;
            if (size > 0) std::memcpy(output, block + format::header_size, static_cast<size_t>(size));
            return size;
    }
}

// The length of the token stream of a block of method `Method` and unpacked
// size `size`, header included, from its control bytes only, or
// Checks::truncated_body where the tokens run past what block_holds allows.
template <uint8_t Method, typename Checks>
int32_t measure_tokens(const uint8_t* block, int32_t size, const Checks& checks) {
    constexpr int32_t tail_size = match_tail_size(Method);
    const uint8_t* in = block + format::header_size;
    int32_t produced = 0;
    while (produced < size) {
        if (!checks.block_holds(in, 1)) return Checks::truncated_body;
        const uint8_t control = *in++;
        if (!is_match(control)) {
            const int32_t count = literal_count(control);
            if (!checks.block_holds(in, count)) return Checks::truncated_body;
            in += count;
            produced += count;
        } else {
            if (!checks.block_holds(in, tail_size)) return Checks::truncated_body;
            produced += match_length(Method, control);
            in += tail_size;
        }
    }
    return static_cast<int32_t>(in - block);
}

// The length of a block, header included, from its header and control
// bytes only, or Checks::truncated_body where the tokens run past what
// block_holds allows.
template <typename Checks>
int32_t measure_block(const uint8_t* block, const Checks& checks) {
    const int32_t size = format::unpacked_size(block);
    switch (block[format::method_offset]) {
        case format::method_short:
            return measure_tokens<format::method_short>(block, size, checks);
        case format::method_long:
            return measure_tokens<format::method_long>(block, size, checks);
        default:
            if (!checks.block_holds(block + format::header_size, size)) return Checks::truncated_body;
            return format::header_size + size;
    }
}

}  // namespace kolvanelz::token
