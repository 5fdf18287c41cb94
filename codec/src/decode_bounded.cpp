// kolvanelz_decompress_bounded() and kolvanelz_compressed_size_bounded(): the
// token walk with every read checked against the block's end and every write
// against the output's capacity before it is made.
#include "kolvanelz.h"
#include "token_walk.hpp"

using namespace kolvanelz;

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_decompress_bounded(const uint8_t* block, int32_t block_length,
                                                                             uint8_t* output, int32_t output_capacity) {
    if (block_length < format::header_size) return KOLVANELZ_ERROR_TRUNCATED_HEADER;
    return token::decode_block(block, output, token::BoundedBlock{block + block_length},
                               token::OutputCapacity{output_capacity < 0 ? 0 : output_capacity});
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressed_size_bounded(const uint8_t* block,
                                                                                  int32_t block_length) {
    if (block_length < format::header_size) return KOLVANELZ_ERROR_TRUNCATED_HEADER;
    return token::measure_block(block, token::BoundedBlock{block + block_length});
}
