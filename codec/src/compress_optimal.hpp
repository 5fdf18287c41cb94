// The smallest block the format can hold, with the working memory of a
// caller that packs many blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kolvanelz {

struct OptimalPackMemory;

// kolvanelz_compress_optimal() in the caller's tables (a compressor's): the
// same result and bytes, no allocation.
int32_t compress_optimal_with_memory(OptimalPackMemory& memory, const uint8_t* input, uint8_t* output, int32_t length);

}  // namespace kolvanelz
