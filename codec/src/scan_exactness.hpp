// The exactness check of the scan's candidates: whether compress() of a
// block's unpacked bytes writes the block again, asked once per distinct
// content.
//
// Exactness depends only on the block's own bytes (its header, its tokens),
// so a run of candidates that the first pass found to hold the bytes of an
// earlier one takes that one's answer, and any other candidate is looked up by a
// hash of its bytes (compared in full on a hit) before it is checked. The
// check itself decodes into, and packs through, buffers and a compressor
// kept for the whole scan, so it allocates nothing after the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kolvanelz.h"
#include "scan_candidates.hpp"

namespace kolvanelz::scan {

// Decodes and packs again; one per thread. Throws std::bad_alloc.
class ExactnessCheck {
  public:
    ExactnessCheck();
    ~ExactnessCheck();
    ExactnessCheck(const ExactnessCheck&) = delete;
    ExactnessCheck& operator=(const ExactnessCheck&) = delete;

    // kolvanelz_block_is_exact() of block[0, block_length).
    int32_t check(const uint8_t* block, int64_t block_length);

  private:
    struct FreeCompressor {
        void operator()(kolvanelz_compressor* c) const;
    };
    std::unique_ptr<kolvanelz_compressor, FreeCompressor> compressor_;
    std::vector<uint8_t> unpacked_;
    std::vector<uint8_t> repacked_;
};

// The answers of one scan, by content.
class ExactnessMemo {
  public:
    // The runs are read as exactness() is called; they must outlive it.
    ExactnessMemo(const uint8_t* data, uint64_t length, const std::vector<CandidateRun>& runs);

    // The exactness of run `index`'s candidates: 1, 0 or -1 (an error).
    int32_t exactness(std::size_t index);

  private:
    struct Answer {
        uint64_t offset;
        int32_t packed_length;
        int32_t exact;
    };

    // The opening test of a candidate, answered by the last one's when the
    // bytes it reads are the same: candidates one period apart on
    // near-periodic data mostly open alike, though no two are the same.
    bool opening_ruled_out(const uint8_t* bytes, int32_t packed);

    const uint8_t* data_;
    uint64_t length_;
    const std::vector<CandidateRun>& runs_;
    const uint8_t* last_opening_ = nullptr;
    int32_t last_opening_read_ = 0;
    bool last_opening_ruled_out_ = false;
    std::vector<int8_t> known_;  // by the index of the first of equal runs; 2: not yet
    std::unordered_map<uint64_t, std::vector<Answer>> by_hash_;
    std::unique_ptr<ExactnessCheck> check_;
};

}  // namespace kolvanelz::scan
