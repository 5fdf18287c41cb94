// kolvanelz_decompress_bounded() and kolvanelz_compressed_size_bounded(): the
// decoder's walk with every read and write checked before it is made, and the
// texts of their error codes.
#include <cstring>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "match_copy.hpp"

namespace {

using namespace kolvanelz;

struct Token {
    bool is_match = false;
    int32_t length = 0;          // bytes the token produces
    int32_t distance = 0;        // matches: distance field + 1
    int32_t literal_offset = 0;  // literal runs: where the bytes start in the block
};

// Decodes the token at *position and moves *position past it. False, with
// nothing read beyond block_length, when the control byte, the literal bytes
// or the distance bytes do not lie inside block[0, block_length).
bool read_token(const uint8_t* block, int32_t block_length, uint8_t method, int32_t* position, Token* token) {
    int32_t at = *position;
    if (at >= block_length) return false;
    const uint8_t control = block[at++];
    const format::MethodLimits& limits = format::limits_for(method);
    if ((control & format::match_flag) == 0) {
        const int32_t count = (control & 0x7F) + 1;
        if (count > block_length - at) return false;
        *token = Token{false, count, 0, at};
        *position = at + count;
        return true;
    }
    const int32_t distance_bytes = limits.token_size - 1;
    if (distance_bytes > block_length - at) return false;
    int32_t length;
    int32_t distance_field;
    if (method == format::method_short) {
        length = ((control >> 3) & 0x0F) + limits.min_match;
        distance_field = ((control & 0x07) << 8) | block[at];
    } else {
        length = (control & 0x7F) + limits.min_match;
        distance_field = (block[at] << 8) | block[at + 1];
    }
    *token = Token{true, length, distance_field + 1, 0};
    *position = at + distance_bytes;
    return true;
}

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
        default:
            return "unknown error";
    }
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_decompress_bounded(const uint8_t* block, int32_t block_length,
                                                                             uint8_t* output, int32_t output_capacity) {
    if (block_length < format::header_size) return KOLVANELZ_ERROR_TRUNCATED_HEADER;
    const int32_t capacity = output_capacity < 0 ? 0 : output_capacity;
    const uint8_t method = block[format::method_offset];
    const int32_t size = format::unpacked_size(block);

    if (!format::is_token_method(method)) {
        if (size > block_length - format::header_size) return KOLVANELZ_ERROR_TRUNCATED_BODY;
        if (size > capacity) return KOLVANELZ_ERROR_OUTPUT_TOO_SMALL;
        if (size > 0) std::memcpy(output, block + format::header_size, static_cast<size_t>(size));
        return size;
    }

    int32_t position = format::header_size;
    int32_t produced = 0;
    Token token;
    while (produced < size) {
        if (!read_token(block, block_length, method, &position, &token)) return KOLVANELZ_ERROR_TRUNCATED_BODY;
        if (token.is_match && token.distance > produced) return KOLVANELZ_ERROR_MATCH_BEFORE_START;
        if (token.length > capacity - produced) return KOLVANELZ_ERROR_OUTPUT_TOO_SMALL;
        if (token.is_match) {
            copy_match(output + produced, token.distance, token.length);
        } else {
            std::memcpy(output + produced, block + token.literal_offset, static_cast<size_t>(token.length));
        }
        produced += token.length;
    }
    return produced;
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compressed_size_bounded(const uint8_t* block,
                                                                                  int32_t block_length) {
    if (block_length < format::header_size) return KOLVANELZ_ERROR_TRUNCATED_HEADER;
    const uint8_t method = block[format::method_offset];
    const int32_t size = format::unpacked_size(block);

    if (!format::is_token_method(method)) {
        if (size > block_length - format::header_size) return KOLVANELZ_ERROR_TRUNCATED_BODY;
        return size + format::header_size;
    }

    int32_t position = format::header_size;
    int32_t produced = 0;
    Token token;
    while (produced < size) {
        if (!read_token(block, block_length, method, &position, &token)) return KOLVANELZ_ERROR_TRUNCATED_BODY;
        produced += token.length;
    }
    return position;
}
