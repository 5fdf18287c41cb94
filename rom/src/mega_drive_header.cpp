// The Mega Drive header. The console's boot code (and many games' own)
// sums the ROM as the 68000 reads it, 16-bit big-endian words, from 0x200
// to the end address; a ROM of odd length ends in half a word, whose byte
// the bus delivers as the high byte, the low byte reading as 0 here (a
// cartridge would return open bus, but a dumped or emulated odd-sized ROM is
// padded with 0). The sum wraps at 16 bits and is compared with the word at
// 0x18E.
#include "mega_drive_header.hpp"

#include <cstring>

#include "editing_support.hpp"

namespace kolvanelz_rom::editing {

namespace {
constexpr uint64_t system_name_at = 0x100;
constexpr uint64_t summed_from = 0x200;
constexpr uint64_t rom_start_at = 0x1A0;
}  // namespace

bool is_mega_drive(const uint8_t* rom, uint64_t rom_size) {
    return rom != nullptr && rom_size >= summed_from && std::memcmp(rom + system_name_at, "SEGA", 4) == 0;
}

uint16_t mega_drive_checksum(const uint8_t* rom, uint64_t rom_size) {
    uint32_t sum = 0;
    uint64_t at = summed_from;
    for (; at + 1 < rom_size; at += 2) sum += read_be16(rom + at);
    if (at < rom_size) sum += static_cast<uint32_t>(rom[at]) << 8;  // the last odd byte: a high byte
    return static_cast<uint16_t>(sum);
}

kolvanelz_rom_mega_drive read_mega_drive(const uint8_t* rom, uint64_t rom_size) {
    kolvanelz_rom_mega_drive header{};
    header.stored_checksum = read_be16(rom + KOLVANELZ_ROM_MEGA_DRIVE_CHECKSUM_AT);
    header.computed_checksum = mega_drive_checksum(rom, rom_size);
    header.rom_start = read_be32(rom + rom_start_at);
    header.rom_end = read_be32(rom + KOLVANELZ_ROM_MEGA_DRIVE_ROM_END_AT);
    return header;
}

}  // namespace kolvanelz_rom::editing

using namespace kolvanelz_rom::editing;

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_is_mega_drive(const uint8_t* rom, uint64_t rom_size) {
    return is_mega_drive(rom, rom_size) ? 1 : 0;
}

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_mega_drive_read(const uint8_t* rom, uint64_t rom_size,
                                                                   kolvanelz_rom_mega_drive* header,
                                                                   kolvanelz_rom_error* error) {
    if (header == nullptr) return fail(error, KOLVANELZ_ROM_E_ARGUMENT, "no header struct given");
    if (!is_mega_drive(rom, rom_size)) {
        return fail(error, KOLVANELZ_ROM_E_NOT_MEGA_DRIVE, "no Mega Drive header (\"SEGA\" at 0x100)");
    }
    *header = read_mega_drive(rom, rom_size);
    return succeed(error);
}

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_mega_drive_update(uint8_t* rom, uint64_t rom_size, uint32_t flags,
                                                                     kolvanelz_rom_mega_drive* header,
                                                                     kolvanelz_rom_error* error) {
    if (!is_mega_drive(rom, rom_size)) {
        return fail(error, KOLVANELZ_ROM_E_NOT_MEGA_DRIVE, "no Mega Drive header (\"SEGA\" at 0x100)");
    }
    if ((flags & KOLVANELZ_ROM_MEGA_DRIVE_SET_ROM_END) != 0) {
        if (rom_size - 1 > UINT32_MAX) {
            return fail(error, KOLVANELZ_ROM_E_TOO_LARGE,
                        "the ROM's end " + hex(rom_size - 1) + " does not fit the header's 32-bit address");
        }
        write_be32(rom + KOLVANELZ_ROM_MEGA_DRIVE_ROM_END_AT, static_cast<uint32_t>(rom_size - 1));
    }
    // The checksum area starts at 0x200, so the end address above is not summed.
    if ((flags & KOLVANELZ_ROM_MEGA_DRIVE_SET_CHECKSUM) != 0) {
        write_be16(rom + KOLVANELZ_ROM_MEGA_DRIVE_CHECKSUM_AT, mega_drive_checksum(rom, rom_size));
    }
    if (header != nullptr) *header = read_mega_drive(rom, rom_size);
    return succeed(error);
}
