// Making and applying IPS patches (the format: ips_format.hpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kolvanelz_rom::patches::ips {

// The patch from `original` to `edited`; a PatchError when IPS cannot hold
// the change (a changed byte or a cut at 16 MiB or past it).
std::vector<uint8_t> make(std::span<const uint8_t> original, std::span<const uint8_t> edited);

// `rom` with the patch applied; a PatchError when the patch is malformed.
// The patch starts with the magic (the caller checked).
std::vector<uint8_t> apply(std::span<const uint8_t> rom, std::span<const uint8_t> patch);

}  // namespace kolvanelz_rom::patches::ips
