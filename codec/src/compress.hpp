// Method choice over the trial packs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kolvanelz {

struct GreedyPackMemory;

// compress() with the exhaustive search only: the trials, the method choice
// and the pad byte exactly as compress() leaves them, with no memory of its
// own. compress() falls back to it when its tables cannot be had.
int32_t compress_exhaustive(const uint8_t* input, uint8_t* output, int32_t length);

// compress() with the hash chains allowed `chain_steps` steps per method
// before the binary tree finds every match instead; the same bytes whatever
// the budget. compress() allows 24 steps per input byte and a floor of 4096.
int32_t compress_with_chain_budget(const uint8_t* input, uint8_t* output, int32_t length, int64_t chain_steps);

// The step budget compress() gives the chains for `length` bytes.
int64_t chain_step_budget(int32_t length);

// compress_with_chain_budget in the caller's tables (a compressor's): the
// same bytes, no allocation.
int32_t compress_with_memory(GreedyPackMemory& memory, const uint8_t* input, uint8_t* output, int32_t length,
                             int64_t chain_steps);

}  // namespace kolvanelz
