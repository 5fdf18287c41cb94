// The console's tile and palette formats, in one place.
//
// A tile is 8x8 pixels of 4 bits in 32 bytes: 4 bytes a row, rows top to
// bottom, and in each byte the high nibble is the left pixel of the two. A
// palette entry is a big-endian word 0000 BBB0 GGG0 RRR0: three bits a
// channel, the low bit of each nibble and the top nibble unused (the
// console's colour RAM keeps only the nine channel bits).
#pragma once

#include <cstdint>

#include "kolvanelz_rom.h"

namespace kolvanelz_rom::tiles {

inline constexpr uint32_t tile_side = KOLVANELZ_ROM_TILE_SIDE;
inline constexpr uint32_t tile_bytes = KOLVANELZ_ROM_TILE_BYTES;
inline constexpr uint32_t bytes_per_tile_row = tile_side / 2;
inline constexpr uint32_t palette_colours = KOLVANELZ_ROM_PALETTE_COLOURS;
inline constexpr uint32_t largest_index = palette_colours - 1;

// The two pixels of a byte, left first.
inline uint8_t left_pixel(uint8_t byte) {
    return static_cast<uint8_t>(byte >> 4);
}
inline uint8_t right_pixel(uint8_t byte) {
    return static_cast<uint8_t>(byte & 0x0F);
}
inline uint8_t pixel_pair(uint8_t left, uint8_t right) {
    return static_cast<uint8_t>((left << 4) | right);
}

// A palette word's channels, each 0 to 7.
struct WordChannels {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

inline WordChannels channels_of_word(uint16_t word) {
    return {static_cast<uint8_t>((word >> 1) & 7), static_cast<uint8_t>((word >> 5) & 7),
            static_cast<uint8_t>((word >> 9) & 7)};
}

// A 3-bit channel as 8 bits: round(v * 255 / 7), in integers (7 is odd, so
// no value falls halfway).
inline uint8_t channel_8_bits(uint8_t value) {
    return static_cast<uint8_t>((value * 255u + 3u) / 7u);
}

}  // namespace kolvanelz_rom::tiles
