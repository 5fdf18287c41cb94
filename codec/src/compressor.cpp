// Compressor objects: the packers' working memory, allocated once and reused
// by every pack.
//
// A compressor holds one workspace, reserved when the compressor is made for
// the largest input either packer takes, so that no pack allocates (pages the
// packs never touch cost nothing). Each pack takes its tables from it and
// gives them back when it ends; the blocks are exactly those of compress()
// and kolvanelz_compress_optimal(), which make a workspace for each call.
#include <algorithm>
#include <new>

#include "block_format.hpp"
#include "compress.hpp"
#include "compress_optimal.hpp"
#include "kolvanelz.h"
#include "workspace.hpp"

struct kolvanelz_compressor {
    kolvanelz::Workspace workspace;
};

namespace {

// Gives the workspace's pieces back when a pack ends, however it ends.
class PackScope {
  public:
    explicit PackScope(kolvanelz::Workspace& workspace) : workspace_(workspace) {}
    PackScope(const PackScope&) = delete;
    PackScope& operator=(const PackScope&) = delete;
    ~PackScope() { workspace_.release(); }

  private:
    kolvanelz::Workspace& workspace_;
};

}  // namespace

extern "C" KOLVANELZ_API kolvanelz_compressor* KOLVANELZ_CALL kolvanelz_alloc_compressor(void) {
    auto* compressor = new (std::nothrow) kolvanelz_compressor{};
    if (compressor == nullptr) return nullptr;
    try {
        const int32_t largest = kolvanelz::format::max_unpacked_size;
        compressor->workspace.reserve(std::max(kolvanelz::compress_workspace_bytes(largest),
                                               kolvanelz::compress_optimal_workspace_bytes(largest)));
    } catch (const std::bad_alloc&) {
        delete compressor;
        return nullptr;
    }
    return compressor;
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressor_compress(kolvanelz_compressor* compressor,
                                                                              const uint8_t* input, uint8_t* output,
                                                                              int32_t length) {
    const PackScope scope(compressor->workspace);
    return kolvanelz::compress_with_workspace(compressor->workspace, input, output, length,
                                              kolvanelz::chain_step_budget(length));
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressor_compress_optimal(kolvanelz_compressor* compressor,
                                                                                      const uint8_t* input,
                                                                                      uint8_t* output, int32_t length) {
    const PackScope scope(compressor->workspace);
    return kolvanelz::compress_optimal_with_workspace(compressor->workspace, input, output, length);
}

extern "C" KOLVANELZ_API void KOLVANELZ_CALL kolvanelz_free_compressor(kolvanelz_compressor* compressor) {
    delete compressor;
}
