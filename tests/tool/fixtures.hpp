// Small files for the tool to work on, made at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tool_e2e {

// `length` bytes of a fixed pseudo-random sequence (xorshift32).
inline std::string random_bytes(std::size_t length) {
    std::string made;
    uint32_t rng_state = 0x1234567u;
    for (std::size_t i = 0; i < length; ++i) {
        rng_state ^= rng_state << 13;
        rng_state ^= rng_state >> 17;
        rng_state ^= rng_state << 5;
        made.push_back(static_cast<char>(rng_state >> 24));
    }
    return made;
}

inline std::string bytes(std::initializer_list<int> values) {
    std::string made;
    for (int value : values) made.push_back(static_cast<char>(value));
    return made;
}

// ROM-like bytes that hold no block of their own at the offsets used.
inline std::string filler(std::size_t length) {
    std::string made(length, '\0');
    for (std::size_t i = 0; i < length; ++i) made[i] = static_cast<char>((i * 151 + 7) & 0xFF);
    return made;
}

inline std::string repeated(std::string_view piece, std::size_t times) {
    std::string made;
    for (std::size_t i = 0; i < times; ++i) made.append(piece);
    return made;
}

inline std::string stored_block(std::string_view data) {
    const std::size_t size = data.size();
    return bytes({0x00, 0x33, static_cast<int>(size & 0xFF), static_cast<int>(size >> 8)}) + std::string(data);
}

// `rom` with `block` written over it at `offset`.
inline std::string place(std::string rom, std::size_t offset, std::string_view block) {
    rom.replace(offset, block.size(), block);
    return rom;
}

// Three blocks that unpack to the same 13 bytes: a literal run of "abc", a
// match of 9 bytes from 3 back, a literal run of "!".
inline const std::string abc_unpacked = "abcabcabcabc!";
inline const std::string abc_short_window =
    bytes({0x00, 0x31, 0x0D, 0x00, 0x02, 0x61, 0x62, 0x63, 0xB0, 0x02, 0x00, 0x21});
inline const std::string abc_long_window =
    bytes({0x00, 0x32, 0x0D, 0x00, 0x02, 0x61, 0x62, 0x63, 0x85, 0x00, 0x02, 0x00, 0x21});

// 64 bytes: a stored block of "0123456789AB" at 0, the short-window block at
// 0x10, the long-window block at 0x2A, filler between and after.
inline const std::string small_rom_stored_data = "0123456789AB";
inline std::string small_rom() {
    return place(place(place(filler(0x40), 0x00, stored_block(small_rom_stored_data)), 0x10, abc_short_window), 0x2A,
                 abc_long_window);
}

}  // namespace tool_e2e
