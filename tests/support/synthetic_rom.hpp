// A synthetic Mega Drive ROM for the scan's quality test, the scan's
// benchmark and the tool's end-to-end fixtures: a header, then regions of
// real-looking 68000 code, pointer tables, 4bpp tile graphics, script text
// and padding, with packed blocks planted at known even and odd offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synthetic_rom {

struct PlantedBlock {
    uint64_t offset;
    int32_t packed_length;  // without a pad byte
    int32_t unpacked_length;
    std::vector<uint8_t> unpacked;
};

struct Rom {
    std::vector<uint8_t> bytes;
    std::vector<PlantedBlock> planted;  // sorted by offset
    // Bytes outside every planted block.
    uint64_t filler_bytes() const;
};

// `size` bytes (at least 64 KiB), the same for the same rng_state. The text
// regions and some planted blocks take their words from `script_text`.
// `block_count` blocks are planted, about evenly spread, at alternately even
// and odd offsets.
Rom make_rom(uint64_t size, uint64_t rng_state, const std::string& script_text, int block_count);

// Filler alone (no header, no planted block), for measuring false blocks.
std::vector<uint8_t> make_filler(uint64_t size, uint64_t rng_state, const std::string& script_text);

// The 16-bit sum of the big-endian words from 0x200 to the end (a last odd
// byte counts as a high byte), as a Mega Drive header carries it at 0x18E.
uint16_t mega_drive_checksum(const std::vector<uint8_t>& rom);

}  // namespace synthetic_rom
