// Whether a block starts at an offset of a ROM, by the scan's own rules for
// a candidate, and the text that says which blocks are nearest when none
// does. kolvanelz_rom_block_at() and the checks of putting blocks back share
// it.
#pragma once

#include <cstdint>
#include <string>

#include "kolvanelz_rom.h"

namespace kolvanelz_rom::editing {

// KOLVANELZ_ROM_OK with *stats filled, or a code with *text set (without
// the ROM's name). See kolvanelz_rom_block_at().
int32_t find_block_at(const uint8_t* rom, uint64_t rom_size, uint64_t offset, const char* typed_offset, uint32_t flags,
                      kolvanelz_token_stats* stats, std::string* text);

}  // namespace kolvanelz_rom::editing
