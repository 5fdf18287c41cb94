// The Mega Drive header's checksum: the 16-bit sum of the big-endian words
// from 0x200 to the end of the file (a last odd byte counts as a high byte),
// stored big-endian at 0x18E. Many games check it at start-up, so a ROM
// edited without it may not boot.
#pragma once

#include <cstdint>
#include <vector>

namespace kolvanelz_cli {

// The file starts like a Mega Drive ROM: "SEGA" at 0x100, and it is long
// enough to have a checksum.
bool looks_like_mega_drive(const std::vector<uint8_t>& rom);

uint16_t mega_drive_checksum(const std::vector<uint8_t>& rom);
uint16_t stored_checksum(const std::vector<uint8_t>& rom);
void store_checksum(std::vector<uint8_t>* rom, uint16_t checksum);

}  // namespace kolvanelz_cli
