// The bounded decoder and the bounded size on any bytes, and on the block
// that compress() writes from those bytes.
//
// Any bytes as a block: the result at a capacity that holds any block's
// output is a count or one of the four decoding errors, and it agrees with
// the bounded size (which checks the same bytes but no distances). A count
// means a well-formed block, so the trusting functions may read it and must
// give the same count and bytes. Then every capacity from 0 up (every one for
// small outputs; for large ones the smallest, the last token's reach and a
// spread in between) must give that same result once the output fits and the
// "output too small" error below it (or the same earlier error), must write
// nothing past the capacity, and below it only what the roomy decode wrote
// there: all of it on success, and on an error, apart from the last
// `rewritten` bytes below the capacity, where a decode that stopped early may
// leave past its last token bytes that a later token would write again (the
// decoders' copies run past their tokens while far from the ends).
//
// compress()'s block: it decodes to exactly the input, and every shorter
// block length is refused as truncated.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kolvanelz.h"

namespace {

// More than any block can unpack to: the largest size plus the longest token
// that may cross it.
constexpr int32_t roomy = KOLVANELZ_MAX_UNPACKED_SIZE + KOLVANELZ_MAX_OVERSHOOT + 1;
// Bytes behind the capacity that must keep their filler.
constexpr int32_t tail = 32;
constexpr uint8_t filler = 0xE5;
// The longest token and a 16-byte copy's overrun past it: how far below the
// capacity a decode that the capacity stopped may hold bytes that are not
// yet final.
constexpr int32_t rewritten = KOLVANELZ_MAX_OVERSHOOT + 1 + 16;

[[noreturn]] void fail(const char* what, int32_t capacity, int32_t got, int32_t want) {
    std::fprintf(stderr, "fuzz_decompress_bounded: %s (capacity %d: %d, expected %d)\n", what, capacity, got, want);
    std::abort();
}

bool documented_error(int32_t code) {
    return code == KOLVANELZ_ERROR_TRUNCATED_HEADER || code == KOLVANELZ_ERROR_TRUNCATED_BODY ||
           code == KOLVANELZ_ERROR_MATCH_BEFORE_START || code == KOLVANELZ_ERROR_OUTPUT_TOO_SMALL;
}

// The bytes in a heap block of exactly their size, so that AddressSanitizer
// sees any read past them; never a null pointer, even for no bytes.
std::unique_ptr<uint8_t[]> exact_copy(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    return copy;
}

struct Decoded {
    int32_t result;
    std::vector<uint8_t> output;  // capacity + tail bytes
};

Decoded decode(const uint8_t* block, int32_t block_length, int32_t capacity) {
    Decoded d{0, std::vector<uint8_t>(static_cast<size_t>(capacity + tail), filler)};
    d.result = kolvanelz_decompress_bounded(block, block_length, d.output.data(), capacity);
    for (int32_t i = capacity; i < capacity + tail; ++i)
        if (d.output[static_cast<size_t>(i)] != filler) fail("a byte past the capacity was written", capacity, i, -1);
    return d;
}

// The capacities to try for an output of `needed` bytes.
std::vector<int32_t> capacities(int32_t needed) {
    std::vector<int32_t> list;
    if (needed <= 1024) {
        for (int32_t c = 0; c <= needed + 1; ++c) list.push_back(c);
        return list;
    }
    // Large outputs: each try costs a decode of up to the capacity.
    for (int32_t c = 0; c <= 256; ++c) list.push_back(c);
    for (int32_t k = 1; k < 16; ++k) list.push_back(static_cast<int32_t>(int64_t{needed} * k / 16));
    // The last token may start up to 130 bytes before the end.
    for (int32_t c = needed - KOLVANELZ_MAX_OVERSHOOT - 1; c < needed - 2; c += 7) list.push_back(c);
    for (int32_t c = needed - 2; c <= needed + 1; ++c) list.push_back(c);
    return list;
}

void check_any_block(const uint8_t* data, size_t size) {
    const auto block_length = static_cast<int32_t>(size);
    const std::unique_ptr<uint8_t[]> block = exact_copy(data, size);

    const Decoded full = decode(block.get(), block_length, roomy);
    const int32_t measured = kolvanelz_compressed_size_bounded(block.get(), block_length);
    if (full.result < 0 && !documented_error(full.result)) fail("an undocumented error", roomy, full.result, -1);
    if (full.result == KOLVANELZ_ERROR_OUTPUT_TOO_SMALL) fail("no room for any block's output", roomy, -4, -1);
    if ((block_length < 4) != (full.result == KOLVANELZ_ERROR_TRUNCATED_HEADER))
        fail("a header error exactly when the block is shorter than 4", roomy, full.result, block_length);
    if ((block_length < 4) != (measured == KOLVANELZ_ERROR_TRUNCATED_HEADER))
        fail("the size's header error exactly when the block is shorter than 4", roomy, measured, block_length);
    if (measured >= 0) {
        // Every token lies within the block: only a distance can be wrong.
        if (measured > block_length) fail("a size past the block", roomy, measured, block_length);
        if (compressed_size(block.get()) != measured)
            fail("the size differs from compressed_size", roomy, measured, -1);
        if (full.result < 0 && full.result != KOLVANELZ_ERROR_MATCH_BEFORE_START)
            fail("tokens within the block but not decoded", roomy, full.result, -3);
    } else if (measured == KOLVANELZ_ERROR_TRUNCATED_BODY) {
        if (full.result != KOLVANELZ_ERROR_TRUNCATED_BODY && full.result != KOLVANELZ_ERROR_MATCH_BEFORE_START)
            fail("a body past the block decoded", roomy, full.result, -2);
    } else if (measured != KOLVANELZ_ERROR_TRUNCATED_HEADER) {
        fail("the size gave an undocumented result", roomy, measured, -1);
    }

    int32_t needed = roomy;
    if (full.result >= 0) {
        // A well-formed block with room: exactly what decompress() does.
        needed = full.result;
        const int32_t unpacked = std::max(kolvanelz_unpacked_size(block.get(), block_length), 0);
        const bool stored = block[1] != KOLVANELZ_METHOD_SHORT && block[1] != KOLVANELZ_METHOD_LONG;
        if (stored ? needed != unpacked : needed < unpacked || needed > unpacked + KOLVANELZ_MAX_OVERSHOOT)
            fail("a count that does not fit the unpacked size", roomy, needed, unpacked);
        std::vector<uint8_t> trusted(static_cast<size_t>(roomy), filler);
        if (decompress(block.get(), trusted.data()) != needed) fail("decompress counts otherwise", roomy, needed, -1);
        if (std::memcmp(trusted.data(), full.output.data(), static_cast<size_t>(needed)) != 0)
            fail("decompress writes other bytes", roomy, needed, -1);
    } else if (block_length >= 4) {
        needed = kolvanelz_unpacked_size(block.get(), block_length) + KOLVANELZ_MAX_OVERSHOOT;
    }

    for (const int32_t capacity : capacities(needed)) {
        const Decoded d = decode(block.get(), block_length, capacity);
        if (full.result >= 0) {
            const int32_t want = capacity >= needed ? needed : KOLVANELZ_ERROR_OUTPUT_TOO_SMALL;
            if (d.result != want) fail("a well-formed block at a capacity", capacity, d.result, want);
        } else if (d.result != full.result && d.result != KOLVANELZ_ERROR_OUTPUT_TOO_SMALL) {
            fail("a faulty block's error at a capacity", capacity, d.result, full.result);
        }
        // Only bytes of the roomy decode, each where that one put it.
        const int32_t final_below = d.result >= 0 ? capacity : capacity - rewritten;
        for (int32_t i = 0; i < final_below; ++i) {
            const uint8_t b = d.output[static_cast<size_t>(i)];
            if (b != filler && b != full.output[static_cast<size_t>(i)])
                fail("a byte the roomy decode did not write", capacity, i, full.output[static_cast<size_t>(i)]);
        }
    }
}

void check_packed_block(const uint8_t* data, size_t size) {
    if (size > KOLVANELZ_MAX_UNPACKED_SIZE) return;
    const auto length = static_cast<int32_t>(size);
    std::vector<uint8_t> packed(static_cast<size_t>(kolvanelz_compress_bound(length)));
    compress(data, packed.data(), length);
    const int32_t block_length = compressed_size(packed.data());
    const std::unique_ptr<uint8_t[]> block = exact_copy(packed.data(), static_cast<size_t>(block_length));

    const Decoded d = decode(block.get(), block_length, length);
    if (d.result != length) fail("compress's block at exactly its size", length, d.result, length);
    if (length > 0 && std::memcmp(d.output.data(), data, size) != 0)
        fail("compress's block unpacks otherwise", length, 0, 0);
    if (length > 0) {
        const Decoded short_by_one = decode(block.get(), block_length, length - 1);
        if (short_by_one.result != KOLVANELZ_ERROR_OUTPUT_TOO_SMALL)
            fail("compress's block one byte short of room", length - 1, short_by_one.result, -4);
    }
    // Every cut of the block is refused: within the header and near the end
    // (the last token is at most 129 bytes) byte by byte, elsewhere at a
    // spread; for large blocks the end more sparsely too.
    const int32_t near_end_step = block_length > 4096 ? 9 : 1;
    for (int32_t cut = 0; cut < block_length; ++cut) {
        const bool spread = cut % (block_length / 16 + 1) == 0;
        const int32_t from_end = block_length - cut;
        const bool near_end = from_end <= 3 || (from_end <= 140 && from_end % near_end_step == 0);
        if (cut >= 8 && !near_end && !spread) continue;
        const int32_t want = cut < 4 ? KOLVANELZ_ERROR_TRUNCATED_HEADER : KOLVANELZ_ERROR_TRUNCATED_BODY;
        const std::unique_ptr<uint8_t[]> cut_block = exact_copy(block.get(), static_cast<size_t>(cut));
        const Decoded c = decode(cut_block.get(), cut, length);
        if (c.result != want) fail("a cut block decoded", length, c.result, want);
        const int32_t measured = kolvanelz_compressed_size_bounded(cut_block.get(), cut);
        if (measured != want) fail("a cut block measured", length, measured, want);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(roomy)) return 0;
    check_any_block(data, size);
    check_packed_block(data, size);
    return 0;
}
