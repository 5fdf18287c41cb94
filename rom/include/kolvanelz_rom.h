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

/* Codes of the editing functions. */
#define KOLVANELZ_ROM_E_NO_BLOCK (-10)       /* no block starts at the offset */
#define KOLVANELZ_ROM_E_PAST_END (-11)       /* an offset or a space lies past the ROM's end */
#define KOLVANELZ_ROM_E_NOT_A_BLOCK (-12)    /* a trusted offset does not decode */
#define KOLVANELZ_ROM_E_NOT_MEGA_DRIVE (-13) /* no Mega Drive header */
#define KOLVANELZ_ROM_E_BAD_EDIT (-14)       /* an edit contradicts another or the ROM */
#define KOLVANELZ_ROM_E_DOES_NOT_FIT (-15)   /* a block fits neither its space nor free space */
#define KOLVANELZ_ROM_E_NO_POINTER (-16)     /* a block would move, but no pointer to it was given */
#define KOLVANELZ_ROM_E_BAD_FREE_RANGE (-17) /* a free range is not free */
#define KOLVANELZ_ROM_E_TOO_LARGE (-18)      /* data above 65535 bytes, a ROM past 4 GiB */
#define KOLVANELZ_ROM_E_PACK (-19)           /* the packer's memory could not be had */

/* Flags of kolvanelz_rom_block_at() and of kolvanelz_rom_edit. */
/* Take the header at the offset as a block without the scan's rules; it must
 * still decode with the bounded decoder within the ROM. A block a manifest
 * lists (stored ones included) is passed with this flag. */
#define KOLVANELZ_ROM_TRUST_OFFSET 1u

/*
 * kolvanelz_rom_block_at - whether a block starts at `offset` of rom[0,
 * rom_size), and what it is made of.
 *
 * Without KOLVANELZ_ROM_TRUST_OFFSET a block starts there when it meets the
 * scan's own rules for a candidate, whatever its size: first byte 0, method
 * '1' or '2', accepted whole by the bounded decoder inside the ROM, its last
 * token ending exactly at its unpacked size (at least 1), and no longer than
 * a stored block of its size. When none does, the error text names the
 * nearest blocks that kolvanelz_scan() finds (at its default minimum size)
 * before and after the offset:
 *   "no block starts at 0x409DB; the nearest are at 0x409DA and 0x41000"
 * and, when `typed_offset` (the offset as the user typed it; may be NULL)
 * holds decimal digits alone that name an offset where a block starts:
 *   " (offsets are hexadecimal; 264666 read as decimal is 0x409DA, where a
 *   block starts)".
 *
 * Writes:  *stats (may be NULL): kolvanelz_block_stats() of the block.
 * Result:  KOLVANELZ_ROM_OK; KOLVANELZ_ROM_E_PAST_END when the offset is not
 *          below rom_size; KOLVANELZ_ROM_E_NO_BLOCK; with the flag,
 *          KOLVANELZ_ROM_E_NOT_A_BLOCK when the block does not decode.
 */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_block_at(const uint8_t* rom, uint64_t rom_size, uint64_t offset,
                                                 const char* typed_offset, uint32_t flags, kolvanelz_token_stats* stats,
                                                 kolvanelz_rom_error* error);

/*
 * Spaces. A block's space is the bytes of the ROM that belong to it: its
 * packed length as found (kolvanelz_token_stats.packed_length), never a pad
 * byte after it: where a block's length is odd, the next byte may be the
 * packer's pad byte or the first byte of whatever follows, and nothing in
 * the ROM tells which, so it is left alone. A caller that knows better (a
 * manifest edited by hand) gives a larger space. Putting a block back writes
 * inside its space only: the new block (without its own pad byte), then the
 * fill byte up to the space's end.
 */

/*
 * The Mega Drive header, at 0x100 of the ROM: "SEGA" at 0x100, the checksum
 * at 0x18E (16-bit big-endian), the ROM start and end addresses at 0x1A0 and
 * 0x1A4 (32-bit big-endian; the end address is that of the last byte). The
 * checksum is the 16-bit sum of the big-endian words from 0x200 to the ROM's
 * end, as the console reads them: a last odd byte is the high byte of a word
 * whose low byte is 0.
 */
