/* A C program of the ROM-editing library: a Mega Drive header made here is
 * found, its checksum stored, and a block put back into a ROM of zeros. */
#include <stdio.h>
#include <string.h>

#include "kolvanelz_rom.h"

int main(void) {
    static uint8_t rom[0x400];
    memcpy(rom + 0x100, "SEGA", 4);
    rom[0x300] = 0x12;
    if (kolvanelz_rom_is_mega_drive(rom, sizeof rom) != 1) return 1;
    kolvanelz_rom_mega_drive header;
    if (kolvanelz_rom_mega_drive_update(rom, sizeof rom, KOLVANELZ_ROM_MEGA_DRIVE_SET_CHECKSUM, &header, NULL) != 0 ||
        header.stored_checksum != 0x1200) {
        return 2;
    }
    kolvanelz_rom_error error;
    if (kolvanelz_rom_block_at(rom, sizeof rom, 0x200, "512", 0, NULL, &error) != KOLVANELZ_ROM_E_NO_BLOCK) return 3;
    printf("%s\n", error.text);
    return 0;
}
