// The scan's first pass: every offset of the data where a credible block of
// method '1' or '2' starts (see scan_walk.hpp), before overlaps are
// resolved, gathered into runs of candidates that hold the very same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kolvanelz.h"

namespace kolvanelz::scan {

struct CandidateRules {
    int32_t min_size = KOLVANELZ_SCAN_DEFAULT_MIN_SIZE;
    // The packer writes 0 before the method byte and no decoder reads it:
    // requiring it rejects most false candidates of code and graphics.
    bool require_zero_byte = true;
};

// Candidates at offset, offset + stride, ... (`count` of them) whose packed
// bytes are the same, each overlapping the next (stride below the packed
// length). Periodic data makes them: there every period starts a credible
// block, and millions of candidates are a few runs. Most runs are one
// candidate (count 1, stride 0).
struct CandidateRun {
    uint64_t offset = 0;
    uint64_t stride = 0;
    uint64_t count = 1;
    int32_t packed_length = 0;
    int32_t unpacked_length = 0;
    uint8_t method = 0;
    int8_t exact = -1;  // 1, 0, or -1 while unknown
    // An earlier run with the same bytes (its exactness is the same), or
    // this run's own index.
    std::size_t same_bytes_as = 0;

    uint64_t last() const { return offset + stride * (count - 1); }
    uint64_t end() const { return last() + static_cast<uint64_t>(packed_length); }
    kolvanelz_block member(uint64_t at) const {
        return kolvanelz_block{at, packed_length, unpacked_length, method, exact};
    }
};

// Runs in the order of their first offsets; every candidate is in one.
// Throws std::bad_alloc. Memory: 48 bytes a run.
std::vector<CandidateRun> find_candidates(const uint8_t* data, uint64_t length, const CandidateRules& rules);

}  // namespace kolvanelz::scan