#define KOLVANELZ_ROM_MEGA_DRIVE_CHECKSUM_AT 0x18E
#define KOLVANELZ_ROM_MEGA_DRIVE_ROM_END_AT 0x1A4
/* The cartridge space the console maps without a bank mapper: 4 MiB. */
#define KOLVANELZ_ROM_MEGA_DRIVE_MAPPED_SIZE 0x400000u

typedef struct kolvanelz_rom_mega_drive {
    uint16_t stored_checksum;   /* at 0x18E */
    uint16_t computed_checksum; /* the sum of the words from 0x200 */
    uint32_t rom_start;         /* at 0x1A0 */
    uint32_t rom_end;           /* at 0x1A4 */
} kolvanelz_rom_mega_drive;

/* Whether rom[0, rom_size) has a Mega Drive header ("SEGA" at 0x100 and at
 * least 0x200 bytes): 1 or 0. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_is_mega_drive(const uint8_t* rom, uint64_t rom_size);

/* The header's fields and the checksum the data sums to, into *header.
 * KOLVANELZ_ROM_E_NOT_MEGA_DRIVE without a header. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_mega_drive_read(const uint8_t* rom, uint64_t rom_size,
                                                        kolvanelz_rom_mega_drive* header, kolvanelz_rom_error* error);

/* Flags of kolvanelz_rom_mega_drive_update(). */
#define KOLVANELZ_ROM_MEGA_DRIVE_SET_CHECKSUM 1u /* store the computed checksum */
#define KOLVANELZ_ROM_MEGA_DRIVE_SET_ROM_END 2u  /* store rom_size - 1 as the ROM end address */

/* Writes the fields the flags name into the header of rom[0, rom_size) and
 * the header as it is afterwards into *header (may be NULL).
 * KOLVANELZ_ROM_E_NOT_MEGA_DRIVE without a header (nothing written),
 * KOLVANELZ_ROM_E_TOO_LARGE for an end address above 32 bits. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_mega_drive_update(uint8_t* rom, uint64_t rom_size, uint32_t flags,
                                                          kolvanelz_rom_mega_drive* header, kolvanelz_rom_error* error);

/* ---- Free space, pointers, putting blocks back, moving them --------------- */

/* A range of the ROM, `end` its last byte (so length = end - start + 1). */
typedef struct kolvanelz_rom_range {
    uint64_t start;
    uint64_t end;
    uint64_t length;
    uint8_t byte; /* the byte the range is made of (free space) */
} kolvanelz_rom_range;

/* The shortest run kolvanelz free lists unless told otherwise. */
#define KOLVANELZ_ROM_DEFAULT_FREE_MIN_SIZE 256

/*
 * kolvanelz_rom_find_free - candidate free space: every run of at least
 * min_length (at least 1) bytes of 0x00 or of 0xFF, in order of offset.
 * Writes ranges[0 .. min(*count, capacity)) (ranges may be NULL when
 * capacity is 0) and the number of runs into *count: call again with room
 * for that many to have them all.
 */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_find_free(const uint8_t* rom, uint64_t rom_size, uint64_t min_length,
                                                  kolvanelz_rom_range* ranges, uint64_t capacity, uint64_t* count,
                                                  kolvanelz_rom_error* error);

/* What a place holding a block's offset seems to be. */
#define KOLVANELZ_ROM_REF_BARE 0          /* a bare value */
#define KOLVANELZ_ROM_REF_ABSOLUTE_LONG 1 /* the abs.L operand of a 68000 instruction (LEA, MOVE, JSR, JMP, ...) */
#define KOLVANELZ_ROM_REF_TABLE 2         /* an entry of a table of pointers (a neighbour is a ROM address too) */

typedef struct kolvanelz_rom_ref {
    uint64_t at;     /* of the 32-bit value's first byte; always even */
    int32_t context; /* KOLVANELZ_ROM_REF_* */
} kolvanelz_rom_ref;

/* "absolute-long operand", "pointer table", "bare value"; "unknown" for
 * another value. A static string. */
KOLVANELZ_ROM_API const char* kolvanelz_rom_ref_context_name(int32_t context);

