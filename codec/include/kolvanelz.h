/*
 * kolvanelz.h - the Kolvane LZ codec library.
 *
 * A packed block is a 4-byte header followed by a body:
 *
 *   offset 0  zero byte (written as 0x00, never read)
 *   offset 1  method byte: '1' (0x31) short window, '2' (0x32) long window,
 *             any other value: the body is the unpacked data itself (stored)
 *   offset 2  unpacked size, unsigned 16-bit little-endian (0 to 65535)
 *
 * The body of methods '1' and '2' is a stream of tokens with no end marker:
 * literal runs (control byte 0x00..0x7F, 1 to 128 bytes) and matches
 * (control byte 0x80..0xFF; 2 bytes in method '1': 3 to 18 bytes from up to
 * 2048 back; 3 bytes in method '2': 4 to 131 bytes from up to 65536 back).
 *
 * Every function is a plain C function with the C calling convention. None
 * keeps state between calls; all are reentrant. Buffers are the caller's.
 *
 * Names: every function has a kolvanelz_ name, and only those are in the
 * shared library (libkolvanelz.so.2 on ELF systems). The three original
 * functions (decompress, compressed_size, compress) are also declared by their
 * short names as static inline wrappers of the kolvanelz_ ones, so a program
 * built now calls the kolvanelz_ symbols whatever it calls them by, and a
 * program that uses zlib's compress gets zlib's, whatever the order of the
 * libraries on its command line. Define KOLVANELZ_NO_SHORT_NAMES before
 * including this header to leave them out (beside zlib.h, which declares its
 * own compress). Programs built against the first version import the short
 * names from libkolvanelz.so.1, which now holds only those and needs
 * libkolvanelz.so.2 for the rest. On Windows the DLL exports the short names
 * as well, and a program linking the DLL imports them by name.
 *
 * Linking: against the shared library by default. A program that links the
 * static library defines KOLVANELZ_STATIC (the CMake target and the
 * pkg-config file of the static library do it).
 */
#ifndef KOLVANELZ_H
#define KOLVANELZ_H

#include <stddef.h>
#include <stdint.h>

/* ---- Version ------------------------------------------------------------ */

#define KOLVANELZ_VERSION_MAJOR 1
#define KOLVANELZ_VERSION_MINOR 1
#define KOLVANELZ_VERSION_PATCH 0
#define KOLVANELZ_VERSION_STRING "1.1.0"

/* ---- Format facts ------------------------------------------------------- */

/* Bytes of the block header: zero byte, method byte, unpacked size. */
#define KOLVANELZ_HEADER_SIZE 4
/* The largest unpacked size a block can describe (the 16-bit size field). */
#define KOLVANELZ_MAX_UNPACKED_SIZE 65535
/* Method bytes: short window, long window, and the one compress() writes for
 * a stored block (every method byte other than the first two reads as
 * stored). */
#define KOLVANELZ_METHOD_SHORT 0x31
#define KOLVANELZ_METHOD_LONG 0x32
#define KOLVANELZ_METHOD_STORED 0x33
/* How far past the unpacked size the last token of a block may write: the
 * room decompress() needs beyond the unpacked size. */
#define KOLVANELZ_MAX_OVERSHOOT 130

#if defined(_WIN32)
#if defined(KOLVANELZ_BUILDING)
#define KOLVANELZ_API __declspec(dllexport)
#elif defined(KOLVANELZ_STATIC)
#define KOLVANELZ_API
#else
#define KOLVANELZ_API __declspec(dllimport)
#endif
#define KOLVANELZ_CALL __cdecl
#else
#if defined(KOLVANELZ_BUILDING)
#define KOLVANELZ_API __attribute__((visibility("default")))
#else
#define KOLVANELZ_API
#endif
#define KOLVANELZ_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The three codec functions ---------------------------------------- */

