// The BPS patch format, every fact of it in one place:
//   "BPS1"
//   source size, target size, metadata size (numbers, see below), metadata
//   actions until the footer, each a number: its low 2 bits the kind, the
//   rest the length less one:
//     source read  the target's next bytes are the source's at the same offset
//     target read  the next `length` bytes of the patch
//     source copy  then a signed number: the source offset moves by it, and
//                  `length` bytes are copied from there (the offset follows)
//     target copy  the same from the target written so far, byte by byte, so
//                  a copy may overlap the bytes it writes (a run)
//   footer: the CRC32 of the source, of the target and of the patch up to
//   here, each 4 bytes little-endian.
// Numbers take 7 bits a byte, low first, the last byte flagged by its top
// bit; every byte that follows adds one to the ones before, so that each
// value has exactly one encoding. A signed number is its magnitude times
// two, plus one when negative.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kolvanelz_rom::patches::bps {

inline constexpr std::array<uint8_t, 4> magic = {'B', 'P', 'S', '1'};
inline constexpr size_t footer_size = 12;
// The magic, three one-byte numbers and the footer.
inline constexpr size_t smallest_patch = magic.size() + 3 + footer_size;

enum class Action : uint8_t { source_read = 0, target_read = 1, source_copy = 2, target_copy = 3 };

inline uint64_t action_word(Action action, uint64_t length) {
    return (length - 1) << 2 | static_cast<uint64_t>(action);
}

inline void put_number(std::vector<uint8_t>& out, uint64_t value) {
    for (;;) {
        const auto low = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
        if (value == 0) {
            out.push_back(static_cast<uint8_t>(0x80 | low));
            return;
        }
        out.push_back(low);
        --value;
    }
}

inline size_t number_size(uint64_t value) {
    size_t size = 1;
    for (value >>= 7; value != 0; value = (value - 1) >> 7) ++size;
    return size;
}

inline uint64_t signed_number(int64_t delta) {
    const uint64_t magnitude = delta < 0 ? 0 - static_cast<uint64_t>(delta) : static_cast<uint64_t>(delta);
    return magnitude << 1 | (delta < 0 ? 1u : 0u);
}

// Reads a number at bytes[at] into *value and moves `at` past it; false
// when it runs past the end or past 64 bits.
inline bool get_number(std::span<const uint8_t> bytes, size_t& at, uint64_t* value) {
    uint64_t sum = 0;
    uint64_t shift = 1;
    for (;;) {
        if (at >= bytes.size()) return false;
        const uint8_t byte = bytes[at++];
        const uint64_t digit = byte & 0x7Fu;
        if (digit != 0 && shift > (UINT64_MAX - sum) / digit) return false;
        sum += digit * shift;
        if ((byte & 0x80) != 0) break;
        if (shift > (UINT64_MAX >> 7)) return false;
        shift <<= 7;
        if (sum > UINT64_MAX - shift) return false;
        sum += shift;
    }
    *value = sum;
    return true;
}

inline void put_le32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline uint32_t get_le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace kolvanelz_rom::patches::bps