/*
 * kolvanelz_rom_find_refs - every even position of the ROM that holds
 * `target` as a 32-bit big-endian value (on the Mega Drive the ROM sits at
 * address 0, so a pointer to a block holds its offset), with its context, in
 * order of position. An operand is an abs.L operand when the word before it
 * (or, for a MOVE's destination, the word 6 bytes before it) is an
 * instruction whose effective address is absolute long; a table entry when
 * the value 4 bytes before or after it is a non-zero address inside the ROM.
 * Writes refs[0 .. min(*count, capacity)) and the number found into *count.
 * KOLVANELZ_ROM_E_ARGUMENT for a target above 32 bits.
 */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_find_refs(const uint8_t* rom, uint64_t rom_size, uint64_t target,
                                                  kolvanelz_rom_ref* refs, uint64_t capacity, uint64_t* count,
                                                  kolvanelz_rom_error* error);

/* The most edits one call takes (well above any ROM's count of blocks). */
#define KOLVANELZ_ROM_MAX_EDITS 65536

/* One block to put back: the unpacked bytes for the block at `offset`. */
typedef struct kolvanelz_rom_edit {
    uint64_t offset;     /* of the block now in the ROM */
    uint64_t space;      /* the bytes that belong to it; 0: the packed
                            length of the block at offset */
    const uint8_t* data; /* the unpacked bytes (at most 65535) */
    uint64_t data_size;
    const uint64_t* pointers; /* positions holding `offset` as a 32-bit
                                 big-endian value, rewritten when it moves */
    uint64_t pointer_count;
    uint32_t flags;           /* KOLVANELZ_ROM_TRUST_OFFSET */
    const char* typed_offset; /* the offset as typed, for the decimal hint of
                                 kolvanelz_rom_block_at(); may be NULL */
    const char* name;         /* the data's name in messages ("the data" when
                                 NULL) */
} kolvanelz_rom_edit;

/* Flags of kolvanelz_rom_put_options. */
#define KOLVANELZ_ROM_PUT_OPTIMAL 1u       /* the smallest block when the exact packer's does not fit */
#define KOLVANELZ_ROM_PUT_RELOCATE 2u      /* a block that does not fit moves to free space */
#define KOLVANELZ_ROM_PUT_APPEND 4u        /* with RELOCATE: after the ROM's end when no free range holds it */
#define KOLVANELZ_ROM_PUT_KEEP_CHECKSUM 8u /* leave the Mega Drive checksum as it is */

typedef struct kolvanelz_rom_put_options {
    uint32_t flags;                         /* KOLVANELZ_ROM_PUT_* */
    uint8_t fill;                           /* for the rest of a space, and old spaces */
    const kolvanelz_rom_range* free_ranges; /* start and end read; the rest ignored */
    uint64_t free_count;
    uint32_t threads; /* packing threads; 0 or 1: the caller's */
} kolvanelz_rom_put_options;

/* What became of one edit. */
typedef struct kolvanelz_rom_placed {
    int32_t status;                           /* KOLVANELZ_ROM_OK or the code of its refusal */
    uint64_t old_offset;                      /* the edit's offset */
    uint64_t offset;                          /* where the block is now */
    uint64_t space;                           /* its space now (a moved block: its length, even) */
    int32_t packed_length;                    /* of the new block, without a pad byte */
    uint8_t method;                           /* of the new block; KOLVANELZ_METHOD_STORED: stored,
                                                 so the scan will not find it */
    uint8_t optimal;                          /* 1: the smallest block was used */
    uint8_t moved;                            /* 1: the block moved to `offset` */
    uint8_t changed;                          /* 1: the ROM's bytes of this block changed */
    char text[KOLVANELZ_ROM_ERROR_TEXT_SIZE]; /* the refusal, when status < 0 */
} kolvanelz_rom_placed;

/* A pointer rewritten to a moved block. */
typedef struct kolvanelz_rom_pointer_change {
    uint64_t at;
    uint32_t old_value;
    uint32_t new_value;
} kolvanelz_rom_pointer_change;

