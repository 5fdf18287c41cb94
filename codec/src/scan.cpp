// kolvanelz_scan() and kolvanelz_block_is_exact(): finding packed blocks in
// a ROM image and telling whether the packer would write them again.
//
// The scan walks every offset (scan_candidates.cpp), then resolves the
// overlaps between candidates (scan_overlaps.cpp), checking exactness only
// where candidates overlap unless every block's exactness was asked for, and
// once per distinct content (scan_exactness.cpp). kolvanelz_scan_blocks()
// gives the result in memory of its own and spreads the checks of the
// blocks kept over threads.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "scan_candidates.hpp"
#include "scan_exactness.hpp"
#include "scan_overlaps.hpp"

using namespace kolvanelz;

namespace {

// Fills `exact` of the blocks that still lack it, on up to `threads`
// threads, each with a check of its own. A thread that cannot be started
// leaves its share to the others (the calling thread always works); returns
// how many could not. Throws std::bad_alloc.
int32_t check_the_rest(const uint8_t* data, uint64_t length, std::vector<kolvanelz_block>& blocks, int32_t threads) {
    std::vector<std::size_t> unchecked;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].exact < 0) unchecked.push_back(i);
    }
    if (unchecked.empty()) return 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> out_of_memory{false};
    const auto work = [&] {
        try {
            scan::ExactnessCheck check;
            for (std::size_t i = next++; i < unchecked.size(); i = next++) {
                kolvanelz_block& block = blocks[unchecked[i]];
                const int32_t exact = check.check(data + block.offset, static_cast<int64_t>(length - block.offset));
                block.exact = static_cast<int8_t>(exact == 1 ? 1 : 0);
            }
        } catch (const std::bad_alloc&) {
            out_of_memory = true;
            next = unchecked.size();  // the others stop too
        }
    };
    const std::size_t helpers =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)) - 1, unchecked.size() - 1);
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& thread : pool) thread.join();
    if (out_of_memory) throw std::bad_alloc();
    return static_cast<int32_t>(helpers - pool.size());
}

// The scan: candidates, their overlaps resolved, and with
// KOLVANELZ_SCAN_CHECK_EXACT the exactness of every block kept. Checking
// the kept ones last gives what checking every candidate first would: the
// lazy resolution keeps the same blocks (scan_overlaps.hpp). Throws
// std::bad_alloc.
std::vector<kolvanelz_block> scan_data(const uint8_t* data, uint64_t length, int32_t min_unpacked_size, uint32_t flags,
                                       int32_t threads, int32_t* threads_not_started) {
    scan::CandidateRules rules;
    rules.min_size = min_unpacked_size;
    rules.require_zero_byte = (flags & KOLVANELZ_SCAN_ANY_ZERO_BYTE) == 0;
    const std::vector<scan::CandidateRun> runs = scan::find_candidates(data, length, rules);
    scan::ExactnessMemo memo(data, length, runs);
    std::vector<kolvanelz_block> kept =
        scan::resolve_overlaps(runs, [&memo](std::size_t index) { return memo.exactness(index); });
    const int32_t not_started =
        (flags & KOLVANELZ_SCAN_CHECK_EXACT) != 0 ? check_the_rest(data, length, kept, threads) : 0;
    if (threads_not_started != nullptr) *threads_not_started = not_started;
    return kept;
}

bool bad_scan_arguments(const uint8_t* data, uint64_t length, int32_t min_unpacked_size) {
    return (data == nullptr && length > 0) || min_unpacked_size < 0 || min_unpacked_size > format::max_unpacked_size;
}

}  // namespace

extern "C" KOLVANELZ_API int64_t KOLVANELZ_CALL kolvanelz_scan(const uint8_t* data, uint64_t length,
                                                               int32_t min_unpacked_size, uint32_t flags,
                                                               kolvanelz_block* blocks, int64_t capacity) {
    if (bad_scan_arguments(data, length, min_unpacked_size) || capacity < 0 || (blocks == nullptr && capacity > 0)) {
        return KOLVANELZ_ERROR_BAD_ARGUMENT;
    }
    try {
        const std::vector<kolvanelz_block> kept = scan_data(data, length, min_unpacked_size, flags, 1, nullptr);
        const int64_t count = static_cast<int64_t>(kept.size());
        std::copy_n(kept.begin(), std::min(count, capacity), blocks);
        return count;
    } catch (const std::bad_alloc&) {
        return KOLVANELZ_ERROR_NO_MEMORY;
    }
}

extern "C" KOLVANELZ_API int64_t KOLVANELZ_CALL kolvanelz_scan_blocks(const uint8_t* data, uint64_t length,
                                                                      int32_t min_unpacked_size, uint32_t flags,
                                                                      int32_t threads, kolvanelz_block** blocks,
                                                                      int32_t* threads_not_started) {
    if (blocks != nullptr) *blocks = nullptr;
    if (threads_not_started != nullptr) *threads_not_started = 0;
    if (bad_scan_arguments(data, length, min_unpacked_size) || blocks == nullptr || threads < 1) {
        return KOLVANELZ_ERROR_BAD_ARGUMENT;
    }
    try {
        const std::vector<kolvanelz_block> kept =
            scan_data(data, length, min_unpacked_size, flags, threads, threads_not_started);
        if (kept.empty()) return 0;
        auto* result = static_cast<kolvanelz_block*>(std::malloc(kept.size() * sizeof(kolvanelz_block)));
        if (result == nullptr) return KOLVANELZ_ERROR_NO_MEMORY;
        std::copy(kept.begin(), kept.end(), result);
        *blocks = result;
        return static_cast<int64_t>(kept.size());
    } catch (const std::bad_alloc&) {
        return KOLVANELZ_ERROR_NO_MEMORY;
    }
}

extern "C" KOLVANELZ_API void KOLVANELZ_CALL kolvanelz_free_blocks(kolvanelz_block* blocks) {
    std::free(blocks);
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
