// crc32_of(): zlib's crc32() takes a length of type uInt (32 bits), so a
// larger buffer goes through in pieces, the CRC carried from one to the next.
#include "patch_crc32.hpp"

#include <zlib.h>

#include <algorithm>

namespace kolvanelz_rom::patches {

uint32_t crc32_of(std::span<const uint8_t> bytes) {
    constexpr size_t piece = size_t{1} << 30;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t done = 0; done < bytes.size();) {
        const size_t length = std::min(piece, bytes.size() - done);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(length));
        done += length;
    }
    return static_cast<uint32_t>(crc);
}

}  // namespace kolvanelz_rom::patches
