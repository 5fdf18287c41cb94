// The number formats of the patch messages.
#include <cinttypes>
#include <cstdio>

#include "patch_error.hpp"

namespace kolvanelz_rom::patches {

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
    return text;
}

std::string hex_crc(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
    return text;
}

}  // namespace kolvanelz_rom::patches
