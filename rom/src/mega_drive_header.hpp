// The Mega Drive header's fields, for kolvanelz_rom_mega_drive_read() and
// _update() and for putting blocks back.
#pragma once

#include <cstdint>

#include "kolvanelz_rom.h"

namespace kolvanelz_rom::editing {

bool is_mega_drive(const uint8_t* rom, uint64_t rom_size);

// The header, from "SEGA" at 0x100 to the first summed byte at 0x200: putting
// blocks back writes its checksum and ROM end, so no block or free range of
// a Mega Drive ROM may lie there.
constexpr uint64_t mega_drive_header_start = 0x100;
constexpr uint64_t mega_drive_header_end = 0x200;  // one past its last byte

// The 16-bit sum of the big-endian words from 0x200 to the end.
uint16_t mega_drive_checksum(const uint8_t* rom, uint64_t rom_size);

// The header's fields and the computed checksum of a Mega Drive ROM.
kolvanelz_rom_mega_drive read_mega_drive(const uint8_t* rom, uint64_t rom_size);

}  // namespace kolvanelz_rom::editing
