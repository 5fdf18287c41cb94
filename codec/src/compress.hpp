// Method choice over the trial packs.
#pragma once

#include <cstdint>

namespace kolvanelz {

// compress() with the exhaustive search only: the trials, the method choice
// and the pad byte exactly as compress() leaves them, with no memory of its
// own. compress() falls back to it when its workspace cannot be had.
int32_t compress_exhaustive(const uint8_t* input, uint8_t* output, int32_t length);

}  // namespace kolvanelz
