// Method choice over the trial packs.
#pragma once

#include <cstdint>

namespace kolvanelz {

// compress() with the exhaustive search only: the trials, the method choice
// and the pad byte exactly as compress() leaves them, with no memory of its
// own. compress() falls back to it when its workspace cannot be had.
int32_t compress_exhaustive(const uint8_t* input, uint8_t* output, int32_t length);

// compress() with the hash chains allowed `chain_steps` steps per method
// before the binary tree finds every match instead; the same bytes whatever
// the budget. compress() allows 24 steps per input byte and a floor of 4096.
int32_t compress_with_chain_budget(const uint8_t* input, uint8_t* output, int32_t length, int64_t chain_steps);

}  // namespace kolvanelz
