// kolvanelz_unpacked_size(): the unpacked size a block's header gives, the
// one reading of the header that every caller (the C++ header, the
// bindings, the tools) asks for instead of parsing the bytes itself.
#include "block_format.hpp"
#include "kolvanelz.h"

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_unpacked_size(const uint8_t* block, int64_t block_length) {
    if (block_length < 0) return KOLVANELZ_ERROR_BAD_ARGUMENT;
    if (block_length < kolvanelz::format::header_size) return KOLVANELZ_ERROR_TRUNCATED_HEADER;
    if (block == nullptr) return KOLVANELZ_ERROR_BAD_ARGUMENT;
    return kolvanelz::format::unpacked_size(block);
}