/*
 * kolvanelz_decompress - unpack the block at `block` into `output`, trusting
 * the block to be whole and the output to be large enough: the console
 * tool's decoder, for blocks the caller made or measured itself. Data read
 * from a file (a ROM) goes to kolvanelz_decompress_bounded() instead.
 *
 * Reads:   the whole block (4 + unpacked size bytes when stored, else the
 *          number of bytes kolvanelz_compressed_size() returns).
 * Writes:  output[0 .. result).
 * Caller:  output must hold the unpacked size + 130 bytes (+127 is enough
 *          for method '1', the unpacked size alone for a stored block);
 *          block and output must not overlap.
 * Result:  the number of bytes written. For methods '1' and '2' this is the
 *          output position after the last token executed, which may exceed
 *          the unpacked size when the last token crosses it; the data is the
 *          first kolvanelz_unpacked_size() bytes. Matches copy byte by byte,
 *          so a match shorter in distance than in length repeats its source.
 *          KOLVANELZ_ERROR_MATCH_BEFORE_START (-3) when a match would copy
 *          from before output[0]: such a block is not well-formed and
 *          decoding stops there (bytes already written stay written).
 *          Versions before 2 of the shared library returned -1 there.
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_decompress(const uint8_t* block, uint8_t* output);

/*
 * kolvanelz_compressed_size - the length in bytes of the block at `block`,
 * header included: unpacked size + 4 when stored, else 4 + the length of the
 * tokens that kolvanelz_decompress() executes. Reads the header and the
 * control bytes only; writes nothing. The pad byte that kolvanelz_compress()
 * may add is not counted.
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressed_size(const uint8_t* block);

/*
 * kolvanelz_compress - pack `length` bytes of `input` into `output`.
 *
 * Tries method '1', method '2' and a stored block ('3'), in that order, each
 * over the same output buffer, keeps the smallest (the earlier on a tie) and
 * packs once more with it. Matches are taken greedily: the longest one, the
 * nearest of equally long ones, from up to 2047 (method '1') or 65535
 * (method '2') bytes back.
 *
 * Writes:  the chosen block from output[0]; the whole buffer is scratch.
 * Caller:  output must hold kolvanelz_compress_bound(length) bytes, that is
 *          length + 4 + ceil(length / 128); input and output must not
 *          overlap.
 * Result:  the block's length rounded up to an even number. The pad byte
 *          that makes it even is whatever the trials left at that offset
 *          (the caller's own byte when no trial wrote it).
 *          0, with nothing written, when length is below 0 or above 65535:
 *          the header's 16-bit size field cannot describe such input.
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compress(const uint8_t* input, uint8_t* output, int32_t length);

/*
 * kolvanelz_version - KOLVANELZ_VERSION_STRING of the library actually
 * loaded, which may be newer than the header a program was built with.
 */
KOLVANELZ_API const char* KOLVANELZ_CALL kolvanelz_version(void);

/* ---- The first names ----------------------------------------------------
 *
 * decompress, compressed_size and compress are kolvanelz_decompress,
 * kolvanelz_compressed_size and kolvanelz_compress by the names of the
 * library's first version (see "Names" above).
 */
#ifndef KOLVANELZ_NO_SHORT_NAMES
#if defined(_WIN32) && !defined(KOLVANELZ_STATIC)
KOLVANELZ_API int32_t KOLVANELZ_CALL decompress(const uint8_t* block, uint8_t* output);
KOLVANELZ_API int32_t KOLVANELZ_CALL compressed_size(const uint8_t* block);
KOLVANELZ_API int32_t KOLVANELZ_CALL compress(const uint8_t* input, uint8_t* output, int32_t length);
#else
static inline int32_t decompress(const uint8_t* block, uint8_t* output) {
    return kolvanelz_decompress(block, output);
}
static inline int32_t compressed_size(const uint8_t* block) {
    return kolvanelz_compressed_size(block);
}
static inline int32_t compress(const uint8_t* input, uint8_t* output, int32_t length) {
    return kolvanelz_compress(input, output, length);
}
#endif
#endif /* KOLVANELZ_NO_SHORT_NAMES */

