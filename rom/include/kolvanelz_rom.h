/*
 * kolvanelz_rom.h - editing Kolvane LZ blocks inside ROM images.
 *
 * The codec library (kolvanelz.h) knows the packed block format alone. This
 * library, kolvanelz_rom, knows ROMs: whether a block starts at an offset
 * (and which blocks are nearest when none does), the space a block holds,
 * the Mega Drive header (checksum, ROM end address), free space, pointers
 * to a block, putting edited blocks back (moving a grown one into free
 * space with its pointers), IPS and BPS patches, and the console's 8x8
 * tiles. The command-line tool kolvanelz, the Python module and the npm
 * package all call it, so each rule and each message text is written once.
 *
 * Conventions of every function here:
 *   - plain C functions with the C calling convention, reentrant, no state
 *     kept between calls;
 *   - a result of type int32_t: KOLVANELZ_ROM_OK (0) or a negative
 *     KOLVANELZ_ROM_E_* code;
 *   - a last argument `kolvanelz_rom_error* error` (may be NULL): on a
 *     failure it receives the code and a one-line English text without the
 *     file's name (callers prefix it: "game.bin: no block starts at ...");
 *   - offsets, lengths and sizes are uint64_t;
 *   - output whose size the caller cannot know beforehand is returned in a
 *     kolvanelz_rom_bytes that the library allocated and that the caller
 *     gives back with kolvanelz_rom_bytes_free().
 */
#ifndef KOLVANELZ_ROM_H
#define KOLVANELZ_ROM_H

#include <stddef.h>
#include <stdint.h>

#include "kolvanelz.h"

#if defined(_WIN32)
#if defined(KOLVANELZ_ROM_BUILDING)
#define KOLVANELZ_ROM_API __declspec(dllexport)
#elif defined(KOLVANELZ_ROM_STATIC)
#define KOLVANELZ_ROM_API
#else
#define KOLVANELZ_ROM_API __declspec(dllimport)
#endif
#else
#if defined(KOLVANELZ_ROM_BUILDING)
#define KOLVANELZ_ROM_API __attribute__((visibility("default")))
#else
#define KOLVANELZ_ROM_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Results ------------------------------------------------------------- */

#define KOLVANELZ_ROM_OK 0
/* Codes shared by every part of the library. */
#define KOLVANELZ_ROM_E_NO_MEMORY (-1)
#define KOLVANELZ_ROM_E_ARGUMENT (-2) /* a null pointer, a value out of range */
/* Codes of the editing functions: -10 to -49; of patches: -50 to -69; of
 * tiles: -70 to -89 (each defined in its section below). */

/* The longest error text, its terminating zero included. */
#define KOLVANELZ_ROM_ERROR_TEXT_SIZE 512

typedef struct kolvanelz_rom_error {
    int32_t code;
    char text[KOLVANELZ_ROM_ERROR_TEXT_SIZE];
} kolvanelz_rom_error;

/* Bytes the library allocated for the caller. */
typedef struct kolvanelz_rom_bytes {
    uint8_t* data;
    uint64_t size;
} kolvanelz_rom_bytes;

/* Frees what a function of this library returned in `bytes` and empties it;
 * an empty or already freed one is left alone. */
KOLVANELZ_ROM_API void kolvanelz_rom_bytes_free(kolvanelz_rom_bytes* bytes);

/* The version of the library that is loaded ("1.1.0"). */
KOLVANELZ_ROM_API const char* kolvanelz_rom_version(void);

/* ---- Blocks at an offset, spaces, the Mega Drive header ------------------ */

/* ---- Free space, pointers, putting blocks back, moving them --------------- */

/* ---- Patches: IPS and BPS ------------------------------------------------- */

/* ---- Tiles: the console's 8x8 tiles of 4 bits per pixel, palettes --------- */

#ifdef __cplusplus
}
#endif

#endif /* KOLVANELZ_ROM_H */
