// The CRC32 that BPS patches carry (the one of zlib, PNG and ZIP), computed
// by zlib over buffers of any size.
#pragma once

#include <cstdint>
#include <span>

namespace kolvanelz_rom::patches {

uint32_t crc32_of(std::span<const uint8_t> bytes);

}  // namespace kolvanelz_rom::patches
