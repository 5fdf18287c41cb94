// The yardstick for the codec library: the decoder, the exhaustive match
// search, the greedy packer and the method choice, each written as its
// algorithm goes, step by step, with plain loops and no
// shortcuts. Every number (windows, length limits, biases, header offsets)
// is written out here on purpose rather than taken from the library, so that
// a wrong constant there cannot make both sides agree.
#pragma once

#include <cstdint>

namespace reference {

// Unpacks the block at `block` into `output`; returns the output position
// after the last token executed (the unpacked size for a stored block).
// Returns -3 (the library's KOLVANELZ_ERROR_MATCH_BEFORE_START) when a match
// would copy from before output[0].
int32_t decompress(const uint8_t* block, uint8_t* output);

// The block's length, header included: unpacked size + 4 when stored, else
// the input position at which decompress() stops.
int32_t compressed_size(const uint8_t* block);

// The exhaustive scan. Method '1' (0x31): a candidate counts while
// position - candidate is below 2048, matches of 3 to 18 bytes; every other
// method byte: below 65536, 4 to 131 bytes.
int32_t find_match(const uint8_t* input, int32_t position, int32_t end, uint16_t* match_length, int32_t* match_source,
                   uint8_t method);

// The same scan with the method's shortest and longest match but another
// window: a candidate counts while position - candidate <= max_distance.
// find_match() is this with max_distance 2047 ('1') or 65535 (others).
int32_t find_match_within(const uint8_t* input, int32_t position, int32_t end, int32_t max_distance,
                          uint16_t* match_length, int32_t* match_source, uint8_t method);

// One block with one method: a greedy token stream for '1' and '2', a stored
// block with that method byte for any other value. Returns the bytes written.
int32_t pack_block(const uint8_t* input, uint8_t* output, int32_t length, uint8_t method);

// Trials '1', '2', '3' into the same output buffer, the strictly smaller
// wins, a final pack with the winner; the length rounded up to even. A length
// below 0 or above 65535 writes nothing and returns 0 (the library's header).
int32_t compress(const uint8_t* input, uint8_t* output, int32_t length);

}  // namespace reference
