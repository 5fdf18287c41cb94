// Reading the block at an offset: see rom_block.hpp.
#include "rom_block.hpp"

#include <algorithm>

#include "cli_error.hpp"
#include "kolvanelz_rom.h"
#include "offset_syntax.hpp"

namespace kolvanelz_cli {

std::string where(const std::string& rom_name, uint64_t offset) {
    return rom_name + ": offset " + offset_text(offset);
}

// The result borrows the ROM: its bytes pointer leads into the caller's buffer, which must stay
// alive and in place as long as the RomBlock is used.
RomBlock block_at(const std::string& rom_name, const uint8_t* rom, uint64_t rom_size, uint64_t offset,
                  const std::string& typed, bool trust) {
    RomBlock block;
    block.rom_name = rom_name;
    block.offset = offset;
    kolvanelz_rom_error error{};
    // Fills block.stats, on which unpack() and warn_if_unlikely() rely later.
    if (kolvanelz_rom_block_at(rom, rom_size, offset, typed.c_str(), trust ? KOLVANELZ_ROM_TRUST_OFFSET : 0,
                               &block.stats, &error) != KOLVANELZ_ROM_OK) {
        throw data_error(rom_name + ": " + error.text);
    }
    block.bytes = rom + offset;
    // Everything from the offset to the ROM's end, not the block's length: a ROM of 0x100000 bytes
    // with offset 0x2000 gives 0xFE000.
    block.available = rom_size - offset;
    return block;
}

std::vector<uint8_t> unpack(const RomBlock& block) {
    const int32_t size = block.stats.unpacked_length;
    // The last token may run past the unpacked size, so the buffer has extra room for it, which
    // the resize below cuts off again.
    std::vector<uint8_t> output(static_cast<size_t>(size) + KOLVANELZ_MAX_OVERSHOOT);
    // The decompressor takes an int32_t length; without the cap, more than 2 GiB of remaining ROM
    // would not fit.
    const int32_t window = static_cast<int32_t>(std::min<uint64_t>(block.available, INT32_MAX));
    const int32_t written =
        kolvanelz_decompress_bounded(block.bytes, window, output.data(), static_cast<int32_t>(output.size()));
    if (written < 0) {
        throw data_error(where(block.rom_name, block.offset) + ": not a block: " + kolvanelz_error_text(written));
    }
    output.resize(static_cast<size_t>(size));
    return output;
}

// The three tests are independent, so one block can get several notes; none of them throws.
void warn_if_unlikely(const RomBlock& block) {
    const std::string at = where(block.rom_name, block.offset);
    const kolvanelz_token_stats& s = block.stats;
    if (s.zero_byte != 0) {
        note("warning: " + at + ": the first byte is 0x" + hex_digits(s.zero_byte, 2) +
             ", not 0: this may not be a block");
    }
    if (s.stored != 0) {
        note("warning: " + at + ": method byte 0x" + hex_digits(s.method, 2) +
             " makes a stored block: this may not be a block");
    }
    if (s.produced_length > s.unpacked_length) {
        // With 922 bytes produced for an unpacked size of 919, the note says "3 bytes".
        const int32_t past = s.produced_length - s.unpacked_length;
        note("warning: " + at + ": the last token runs " + std::to_string(past) + (past == 1 ? " byte" : " bytes") +
             " past the unpacked size: this may not be a block");
    }
}

}  // namespace kolvanelz_cli
