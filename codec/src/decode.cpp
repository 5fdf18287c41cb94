// kolvanelz_decompress() and kolvanelz_compressed_size() (the original
// decompress() and compressed_size(), see short_names.cpp): the token walk
// over a block that they trust to be whole, into an output they trust to be
// large enough.
#include "kolvanelz.h"
#include "token_walk.hpp"

using namespace kolvanelz;

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_decompress(const uint8_t* block, uint8_t* output) {
    return token::decode_block(block, output, token::TrustedBlock{}, token::AnyOutput{});
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressed_size(const uint8_t* block) {
    return token::measure_block(block, token::TrustedBlock{});
}
