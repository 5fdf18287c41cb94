// The smallest block the format can hold, with the working memory of a
// caller that packs many blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kolvanelz {

class Workspace;

// kolvanelz_compress_optimal() with its tables taken from `workspace`, which
// the caller releases afterwards: the same result and bytes (0, with nothing
// written, when a table cannot be had).
int32_t compress_optimal_with_workspace(Workspace& workspace, const uint8_t* input, uint8_t* output, int32_t length);

// The workspace a call for `length` bytes takes: reserved up front, it serves
// the whole call from one block.
std::size_t compress_optimal_workspace_bytes(int32_t length);

}  // namespace kolvanelz
