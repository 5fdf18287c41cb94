// Compressor objects: the packers' working memory, allocated once and reused
// by every pack.
//
// A compressor holds one PackMemory (pack_memory.hpp): the tables of either
// packer at their worst case, so that no pack allocates (pages the packs
// never touch cost nothing). The blocks are exactly those of compress() and
// kolvanelz_compress_optimal(), which take the same tables for each call.
#include <new>

#include "compress.hpp"
#include "compress_optimal.hpp"
#include "kolvanelz.h"
#include "pack_memory.hpp"

struct kolvanelz_compressor {
    kolvanelz::PackMemory memory;
};

extern "C" KOLVANELZ_API kolvanelz_compressor* KOLVANELZ_CALL kolvanelz_alloc_compressor(void) {
    // Default-initialised: the tables are not cleared (every pack writes what
    // it reads), so only the pages a pack touches are ever mapped.
    return new (std::nothrow) kolvanelz_compressor;
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressor_compress(kolvanelz_compressor* compressor,
                                                                              const uint8_t* input, uint8_t* output,
                                                                              int32_t length) {
    return kolvanelz::compress_with_memory(compressor->memory.greedy, input, output, length,
                                           kolvanelz::chain_step_budget(length));
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressor_compress_optimal(kolvanelz_compressor* compressor,
                                                                                      const uint8_t* input,
                                                                                      uint8_t* output, int32_t length) {
    return kolvanelz::compress_optimal_with_memory(compressor->memory.optimal, input, output, length);
}

extern "C" KOLVANELZ_API void KOLVANELZ_CALL kolvanelz_free_compressor(kolvanelz_compressor* compressor) {
    delete compressor;
}
