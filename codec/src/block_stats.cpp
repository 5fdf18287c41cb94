// kolvanelz_block_stats(): a block's header facts and token counts, from the
// token walk with the bounded decoder's checks and no output.
#include <algorithm>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "scan_walk.hpp"

namespace {

using namespace kolvanelz;

// Adds up the tokens the walk shows it, straight into the caller's struct, which the entry point
// has cleared first. Only blocks of method '1' or '2' get that far; any other method byte is
// answered from the header alone.
struct TokenCounter {
    static constexpr bool reads_distance = true;
    kolvanelz_token_stats* stats;
    int32_t literal(const uint8_t*, int32_t, int32_t count) {
        ++stats->literal_runs;
        stats->literal_bytes += count;
        return 0;
    }
    int32_t match(int32_t, int32_t length, int32_t distance) {
        ++stats->matches;
        stats->longest_match = std::max(stats->longest_match, length);
        stats->farthest_distance = std::max(stats->farthest_distance, distance);
        return 0;
    }
};

}  // namespace

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_block_stats(const uint8_t* block, int64_t block_length,
                                                                      kolvanelz_token_stats* stats) {
    if (block == nullptr || stats == nullptr || block_length < 0) return KOLVANELZ_ERROR_BAD_ARGUMENT;
    // Up to here an error leaves `*stats` as the caller had it.
    if (block_length < format::header_size) return KOLVANELZ_ERROR_TRUNCATED_HEADER;
    *stats = kolvanelz_token_stats{};
    // The minimum is taken in 64 bits, so a huge `block_length` cannot wrap when narrowed.
    const int32_t window = static_cast<int32_t>(std::min<int64_t>(block_length, scan::max_token_block_length));
    const uint8_t method = block[format::method_offset];
    const int32_t size = format::unpacked_size(block);
    stats->method = method;
    stats->zero_byte = block[format::zero_byte_offset];
    stats->unpacked_length = size;
    if (!format::is_token_method(method)) {
        // A size of 10 needs 14 bytes: with 13, 10 > 9 fails. Bytes past the stored data are
        // accepted.
        if (size > window - format::header_size) return KOLVANELZ_ERROR_TRUNCATED_BODY;
        stats->stored = 1;
        stats->packed_length = format::stored_block_size(size);
        stats->produced_length = size;
        return 0;
    }
    TokenCounter counter{stats};
    const token::WalkEnd end = token::walk_block_tokens(block, token::BoundedBlock{block + window}, counter);
    // The header facts and any counts so far stay in `*stats`, with both lengths below still 0.
    if (end.error != 0) return end.error;
    stats->packed_length = static_cast<int32_t>(end.next - block);
    stats->produced_length = end.produced;
    return 0;
}
