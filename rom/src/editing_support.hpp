// What the editing functions share: the way an offset is written in their
// texts, the filling of a kolvanelz_rom_error, and big-endian words.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "kolvanelz_rom.h"

namespace kolvanelz_rom::editing {

// "0x409DA": offsets in texts are hexadecimal, upper case, with a prefix.
inline std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// "0x00" to "0xFF": a byte with two digits.
inline std::string hex_byte(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Fills *error (when given) and returns the code, so that a failure is one
// statement: return fail(error, code, text).
inline int32_t fail(kolvanelz_rom_error* error, int32_t code, const std::string& text) {
    if (error != nullptr) {
        error->code = code;
        const size_t length = std::min(text.size(), sizeof error->text - 1);
        std::memcpy(error->text, text.data(), length);
        error->text[length] = '\0';
    }
    return code;
}

inline int32_t succeed(kolvanelz_rom_error* error) {
    if (error != nullptr) {
        error->code = KOLVANELZ_ROM_OK;
        error->text[0] = '\0';
    }
    return KOLVANELZ_ROM_OK;
}

// The same text into a fixed buffer of a result struct.
inline void copy_text(char (&target)[KOLVANELZ_ROM_ERROR_TEXT_SIZE], const std::string& text) {
    const size_t length = std::min(text.size(), sizeof target - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

inline uint32_t read_be32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
           at[3];
}

inline uint16_t read_be16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

inline void write_be32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

inline void write_be16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

inline uint64_t round_up_even(uint64_t value) {
    return value + (value & 1);
}

}  // namespace kolvanelz_rom::editing
