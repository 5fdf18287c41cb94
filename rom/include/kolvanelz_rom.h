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

/*
 * A tile is 8x8 pixels in 32 bytes: 4 bytes a row, rows top to bottom, the
 * high nibble of each byte the left pixel of the two. A pixel is an index
 * into a palette of 16 colours.
 *
 * Images here are arrays of bytes, rows top to bottom without gaps: an index
 * image has one byte a pixel (its index), an RGBA image four (red, green,
 * blue, alpha), an RGB image three. A palette is 16 RGBA entries, 64 bytes.
 *
 * A tile sheet lays tiles out `width_tiles` to a row, as many rows as the
 * tiles need. With a sprite layout of `sprite_width` x `sprite_height` tiles
 * (1 to 4 each way; 1x1 is the plain layout) the sheet holds whole sprites:
 * floor(width_tiles / sprite_width) of them to a row (at least one), each
 * sprite's tiles column by column, as the console stores a sprite's tiles.
 * The sheet is always whole: the last tile of bytes whose length is not a
 * multiple of 32 is completed with index 0 (the padding is reported), and
 * the places of the last row (or sprite) that no tile fills are index 0.
 * Reading a sheet back gives every whole tile of the image in the same
 * order, so bytes of whole tiles that fill the layout come back unchanged;
 * kolvanelz_rom_tile_sheet_size() tells a caller that kept the length how
 * many of the tiles read back are its own.
 */
#define KOLVANELZ_ROM_TILE_SIDE 8               /* pixels each way */
#define KOLVANELZ_ROM_TILE_BYTES 32             /* bytes of one tile */
#define KOLVANELZ_ROM_PALETTE_COLOURS 16        /* entries of a palette */
#define KOLVANELZ_ROM_PALETTE_WORDS_SIZE 32     /* bytes of a palette in a ROM or colour RAM */
#define KOLVANELZ_ROM_PALETTE_RGBA_SIZE 64      /* bytes of a palette here: 16 RGBA entries */
#define KOLVANELZ_ROM_TILE_MAX_SPRITE_SIDE 4    /* tiles each way of the largest sprite */
#define KOLVANELZ_ROM_TILE_MAX_WIDTH_TILES 4096 /* the widest sheet, in tiles */

/* Codes of the tile functions. */
#define KOLVANELZ_ROM_E_TILE_LAYOUT (-70)     /* tiles to a row or a sprite's side out of range */
#define KOLVANELZ_ROM_E_TILE_IMAGE_SIZE (-71) /* an image that holds no whole number of tiles or sprites */
#define KOLVANELZ_ROM_E_TILE_INDEX (-72)      /* a pixel whose index is above 15 */
#define KOLVANELZ_ROM_E_TILE_COLOUR (-73)     /* a pixel whose colour is not in the palette */
#define KOLVANELZ_ROM_E_PALETTE_SHORT (-74)   /* fewer than 32 bytes for a palette */
#define KOLVANELZ_ROM_E_TILE_TOO_LARGE (-75)  /* a sheet too large to describe or to hold */

/* The palette of 16 big-endian words at `words` (`size` bytes available
 * there, at least 32), as the console reads them: 0000 BBB0 GGG0 RRR0, each
 * 3-bit channel v becoming round(v * 255 / 7) (0, 36, 73, 109, 146, 182, 219,
 * 255); the bits outside the channels are ignored, as the console ignores
 * them. Alpha is 255. Writes 64 bytes to `rgba`. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_palette_from_words(const uint8_t* words, uint64_t size, uint8_t* rgba,
                                                           kolvanelz_rom_error* error);

/* The default palette: a grey ramp from index 0 black to 15 white (index i
 * is 17 * i in each channel). Writes 64 bytes to `rgba`. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_palette_grey(uint8_t* rgba, kolvanelz_rom_error* error);

/* The size in pixels of the sheet of `length` tile bytes in the layout:
 * *width = sprites to a row * sprite_width * 8, *height = the rows of sprites
 * needed * sprite_height * 8 (0 for no bytes). */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_tile_sheet_size(uint64_t length, uint32_t width_tiles, uint32_t sprite_width,
                                                        uint32_t sprite_height, uint32_t* width, uint32_t* height,
                                                        kolvanelz_rom_error* error);

/* The sheet of the `length` tile bytes at `tiles` as an index image:
 * width * height bytes in *indices, the sheet's size in *width and *height,
 * and in *padding (may be NULL) the bytes added to complete the last tile
 * (0 to 31; 0 when the length is a multiple of 32). */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_render_tiles(const uint8_t* tiles, uint64_t length, uint32_t width_tiles,
                                                     uint32_t sprite_width, uint32_t sprite_height,
                                                     kolvanelz_rom_bytes* indices, uint32_t* width, uint32_t* height,
                                                     uint64_t* padding, kolvanelz_rom_error* error);

/* The same sheet as an RGBA image through the palette `palette_rgba` (64
 * bytes): width * height * 4 bytes in *rgba. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_render_tiles_rgba(const uint8_t* tiles, uint64_t length, uint32_t width_tiles,
                                                          uint32_t sprite_width, uint32_t sprite_height,
                                                          const uint8_t* palette_rgba, kolvanelz_rom_bytes* rgba,
                                                          uint32_t* width, uint32_t* height, uint64_t* padding,
                                                          kolvanelz_rom_error* error);

/* The inverse of kolvanelz_rom_render_tiles(): the tile bytes of the index
 * image `indices` (width * height bytes) in the sprite layout, every whole
 * tile of the image in the sheet's order, in *tiles (width * height / 2
 * bytes). Refused: a width or height that is zero or no multiple of the
 * sprite's size in pixels (8 times its tiles each way; 8 for the plain
 * layout), and the first pixel (in rows top to bottom) whose index is above
 * 15, named by its x and y. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_tiles_from_indices(const uint8_t* indices, uint32_t width, uint32_t height,
                                                           uint32_t sprite_width, uint32_t sprite_height,
                                                           kolvanelz_rom_bytes* tiles, kolvanelz_rom_error* error);

/* The index image of the RGB (`channels` 3) or RGBA (`channels` 4) image
 * `pixels` through the palette `palette_rgba` (64 bytes), by exact colour:
 * each pixel gets the lowest index whose red, green and blue are the
 * pixel's; a pixel of alpha 0 is index 0, the colour the console never
 * draws; any other alpha than 0 and 255 is no colour of the palette. The
 * first pixel (in rows top to bottom) whose colour is not in the palette is
 * refused with its x, y and colour. width * height bytes in *indices. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_indices_from_rgb(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                         uint32_t channels, const uint8_t* palette_rgba,
                                                         kolvanelz_rom_bytes* indices, kolvanelz_rom_error* error);

#ifdef __cplusplus
}
#endif

#endif /* KOLVANELZ_ROM_H */
