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
// The walk over a block's tokens, which every decoder shares, is in
// token_walk.hpp.
#pragma once

#include <cstdint>
#include <cstring>

#include "block_format.hpp"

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

// Copies `count` (1 to 128) bytes, reading and writing no others. Most runs
// are short: up to 16 bytes they take two overlapping loads and stores, in
// line, not a call.
inline void copy_literals(uint8_t* out, const uint8_t* literals, int32_t count) {
    const auto copy = [&](int32_t at, auto word) {
        std::memcpy(&word, literals + at, sizeof word);
        std::memcpy(out + at, &word, sizeof word);
    };
    if (count >= 8 && count <= 16) {
        copy(0, uint64_t{});
        copy(count - 8, uint64_t{});
    } else if (count >= 4 && count < 8) {
        copy(0, uint32_t{});
        copy(count - 4, uint32_t{});
    } else if (count < 4) {
        // One to three bytes: the first, the middle and the last.
        out[0] = literals[0];
        out[count / 2] = literals[count / 2];
        out[count - 1] = literals[count - 1];
    } else {
        std::memcpy(out, literals, static_cast<size_t>(count));
    }
}

// Writes a literal run of `count` (1 to 128) bytes; returns the end.
inline uint8_t* write_literal_run(uint8_t* out, const uint8_t* literals, int32_t count) {
    *out++ = static_cast<uint8_t>(count - 1);
    copy_literals(out, literals, count);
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

}  // namespace kolvanelz::token
