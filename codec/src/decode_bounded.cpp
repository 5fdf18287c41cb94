// kolvanelz_decompress_bounded() and kolvanelz_compressed_size_bounded(): the
// decoder's walk with every read and write checked before it is made, and the
// texts of their error codes.
#include "kolvanelz.h"
#include "token_codec.hpp"

namespace {

using namespace kolvanelz;

// The checks of a decoder that trusts nothing: reads stay inside
// block[0, block_length), writes inside output[0, capacity).
struct BoundedBlock {
    static constexpr int32_t truncated_body = KOLVANELZ_ERROR_TRUNCATED_BODY;
    static constexpr int32_t match_before_start = KOLVANELZ_ERROR_MATCH_BEFORE_START;
    static constexpr int32_t output_too_small = KOLVANELZ_ERROR_OUTPUT_TOO_SMALL;
    const uint8_t* block_end;
    int32_t capacity;
    bool block_holds(const uint8_t* from, int32_t bytes) const { return bytes <= block_end - from; }
    bool output_holds(int32_t at, int32_t bytes) const { return bytes <= capacity - at; }
};

}  // namespace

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
    return token::decode_block(block, output,
                               BoundedBlock{block + block_length, output_capacity < 0 ? 0 : output_capacity});
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressed_size_bounded(const uint8_t* block,
                                                                                  int32_t block_length) {
    if (block_length < format::header_size) return KOLVANELZ_ERROR_TRUNCATED_HEADER;
    return token::measure_block(block, BoundedBlock{block + block_length, 0});
}
