// kolvanelz_compress_bound(): the output buffer that both packers need, from
// the format's worst case (block_format.hpp), for the lengths they accept.
#include "block_format.hpp"
#include "kolvanelz.h"
#include "token_codec.hpp"

using namespace kolvanelz;

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compress_bound(int32_t length) {
    if (!token::is_packable_length(length)) return 0;
    return format::compress_bound(length);
}
