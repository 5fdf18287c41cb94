// kolvanelz_decompress_bounded() and kolvanelz_compressed_size_bounded(): the
// token walk with every read checked against the block's end and every write
// against the output's capacity before it is made, and the texts of their
// error codes.
#include "kolvanelz.h"
#include "token_walk.hpp"

using namespace kolvanelz;

extern "C" KOLVANELZ_API const char* KOLVANELZ_CALL kolvanelz_error_text(int32_t code) {
    if (code >= 0) return "no error";
    switch (code) {
        case KOLVANELZ_ERROR_TRUNCATED_HEADER:
            return "the block ends inside its header";
        case KOLVANELZ_ERROR_TRUNCATED_BODY:
            return "the block's body runs past its end";
        case KOLVANELZ_ERROR_MATCH_BEFORE_START:
            return "a match reaches before the start of the output";
        case KOLVANELZ_ERROR_OUTPUT_TOO_SMALL:
            return "the output does not fit the output buffer";
        case KOLVANELZ_ERROR_NO_MEMORY:
            return "out of memory";
        case KOLVANELZ_ERROR_BAD_ARGUMENT:
            return "an argument is out of range";
        default:
            return "unknown error";
    }
}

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
