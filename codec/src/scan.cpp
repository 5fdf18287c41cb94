// kolvanelz_scan() and kolvanelz_block_is_exact(): finding packed blocks in
// a ROM image and telling whether the packer would write them again.
//
// The scan walks every offset (scan_candidates.cpp), then resolves the
// overlaps between candidates (scan_overlaps.cpp), checking exactness only
// where candidates overlap unless every block's exactness was asked for, and
// once per distinct content (scan_exactness.cpp).
#include <algorithm>
#include <new>
#include <vector>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "scan_candidates.hpp"
#include "scan_exactness.hpp"
#include "scan_overlaps.hpp"

using namespace kolvanelz;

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
        std::vector<scan::CandidateRun> runs = scan::find_candidates(data, length, rules);
        scan::ExactnessMemo memo(data, length, runs);
        if ((flags & KOLVANELZ_SCAN_CHECK_EXACT) != 0) {
            for (std::size_t i = 0; i < runs.size(); ++i) {
                runs[i].exact = static_cast<int8_t>(memo.exactness(i) == 1 ? 1 : 0);
            }
        }
        const std::vector<kolvanelz_block> kept =
            scan::resolve_overlaps(runs, [&memo](std::size_t index) { return memo.exactness(index); });
        const int64_t count = static_cast<int64_t>(kept.size());
        std::copy_n(kept.begin(), std::min(count, capacity), blocks);
        return count;
    } catch (const std::bad_alloc&) {
        return KOLVANELZ_ERROR_NO_MEMORY;
    }
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_block_is_exact(const uint8_t* block, int64_t block_length) {
    if (block == nullptr || block_length < 0) return KOLVANELZ_ERROR_BAD_ARGUMENT;
    try {
        scan::ExactnessCheck check;
        return check.check(block, block_length);
    } catch (const std::bad_alloc&) {
        return KOLVANELZ_ERROR_NO_MEMORY;
    }
}
