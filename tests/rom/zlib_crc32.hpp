// zlib's CRC32 for the tests, behind a header of its own: zlib.h and the
// codec's kolvanelz.h both declare a C function named compress().
#pragma once

#include <cstdint>
#include <vector>

namespace rom_test {

uint32_t zlib_crc32(const std::vector<uint8_t>& bytes);

}  // namespace rom_test