/* Everything kolvanelz_rom_put_blocks() gives back, allocated by the
 * library; give it back with kolvanelz_rom_put_result_free(). */
typedef struct kolvanelz_rom_put_result {
    kolvanelz_rom_bytes rom;      /* the edited ROM (empty on a failure) */
    kolvanelz_rom_placed* blocks; /* one per edit, in the edits' order */
    uint64_t block_count;
    kolvanelz_rom_pointer_change* pointers; /* in order of the edits, then of their pointers */
    uint64_t pointer_count;
    kolvanelz_rom_range* free_left; /* the free ranges given and the old
                                       spaces of moved blocks, less what
                                       the moved blocks took; by offset */
    uint64_t free_left_count;
    uint8_t mega_drive;       /* 1: the ROM has a Mega Drive header */
    uint8_t checksum_updated; /* 1: stored at 0x18E */
    uint8_t rom_end_updated;  /* 1: the ROM grew, its end stored at 0x1A4 */
    uint8_t past_mapped_size; /* 1: the ROM is now above 4 MiB (the
                                 console needs a bank mapper) */
    kolvanelz_rom_mega_drive header_before;
    kolvanelz_rom_mega_drive header_after;
} kolvanelz_rom_put_result;

/*
 * kolvanelz_rom_put_blocks - packs every edit's data and puts the blocks
 * back into a copy of rom[0, rom_size): all of them or none.
 *
 * Checks first, before packing anything: every offset (by
 * kolvanelz_rom_block_at(), with the edit's flags), every space inside the
 * ROM and no shorter than the block now at its offset, every data at most
 * 65535 bytes, no two offsets alike, no two spaces
 * overlapping, every pointer inside the ROM, outside every space and
 * holding its edit's offset, every free range inside the ROM, outside every
 * space, apart from the others and made of one repeated byte.
 *
 * Each block is the exact packer's (compress()) when it fits its space,
 * else with KOLVANELZ_ROM_PUT_OPTIMAL the smallest one when that fits; it is
 * written from its offset and the rest of its space is filled. A block
 * that fits neither is refused, or with KOLVANELZ_ROM_PUT_RELOCATE moves
 * (in the form it would have taken: the smallest with OPTIMAL): every old
 * space of a moving block is filled and joins the free ranges; the moving
 * blocks are placed largest first (the lower old offset first among equal
 * lengths), each at the even start of the free range of the lowest offset
 * that holds it, the rest of the range staying free from the next even
 * offset; with KOLVANELZ_ROM_PUT_APPEND a block no range holds goes at the
 * next even offset past the ROM's end (the gap and an odd last byte
 * filled). A block that moves needs at least one pointer (else
 * KOLVANELZ_ROM_E_NO_POINTER: "... the block would move to 0x10000, but no
 * pointer to it was given: kolvanelz refs lists the candidates"); each is
 * rewritten to its new offset. On a Mega Drive ROM that grew, the ROM end address is
 * stored; the checksum is stored unless KOLVANELZ_ROM_PUT_KEEP_CHECKSUM.
 *
 * Result:  KOLVANELZ_ROM_OK with result->rom filled; else the first
 *          refusal's code and text (each refused edit has its own status and
 *          text in result->blocks when the checks got that far).
 *          result is always filled in and must be freed.
 */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_put_blocks(const uint8_t* rom, uint64_t rom_size,
                                                   const kolvanelz_rom_edit* edits, uint64_t edit_count,
                                                   const kolvanelz_rom_put_options* options,
                                                   kolvanelz_rom_put_result* result, kolvanelz_rom_error* error);

/* Frees what kolvanelz_rom_put_blocks() put into *result and empties it. */
KOLVANELZ_ROM_API void kolvanelz_rom_put_result_free(kolvanelz_rom_put_result* result);

/* ---- Patches: IPS and BPS ------------------------------------------------- */

/* What a patch holds, by format:
 *   IPS: changed bytes at offsets below 16 MiB (0x1000000), records of at
 *        most 65535 bytes or runs of one byte, growth, and a shorter result
 *        through the truncation size after "EOF"; no check of any kind that
 *        the ROM is the one the patch was made for.
 *   BPS: any change to ROMs of up to KOLVANELZ_ROM_PATCH_MAX_SIZE bytes,
 *        with the CRC32 of the source ROM, of the result and of the patch
 *        itself. */
