// kolvanelz_compress_optimal(): the smallest of the cheapest method '1'
// parse, the cheapest method '2' parse and a stored block.
#include <cstring>
#include <new>
#include <vector>

#include "binary_tree_finder.hpp"
#include "block_format.hpp"
#include "kolvanelz.h"
#include "optimal_parse.hpp"

namespace {

using namespace kolvanelz;

void write_header(uint8_t* output, uint8_t method, int32_t length) {
    output[format::zero_byte_offset] = 0;
    output[format::method_offset] = method;
    output[format::size_low_offset] = static_cast<uint8_t>(length & 0xFF);
    output[format::size_high_offset] = static_cast<uint8_t>(length >> 8);
}

int32_t compress_optimal(const uint8_t* input, uint8_t* output, int32_t length) {
    const auto n = static_cast<size_t>(length);
    std::vector<Match> short_matches(n);
    std::vector<Match> long_matches(n);
    // Every distance the format carries, not the greedy packer's windows.
    if (length > 0) {
        find_all_matches(input, length,
                         SearchWindows{format::short_window.max_distance, format::long_window.max_distance},
                         short_matches.data(), long_matches.data());
    }
    std::vector<ParseStep> short_steps(n);
    std::vector<ParseStep> long_steps(n);
    const int32_t short_body = parse_optimal(length, format::method_short, short_matches.data(), short_steps.data());
    const int32_t long_body = parse_optimal(length, format::method_long, long_matches.data(), long_steps.data());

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

    write_header(output, method, length);
    uint8_t* out = output + format::header_size;
    if (method == format::method_short) {
        write_parse(input, length, method, short_matches.data(), short_steps.data(), out);
    } else if (method == format::method_long) {
        write_parse(input, length, method, long_matches.data(), long_steps.data(), out);
    } else if (length > 0) {
        std::memcpy(out, input, n);
    }

    int32_t written = format::header_size + body;
    if (written % 2 != 0) output[written++] = 0;
    return written;
}

}  // namespace

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compress_bound(int32_t length) {
    if (length < 0 || length > format::max_unpacked_size) return 0;
    return format::compress_bound(length);
}

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compress_optimal(const uint8_t* input, uint8_t* output,
                                                                           int32_t length) {
    if (length < 0 || length > format::max_unpacked_size) return 0;
    try {
        return compress_optimal(input, output, length);
    } catch (const std::bad_alloc&) {
        return 0;  // the match finder's workspace or ours could not be had; nothing was written
    }
}
