// The facts of the packed block format, shared by the decoder, the match
// search, the packers and the tools' tests. Nothing else in the library
// spells out a header offset, a window or a length limit.
#pragma once

#include <cstdint>

namespace kolvanelz::format {

// Block header: zero byte, method byte, unpacked size (16-bit little-endian).
inline constexpr int header_size = 4;
inline constexpr int zero_byte_offset = 0;
inline constexpr int method_offset = 1;
inline constexpr int size_low_offset = 2;
inline constexpr int size_high_offset = 3;
inline constexpr int32_t max_unpacked_size = 0xFFFF;

inline constexpr uint8_t method_short = 0x31;   // '1'
inline constexpr uint8_t method_long = 0x32;    // '2'
inline constexpr uint8_t method_stored = 0x33;  // '3'; any non-token method byte reads as stored

// Token stream.
inline constexpr uint8_t match_flag = 0x80;  // top bit of a control byte
inline constexpr int max_literal_run = 128;  // control byte 0x00..0x7F = count - 1

struct MethodLimits {
    int token_size;        // bytes of one match token
    int min_match;         // shortest match, also the length field's bias
    int max_match;         // longest match the length field carries
    int32_t max_distance;  // farthest distance the distance field carries
};

inline constexpr MethodLimits short_window{2, 3, 18, 2048};
inline constexpr MethodLimits long_window{3, 4, 131, 65536};

// The packer's greedy search stops one byte short of what the format can
// carry: a candidate counts only while its distance is below max_distance.
inline constexpr int32_t greedy_window(const MethodLimits& m) {
    return m.max_distance - 1;
}

constexpr bool is_token_method(uint8_t method) {
    return method == method_short || method == method_long;
}

// Every method byte other than '1' selects the long window where a method
// chooses window parameters (the packers only pass '1' and '2').
constexpr const MethodLimits& limits_for(uint8_t method) {
    return method == method_short ? short_window : long_window;
}

// The largest output position past the unpacked size that a last token can
// reach: a literal run of 128 or a match of 18/131 started one byte short.
inline constexpr int max_overshoot_short = 127;
inline constexpr int max_overshoot_long = 130;
static_assert(max_overshoot_short ==
              (max_literal_run > short_window.max_match ? max_literal_run : short_window.max_match) - 1);
static_assert(max_overshoot_long ==
              (max_literal_run > long_window.max_match ? max_literal_run : long_window.max_match) - 1);

constexpr int32_t unpacked_size(const uint8_t* block) {
    return static_cast<int32_t>(block[size_low_offset]) | (static_cast<int32_t>(block[size_high_offset]) << 8);
}

// A stored block: the header, then the input as it is.
constexpr int32_t stored_block_size(int32_t length) {
    return header_size + length;
}

// The fewest bytes that tokens covering `length` input bytes can take with
// method `m`: every token costs at least two bytes (or a match token's
// size, if smaller) per longest match's worth of the bytes it covers: a
// match covers at most that, and a literal run of c bytes costs c + 1.
constexpr int32_t least_token_bytes(const MethodLimits& m, int32_t length) {
    const int32_t least_token = m.token_size < 2 ? m.token_size : 2;
    return least_token * ((length + m.max_match - 1) / m.max_match);
}

// Worst case of a token-stream pack (no match anywhere): every 128 bytes cost
// one control byte. It also covers the stored block and a pad byte.
constexpr int32_t compress_bound(int32_t length) {
    return length + header_size + (length + max_literal_run - 1) / max_literal_run;
}

}  // namespace kolvanelz::format
