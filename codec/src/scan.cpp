// kolvanelz_scan() and kolvanelz_block_is_exact(): finding packed blocks in
// a ROM image and telling whether the packer would write them again.
//
// The scan walks every offset (scan_candidates.cpp), then resolves the
// overlaps between candidates (scan_overlaps.cpp), checking exactness only
// where candidates overlap unless every block's exactness was asked for.
#include <algorithm>
#include <new>
#include <vector>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "scan_candidates.hpp"
#include "scan_overlaps.hpp"
#include "scan_walk.hpp"

namespace {

using namespace kolvanelz;

int32_t exactness_in_data(const uint8_t* data, uint64_t length, const kolvanelz_block& block) {
    return kolvanelz_block_is_exact(data + block.offset, static_cast<int64_t>(length - block.offset));
}

}  // namespace

extern "C" KOLVANELZ_API int64_t KOLVANELZ_CALL kolvanelz_scan(const uint8_t* data, uint64_t length,
                                                               int32_t min_unpacked_size, uint32_t flags,
                                                               kolvanelz_block* blocks, int64_t capacity) {
    if ((data == nullptr && length > 0) || capacity < 0 || (blocks == nullptr && capacity > 0) ||
        min_unpacked_size < 0 || min_unpacked_size > format::max_unpacked_size) {
        return KOLVANELZ_ERROR_BAD_ARGUMENT;
    }
    try {
        scan::CandidateRules rules;
        rules.min_size = min_unpacked_size;
        rules.require_zero_byte = (flags & KOLVANELZ_SCAN_ANY_ZERO_BYTE) == 0;
        std::vector<kolvanelz_block> candidates = scan::find_candidates(data, length, rules);
        const bool check_all = (flags & KOLVANELZ_SCAN_CHECK_EXACT) != 0;
        if (check_all) {
            for (kolvanelz_block& block : candidates) {
                block.exact = static_cast<int8_t>(exactness_in_data(data, length, block) == 1 ? 1 : 0);
            }
        }
        const std::vector<kolvanelz_block> kept = scan::resolve_overlaps(
            std::move(candidates),
            [data, length](const kolvanelz_block& block) { return exactness_in_data(data, length, block); });
        const int64_t count = static_cast<int64_t>(kept.size());
        std::copy_n(kept.begin(), std::min(count, capacity), blocks);
        return count;
    } catch (const std::bad_alloc&) {
        return KOLVANELZ_ERROR_NO_MEMORY;
    }
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_block_is_exact(const uint8_t* block, int64_t block_length) {
    if (block == nullptr || block_length < 0) return KOLVANELZ_ERROR_BAD_ARGUMENT;
    const int32_t window = static_cast<int32_t>(std::min<int64_t>(block_length, scan::max_token_block_length));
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
        const int32_t length = kolvanelz_compress(unpacked.data(), repacked.data(), size);
        // compress() rounds its length up to even with a pad byte.
        if (length != packed + (packed & 1)) return 0;
        // The zero byte is never read, but the packer writes 0 there: a block
        // with another byte there is not the packer's.
        return std::equal(repacked.begin(), repacked.begin() + packed, block) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return KOLVANELZ_ERROR_NO_MEMORY;
    }
}
