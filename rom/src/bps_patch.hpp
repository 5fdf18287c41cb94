// Making and applying BPS patches (the format: bps_format.hpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kolvanelz_rom::patches::bps {

// The patch from `source` to `target` (both at most
// KOLVANELZ_ROM_PATCH_MAX_SIZE bytes, which the caller checked).
std::vector<uint8_t> make(std::span<const uint8_t> source, std::span<const uint8_t> target);

// `source` with the patch applied; a PatchError when the patch is damaged
// or malformed, or when the source or the result is not the patch's (unless
// ignore_crc, see KOLVANELZ_ROM_PATCH_IGNORE_CRC). The patch starts with the
// magic (the caller checked).
std::vector<uint8_t> apply(std::span<const uint8_t> source, std::span<const uint8_t> patch, bool ignore_crc);

}  // namespace kolvanelz_rom::patches::bps
