// The block at an offset of a ROM, as unpack and info read it: every fault
// refused with a message that names the file and the offset, and the signs
// that a trusted offset may be wrong told as warnings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kolvanelz.h"

namespace kolvanelz_cli {

struct RomBlock {
    std::string rom_name;
    uint64_t offset = 0;
    const uint8_t* bytes = nullptr;  // the block's first byte in the ROM
    uint64_t available = 0;          // ROM bytes from there to the end
    kolvanelz_token_stats stats{};
};

// The block at the offset, checked by the library (kolvanelz_rom_block_at):
// a block starts there by the scan's rules, or with `trust` it decodes.
// Throws a data error with the library's text (the nearest blocks, the
// decimal hint of `typed`, the offset as the user typed it) otherwise.
RomBlock block_at(const std::string& rom_name, const uint8_t* rom, uint64_t rom_size, uint64_t offset,
                  const std::string& typed, bool trust);

// The unpacked bytes: exactly the header's unpacked size.
std::vector<uint8_t> unpack(const RomBlock& block);

// Warns on standard error when the block decodes but looks unlikely to be
// one: its first byte is not 0, it is stored, or its last token runs past
// the unpacked size.
void warn_if_unlikely(const RomBlock& block);

// "game.bin: offset 0x1A2B", the start of every message about a block.
std::string where(const std::string& rom_name, uint64_t offset);

}  // namespace kolvanelz_cli
