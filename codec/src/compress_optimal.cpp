// kolvanelz_compress_optimal(): the smallest of the cheapest method '1'
// parse, the cheapest method '2' parse and a stored block.
#include "compress_optimal.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "binary_tree_finder.hpp"
#include "block_format.hpp"
#include "kolvanelz.h"
#include "optimal_parse.hpp"
#include "token_codec.hpp"
#include "workspace.hpp"

namespace {

using namespace kolvanelz;

int32_t compress_optimal(Workspace& workspace, const uint8_t* input, uint8_t* output, int32_t length) {
    const auto n = static_cast<size_t>(length);
    Match* const short_matches = workspace.take<Match>(n);
    Match* const long_matches = workspace.take<Match>(n);
    // Every distance the format carries, not the greedy packer's windows.
    const std::size_t before_tree = workspace.mark();
    if (length > 0) {
        find_all_matches(workspace, input, length,
                         SearchWindows{format::short_window.max_distance, format::long_window.max_distance},
                         short_matches, long_matches);
    }
    workspace.rewind(before_tree);  // the parse takes the tree's place
    ParseStep* const short_steps = workspace.take<ParseStep>(n);
    ParseStep* const long_steps = workspace.take<ParseStep>(n);
    int32_t* const cost = workspace.take<int32_t>(n + 1);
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

std::size_t compress_optimal_workspace_bytes(int32_t length) {
    // Two tables of matches, then the tree's tables, or in their place two
    // tables of parse steps and the cost table.
    const auto n = static_cast<std::size_t>(std::max(length, 0));
    return 2 * sizeof(Match) * n +
           std::max(all_matches_workspace_bytes(length), 2 * sizeof(ParseStep) * n + sizeof(int32_t) * (n + 1));
}

int32_t compress_optimal_with_workspace(Workspace& workspace, const uint8_t* input, uint8_t* output, int32_t length) {
    if (!token::is_packable_length(length)) return 0;
    try {
        return compress_optimal(workspace, input, output, length);
    } catch (const std::bad_alloc&) {
        return 0;  // the match finder's workspace or ours could not be had; nothing was written
    }
}

}  // namespace kolvanelz

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compress_optimal(const uint8_t* input, uint8_t* output,
                                                                           int32_t length) {
    if (!token::is_packable_length(length)) return 0;
    // One block for the whole call, given back before it returns.
    Workspace workspace;
    try {
        workspace.reserve(compress_optimal_workspace_bytes(length));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return compress_optimal_with_workspace(workspace, input, output, length);
}