/* ---- Extensions --------------------------------------------------------- */

/*
 * Error codes of every function that reports one (the trusting decoder's
 * KOLVANELZ_ERROR_MATCH_BEFORE_START included). Every code is negative, so a
 * result of 0 or more is always a byte count.
 */
enum kolvanelz_error {
    /* block_length is below 4: the block ends inside its header. */
    KOLVANELZ_ERROR_TRUNCATED_HEADER = -1,
    /* The body (stored bytes or tokens) runs past block_length. */
    KOLVANELZ_ERROR_TRUNCATED_BODY = -2,
    /* A match would copy from before the first byte of the output. */
    KOLVANELZ_ERROR_MATCH_BEFORE_START = -3,
    /* The unpacked bytes do not fit output_capacity. */
    KOLVANELZ_ERROR_OUTPUT_TOO_SMALL = -4,
    /* The function's working memory could not be had. */
    KOLVANELZ_ERROR_NO_MEMORY = -5,
    /* An argument lies outside what the function accepts (a negative length,
     * a length above 65535 where a block's size must hold it, a null
     * pointer where data is required). */
    KOLVANELZ_ERROR_BAD_ARGUMENT = -6
};

/*
 * kolvanelz_unpacked_size - the unpacked size that the header of the block at
 * `block` gives (0 to 65535): the number of bytes the block's data has. The
 * decoders may write more (see kolvanelz_decompress()); the data is the first
 * this many of them. Reads only block[0, 4). KOLVANELZ_ERROR_TRUNCATED_HEADER
 * when block_length is 0 to 3, KOLVANELZ_ERROR_BAD_ARGUMENT for a negative
 * length or a null block of 4 bytes or more.
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_unpacked_size(const uint8_t* block, int64_t block_length);

/*
 * kolvanelz_error_text - a short English text for an error code above,
 * "no error" for a count of 0 or more, "unknown error" for anything else.
 * The text is a static string; never free it.
 */
KOLVANELZ_API const char* KOLVANELZ_CALL kolvanelz_error_text(int32_t code);

/*
 * kolvanelz_compress_bound - the output buffer size that compress() and
 * kolvanelz_compress_optimal() need for `length` input bytes:
 * length + 4 + ceil(length / 128). 0 for a length they refuse.
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compress_bound(int32_t length);

/*
 * kolvanelz_decompress_bounded - decompress() for untrusted input.
 *
 * Never reads outside block[0, block_length) nor writes outside
 * output[0, output_capacity). For a well-formed block that lies within
 * block_length bytes and whose output fits output_capacity, the result and
 * the bytes written are exactly those of decompress(). Otherwise a negative
 * kolvanelz_error; the output may then hold a partial result.
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_decompress_bounded(const uint8_t* block, int32_t block_length,
                                                                  uint8_t* output, int32_t output_capacity);

/*
 * kolvanelz_compressed_size_bounded - compressed_size() for untrusted input:
 * the same result for a block that lies within block_length bytes, else
 * KOLVANELZ_ERROR_TRUNCATED_HEADER or KOLVANELZ_ERROR_TRUNCATED_BODY.
 * Reads only block[0, block_length).
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressed_size_bounded(const uint8_t* block, int32_t block_length);

/*
 * kolvanelz_compress_optimal - the smallest block the format can hold.
 *
 * The minimum over method '1', method '2' (each a shortest-path parse over
 * every match length and every distance the format carries: up to 2048 and
 * 65536 bytes back) and a stored block; the earlier of equal sizes wins.
 * The last token ends exactly at the unpacked size.
 *
 * Writes:  the block from output[0], then a pad byte of 0 when its length is
 *          odd. Nothing else.
 * Caller:  output must hold kolvanelz_compress_bound(length) bytes; input
 *          and output must not overlap.
 * Memory:  its own working memory (about 1 MiB for 64 KiB of input), taken
 *          for the call and released before it returns.
 * Result:  the block's length rounded up to an even number; 0, with nothing
 *          written, when length is below 0 or above 65535, or when that
 *          memory cannot be had.
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compress_optimal(const uint8_t* input, uint8_t* output, int32_t length);

/* ---- Compressor objects ------------------------------------------------
 *
 * compress() and kolvanelz_compress_optimal() take their working memory for
 * each call and give it back before returning. A program that packs many
 * blocks (a batch packer, a language binding) allocates a compressor once,
 * packs any number of blocks with it and frees it; the results are exactly
 * those of compress() and kolvanelz_compress_optimal(). A compressor is used
 * by one thread at a time; threads that pack at once take one each.
 */
