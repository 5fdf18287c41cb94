// The Mega Drive checksum: see mega_drive.hpp.
#include "mega_drive.hpp"

#include <cstring>

namespace kolvanelz_cli {

namespace {
constexpr size_t system_name_offset = 0x100;
constexpr size_t checksum_offset = 0x18E;
constexpr size_t summed_from = 0x200;
}  // namespace

bool looks_like_mega_drive(const std::vector<uint8_t>& rom) {
    // The size test runs first, so the compare at 0x100 stays inside the file. A true result also
    // means that the checksum's two bytes at 0x18E exist.
    return rom.size() >= summed_from && std::memcmp(rom.data() + system_name_offset, "SEGA", 4) == 0;
}

uint16_t mega_drive_checksum(const std::vector<uint8_t>& rom) {
    uint32_t sum = 0;
    for (size_t i = summed_from; i < rom.size(); i += 2) {
        // A missing low byte counts as 0: the bytes 12 34 56 sum to 0x1234 + 0x5600 = 0x6834.
        const uint32_t low = i + 1 < rom.size() ? rom[i + 1] : 0;
        sum += static_cast<uint32_t>(rom[i]) << 8 | low;
    }
    return static_cast<uint16_t>(sum);
}

// No size check here or in store_checksum(): the ROM must hold at least 0x190 bytes.
uint16_t stored_checksum(const std::vector<uint8_t>& rom) {
    return static_cast<uint16_t>(rom[checksum_offset] << 8 | rom[checksum_offset + 1]);
}

void store_checksum(std::vector<uint8_t>* rom, uint16_t checksum) {
    (*rom)[checksum_offset] = static_cast<uint8_t>(checksum >> 8);
    (*rom)[checksum_offset + 1] = static_cast<uint8_t>(checksum);
}

}  // namespace kolvanelz_cli
