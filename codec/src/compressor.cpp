// Compressor objects: one allocation that serves many packs.
//
// For now the object only carries the calls through to the per-call packers;
// the working memory it keeps between calls lives here once it has one.
#include <new>

#include "kolvanelz.h"

struct kolvanelz_compressor {
    int unused = 0;
};

extern "C" KOLVANELZ_API kolvanelz_compressor* KOLVANELZ_CALL kolvanelz_alloc_compressor(void) {
    return new (std::nothrow) kolvanelz_compressor{};
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressor_compress(kolvanelz_compressor* compressor,
                                                                              const uint8_t* input, uint8_t* output,
                                                                              int32_t length) {
    (void)compressor;
    return compress(input, output, length);
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressor_compress_optimal(kolvanelz_compressor* compressor,
                                                                                      const uint8_t* input,
                                                                                      uint8_t* output, int32_t length) {
    (void)compressor;
    return kolvanelz_compress_optimal(input, output, length);
}

extern "C" KOLVANELZ_API void KOLVANELZ_CALL kolvanelz_free_compressor(kolvanelz_compressor* compressor) {
    delete compressor;
}