typedef struct kolvanelz_compressor kolvanelz_compressor;

/* A new compressor, or NULL when its memory cannot be had. It reserves the
 * working memory of both packers for the largest input (about 2.3 MiB of
 * address space, of which a pack touches only what its input needs), so that
 * the packs made with it allocate nothing. */
KOLVANELZ_API kolvanelz_compressor* KOLVANELZ_CALL kolvanelz_alloc_compressor(void);

/* compress() with the compressor's memory: the same result and bytes,
 * whatever the compressor packed before. */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressor_compress(kolvanelz_compressor* compressor,
                                                                   const uint8_t* input, uint8_t* output,
                                                                   int32_t length);

/* kolvanelz_compress_optimal() with the compressor's memory: the same result
 * and bytes, whatever the compressor packed before. */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressor_compress_optimal(kolvanelz_compressor* compressor,
                                                                           const uint8_t* input, uint8_t* output,
                                                                           int32_t length);

/* Frees a compressor and its memory; NULL is ignored. */
KOLVANELZ_API void KOLVANELZ_CALL kolvanelz_free_compressor(kolvanelz_compressor* compressor);

/* ---- Finding blocks in a ROM --------------------------------------------
 *
 * A packed block carries no marker: the scan tries every offset of the data
 * as a block of method '1' or '2' and keeps the candidates that are credible
 * as blocks: see kolvanelz_scan() for the rules.
 */
typedef struct kolvanelz_block {
    uint64_t offset;         /* of the block header, from the start of the data */
    int32_t packed_length;   /* header included, without a pad byte */
    int32_t unpacked_length; /* the header's unpacked size */
    uint8_t method;          /* KOLVANELZ_METHOD_SHORT or KOLVANELZ_METHOD_LONG */
    int8_t exact;            /* 1: compress() of the unpacked bytes gives this
                                block byte for byte; 0: it does not;
                                -1: not checked */
} kolvanelz_block;

/* Flags of kolvanelz_scan(). */
/* Fill `exact` of every block reported. */
#define KOLVANELZ_SCAN_CHECK_EXACT 1u
/* Also try offsets whose first byte is not 0 (see kolvanelz_scan). */
#define KOLVANELZ_SCAN_ANY_ZERO_BYTE 2u

/* The smallest unpacked size the scan reports unless told otherwise. */
#define KOLVANELZ_SCAN_DEFAULT_MIN_SIZE 16

/*
 * kolvanelz_scan - every credible packed block of methods '1' and '2' in
 * data[0, length).
 *
 * A candidate is an offset whose first byte is 0 (the packer writes 0 there;
 * KOLVANELZ_SCAN_ANY_ZERO_BYTE drops this rule) and whose method byte is '1'
 * or '2'. It is reported only when the bounded decoder accepts it entirely
 * inside the data, its last token ends exactly at its unpacked size, and its
 * unpacked size is at least min_unpacked_size (and at least 1); and when it
 * has the shape of a packer's block: it is no longer than a stored block of
 * its size (both packers keep the smaller), and no two literal runs in a row
 * could be one run (which would save a byte). These last two rules keep
 * text out: its bytes read as literal runs of 33 to 127 bytes.
 *
 * Reported blocks never overlap. Where candidates overlap (transitively),
 * each of them is checked with kolvanelz_block_is_exact() and they are taken
 * in order of credibility, each kept when it overlaps none kept before: an
 * exact block first, then the longer packed length, then the lower offset.
 * Blocks come sorted by offset. `exact` is filled for every block with
 * KOLVANELZ_SCAN_CHECK_EXACT and for blocks that overlapped another; it is -1
 * for the rest.
 *
 * Writes:  blocks[0 .. min(result, capacity)); nothing else. blocks may be
 *          NULL when capacity is 0.
 * Result:  the number of blocks found, which may exceed capacity: call again
 *          with room for that many to have them all. A negative kolvanelz_error
 *          when the scan's working memory cannot be had or an argument is bad.
 */
