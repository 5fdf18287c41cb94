/*
 * rom_patches.c - IPS and BPS patches, over kolvanelz_rom.h.
 */
#include "rom_common.h"

int rom_patches_add(PyObject* module) {
    (void)module;
    return 0;
}
