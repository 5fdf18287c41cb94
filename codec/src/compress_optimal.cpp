// kolvanelz_compress_optimal(): the smallest of the cheapest method '1'
// parse, the cheapest method '2' parse and a stored block.
#include "compress_optimal.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "binary_tree_finder.hpp"
#include "block_format.hpp"
#include "kolvanelz.h"
#include "optimal_parse.hpp"
#include "pack_memory.hpp"
#include "token_codec.hpp"

namespace {

using namespace kolvanelz;

int32_t compress_optimal(OptimalPackMemory& memory, const uint8_t* input, uint8_t* output, int32_t length) {
    const auto n = static_cast<size_t>(length);
    Match* const short_matches = memory.short_matches;
    Match* const long_matches = memory.long_matches;
    // Every distance the format carries, not the greedy packer's windows.
    if (length > 0) {
        find_all_matches(memory.stage.tree, input, length,
                         SearchWindows{format::short_window.max_distance, format::long_window.max_distance},
                         short_matches, long_matches);
    }
    // The parse takes the tree's place.
    ParseStep* const short_steps = memory.stage.parse.short_steps;
    ParseStep* const long_steps = memory.stage.parse.long_steps;
    int32_t* const cost = memory.stage.parse.cost;
    const int32_t short_body = parse_optimal(length, format::method_short, short_matches, short_steps, cost);
    const int32_t long_body = parse_optimal(length, format::method_long, long_matches, long_steps, cost);

    // The earlier of equal sizes wins: '1', then '2', then stored.
    int32_t body = short_body;
    uint8_t method = format::method_short;
    if (long_body < body) {
        body = long_body;
        method = format::method_long;
    }
    if (length < body) {
        body = length;
        method = format::method_stored;
    }

    token::write_header(output, method, length);
    uint8_t* out = output + format::header_size;
    if (method == format::method_short) {
        write_parse(input, length, method, short_matches, short_steps, out);
    } else if (method == format::method_long) {
        write_parse(input, length, method, long_matches, long_steps, out);
    } else if (length > 0) {
        std::memcpy(out, input, n);
    }

    int32_t written = format::header_size + body;
    if (written % 2 != 0) output[written++] = 0;
    return written;
}

}  // namespace

namespace kolvanelz {

int32_t compress_optimal_with_memory(OptimalPackMemory& memory, const uint8_t* input, uint8_t* output, int32_t length) {
    if (!token::is_packable_length(length)) return 0;
    return compress_optimal(memory, input, output, length);
}

}  // namespace kolvanelz

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compress_optimal(const uint8_t* input, uint8_t* output,
                                                                           int32_t length) {
    if (!token::is_packable_length(length)) return 0;
    // One block for the whole call, not cleared (pack_memory.hpp), given
    // back before it returns; without it, 0 and nothing written.
    const std::unique_ptr<OptimalPackMemory> memory(new (std::nothrow) OptimalPackMemory);
    if (memory == nullptr) return 0;
    return compress_optimal_with_memory(*memory, input, output, length);
}