KOLVANELZ_API int64_t KOLVANELZ_CALL kolvanelz_scan(const uint8_t* data, uint64_t length, int32_t min_unpacked_size,
                                                    uint32_t flags, kolvanelz_block* blocks, int64_t capacity);

/*
 * kolvanelz_scan_blocks - kolvanelz_scan() with its result in memory of its
 * own, so that one call gives every block, and with the exact checks of
 * KOLVANELZ_SCAN_CHECK_EXACT spread over `threads` threads (1 or more; the
 * calling thread is one of them, and threads that cannot be started leave
 * their share to the others). The blocks, their order and their `exact`
 * are those kolvanelz_scan() reports with the same flags.
 *
 * Writes:  *blocks: an array of the result's count of blocks, to be freed
 *          with kolvanelz_free_blocks(); NULL when none is found or on an
 *          error. *threads_not_started, unless it is NULL: how many of the
 *          threads the checks wanted the system refused (0 normally).
 * Result:  the number of blocks, or a negative kolvanelz_error (no memory,
 *          a bad argument: blocks NULL, threads below 1).
 */
KOLVANELZ_API int64_t KOLVANELZ_CALL kolvanelz_scan_blocks(const uint8_t* data, uint64_t length,
                                                           int32_t min_unpacked_size, uint32_t flags, int32_t threads,
                                                           kolvanelz_block** blocks, int32_t* threads_not_started);

/* Frees what kolvanelz_scan_blocks() gave; NULL is ignored. */
KOLVANELZ_API void KOLVANELZ_CALL kolvanelz_free_blocks(kolvanelz_block* blocks);

/*
 * kolvanelz_block_is_exact - whether compress() of the block's unpacked bytes
 * gives back this very block: 1 when its first bytes are exactly the block's
 * (the pad byte not compared), 0 when they differ, a negative kolvanelz_error
 * when the block does not decode within block_length bytes.
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_block_is_exact(const uint8_t* block, int64_t block_length);

/* ---- Block statistics --------------------------------------------------
 *
 * What a block is made of, for tools that show it (an editor's "info").
 */
typedef struct kolvanelz_token_stats {
    int32_t packed_length;     /* header included, without a pad byte */
    int32_t unpacked_length;   /* the header's unpacked size */
    int32_t produced_length;   /* output position after the last token; above
                                  unpacked_length when the last token runs
                                  past it (the packer never writes that) */
    int32_t literal_runs;      /* literal tokens */
    int32_t literal_bytes;     /* bytes they carry */
    int32_t matches;           /* match tokens */
    int32_t longest_match;     /* bytes; 0 without matches */
    int32_t farthest_distance; /* bytes back; 0 without matches */
    uint8_t method;            /* the method byte as the block holds it */
    uint8_t zero_byte;         /* the block's first byte (the packer writes 0) */
    uint8_t stored;            /* 1 when the method byte makes it stored: no
                                  tokens, every count above 0 */
} kolvanelz_token_stats;

/*
 * kolvanelz_block_stats - decode the block at `block` (with the bounded
 * decoder's checks, reading only block[0, block_length)) and count its
 * tokens into *stats. Returns 0, or a negative kolvanelz_error when it does
 * not decode (*stats is then unspecified).
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_block_stats(const uint8_t* block, int64_t block_length,
                                                           kolvanelz_token_stats* stats);

#ifdef __cplusplus
}
#endif

#endif /* KOLVANELZ_H */
