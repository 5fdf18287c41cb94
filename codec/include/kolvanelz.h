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
 */
#ifndef KOLVANELZ_H
#define KOLVANELZ_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(KOLVANELZ_BUILDING)
#    define KOLVANELZ_API __declspec(dllexport)
#  elif defined(KOLVANELZ_STATIC)
#    define KOLVANELZ_API
#  else
#    define KOLVANELZ_API __declspec(dllimport)
#  endif
#  define KOLVANELZ_CALL __cdecl
#else
#  if defined(KOLVANELZ_BUILDING)
#    define KOLVANELZ_API __attribute__((visibility("default")))
#  else
#    define KOLVANELZ_API
#  endif
#  define KOLVANELZ_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The original three functions ------------------------------------- */

/*
 * decompress - unpack the block at `block` into `output`.
 *
 * Reads:   the whole block (4 + unpacked size bytes when stored, else the
 *          number of bytes compressed_size() returns).
 * Writes:  output[0 .. result).
 * Caller:  output must hold the unpacked size + 130 bytes (+127 is enough
 *          for method '1', the unpacked size alone for a stored block);
 *          block and output must not overlap.
 * Result:  the number of bytes written. For methods '1' and '2' this is the
 *          output position after the last token executed, which may exceed
 *          the unpacked size when the last token crosses it. Matches copy
 *          byte by byte, so a match shorter in distance than in length
 *          repeats its source.
 *          -1 when a match would copy from before output[0]: such a block
 *          is not well-formed and decoding stops there (bytes already
 *          written stay written).
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL decompress(const uint8_t* block, uint8_t* output);

/*
 * compressed_size - the length in bytes of the block at `block`, header
 * included: unpacked size + 4 when stored, else 4 + the length of the tokens
 * that decompress() executes. Reads the header and the control bytes only;
 * writes nothing. The pad byte that compress() may add is not counted.
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL compressed_size(const uint8_t* block);

/*
 * compress - pack `length` bytes of `input` into `output`.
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
KOLVANELZ_API int32_t KOLVANELZ_CALL compress(const uint8_t* input, uint8_t* output, int32_t length);

/* ---- Extensions --------------------------------------------------------- */

/*
 * Error codes of the bounded functions. Every code is negative, so a result
 * of 0 or more is always a byte count.
 */
enum kolvanelz_error {
    /* block_length is below 4: the block ends inside its header. */
    KOLVANELZ_ERROR_TRUNCATED_HEADER = -1,
    /* The body (stored bytes or tokens) runs past block_length. */
    KOLVANELZ_ERROR_TRUNCATED_BODY = -2,
    /* A match would copy from before the first byte of the output. */
    KOLVANELZ_ERROR_MATCH_BEFORE_START = -3,
    /* The unpacked bytes do not fit output_capacity. */
    KOLVANELZ_ERROR_OUTPUT_TOO_SMALL = -4
};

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
 * Memory:  its own working memory (about 2 MiB for 64 KiB of input), taken
 *          for the call and released before it returns.
 * Result:  the block's length rounded up to an even number; 0, with nothing
 *          written, when length is below 0 or above 65535, or when that
 *          memory cannot be had.
 */
KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compress_optimal(const uint8_t* input, uint8_t* output, int32_t length);

#ifdef __cplusplus
}
#endif

#endif /* KOLVANELZ_H */
