// zlib_crc32(): see zlib_crc32.hpp.
#include "zlib_crc32.hpp"

#include <zlib.h>

namespace rom_test {

uint32_t zlib_crc32(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace rom_test
