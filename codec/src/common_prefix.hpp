// Counting the bytes two strings of the input share.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace kolvanelz {

// The index of the first byte in which two 8-byte words, loaded from memory,
// differ; x != y.
inline int32_t first_differing_byte(uint64_t x, uint64_t y) {
    const uint64_t diff = x ^ y;
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(diff) / 8;
    } else {
        return std::countl_zero(diff) / 8;
    }
}

// How many bytes a and b share, counting on from `common` and stopping at
// `limit`, eight bytes a step where eight are left. Reads a[0, limit) and
// b[0, limit) only.
inline int32_t common_prefix(const uint8_t* a, const uint8_t* b, int32_t common, int32_t limit) {
    while (common + 8 <= limit) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + common, 8);
        std::memcpy(&y, b + common, 8);
        if (x != y) return common + first_differing_byte(x, y);
        common += 8;
    }
    while (common < limit && a[common] == b[common]) ++common;
    return common;
}

}  // namespace kolvanelz