#define KOLVANELZ_ROM_PATCH_UNKNOWN 0
#define KOLVANELZ_ROM_PATCH_IPS 1
#define KOLVANELZ_ROM_PATCH_BPS 2

/* The largest ROM (source or result) a BPS patch is made for or applied
 * to: 1 GiB. A patch that declares a larger result is refused before any
 * of it is applied, so a hostile one cannot exhaust memory. */
#define KOLVANELZ_ROM_PATCH_MAX_SIZE (UINT64_C(1) << 30)

/* Flag of kolvanelz_rom_apply_patch(): apply a BPS patch to a ROM whose
 * size or CRC32 is not the patch's source's. Its result is then not the
 * patch's target either and is not checked against it; a ROM that is the
 * source still gives exactly the target or an error. The patch's own CRC32
 * is checked all the same: a damaged patch is never applied. IPS has no
 * CRC to ignore. */
#define KOLVANELZ_ROM_PATCH_IGNORE_CRC 1u

/* Codes of the patch functions. */
#define KOLVANELZ_ROM_E_PATCH_FORMAT (-50)      /* neither IPS nor BPS */
#define KOLVANELZ_ROM_E_PATCH_MALFORMED (-51)   /* cut short, or a record or action out of bounds */
#define KOLVANELZ_ROM_E_PATCH_IPS_LIMIT (-52)   /* the change is past what IPS can hold (16 MiB) */
#define KOLVANELZ_ROM_E_PATCH_SOURCE_CRC (-53)  /* the ROM is not the BPS patch's source */
#define KOLVANELZ_ROM_E_PATCH_SOURCE_SIZE (-54) /* the ROM's size is not the BPS source's */
#define KOLVANELZ_ROM_E_PATCH_TARGET_CRC (-55)  /* the result is not the BPS patch's target */
#define KOLVANELZ_ROM_E_PATCH_DAMAGED (-56)     /* the BPS patch's own CRC32 does not match */
#define KOLVANELZ_ROM_E_PATCH_TOO_LARGE (-57)   /* a ROM past KOLVANELZ_ROM_PATCH_MAX_SIZE */

/* Makes the patch in `format` (KOLVANELZ_ROM_PATCH_IPS or _BPS) that turns
 * `original` into `edited`, into *patch. IPS: runs of one byte become run
 * records, nearby changes share a record, and no record starts at 0x454F46
 * (which would read as "EOF"); KOLVANELZ_ROM_E_PATCH_IPS_LIMIT names the
 * first change IPS cannot hold. BPS: unchanged bytes are read from the
 * source, moved ones copied from where they were (in the source or earlier
 * in the result), the rest written out. Equal inputs give the smallest
 * patch of the format. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_make_patch(int32_t format, const uint8_t* original, uint64_t original_size,
                                                   const uint8_t* edited, uint64_t edited_size,
                                                   kolvanelz_rom_bytes* patch, kolvanelz_rom_error* error);

/* The format of the patch by its first bytes ("PATCH" or "BPS1"):
 * KOLVANELZ_ROM_PATCH_IPS, _BPS, or KOLVANELZ_ROM_PATCH_UNKNOWN. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_patch_format(const uint8_t* patch, uint64_t patch_size);

/* Applies the patch (either format, by its first bytes) to `rom`: the
 * patched ROM into *out; `rom` is left as it is. `flags`: 0 or
 * KOLVANELZ_ROM_PATCH_IGNORE_CRC. A BPS patch is checked before any of it
 * is applied (its own CRC32, then the ROM's size and CRC32 against the
 * source's) and the result after (against the target's CRC32). Every
 * record and action is bounds-checked: any patch, however made, gives a
 * result or an error. */
KOLVANELZ_ROM_API int32_t kolvanelz_rom_apply_patch(const uint8_t* rom, uint64_t rom_size, const uint8_t* patch,
                                                    uint64_t patch_size, uint32_t flags, kolvanelz_rom_bytes* out,
                                                    kolvanelz_rom_error* error);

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
