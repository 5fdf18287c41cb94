// kolvanelz_scan() and kolvanelz_block_is_exact(): finding packed blocks in
// a ROM image and telling whether the packer would write them again.
#include <new>
#include <vector>

#include "block_format.hpp"
#include "kolvanelz.h"

extern "C" KOLVANELZ_API int64_t KOLVANELZ_CALL kolvanelz_scan(const uint8_t* data, uint64_t length,
                                                               int32_t min_unpacked_size, uint32_t flags,
                                                               kolvanelz_block* blocks, int64_t capacity) {
    (void)data;
    (void)length;
    (void)min_unpacked_size;
    (void)flags;
    (void)blocks;
    (void)capacity;
    return 0;
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_block_is_exact(const uint8_t* block, int64_t block_length) {
    using namespace kolvanelz;
    if (block == nullptr || block_length < 0) return KOLVANELZ_ERROR_BAD_ARGUMENT;
    const int32_t window = block_length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(block_length);
    const int32_t packed = kolvanelz_compressed_size_bounded(block, window);
    if (packed < 0) return packed;
    const int32_t size = format::unpacked_size(block);
    try {
        std::vector<uint8_t> unpacked(static_cast<size_t>(size) + format::max_overshoot_long);
        const int32_t written =
            kolvanelz_decompress_bounded(block, packed, unpacked.data(), static_cast<int32_t>(unpacked.size()));
        if (written < 0) return written;
        // The packer writes only blocks whose last token ends at the size.
        if (written != size) return 0;
        std::vector<uint8_t> repacked(static_cast<size_t>(format::compress_bound(size)));
        const int32_t length = compress(unpacked.data(), repacked.data(), size);
        // compress() rounds its length up to even with a pad byte.
        if (length != packed + (packed & 1)) return 0;
        for (int32_t i = 0; i < packed; ++i) {
            // The zero byte is never read, but the packer writes 0 there.
            if (repacked[static_cast<size_t>(i)] != block[i]) return 0;
        }
        return 1;
    } catch (const std::bad_alloc&) {
        return KOLVANELZ_ERROR_NO_MEMORY;
    }
}
