// compress(): a trial pack with each method over the same output buffer, the
// smallest kept (the earlier on a tie), packed once more, length made even.
#include "compress.hpp"

#include <cstddef>
#include <iterator>
#include <new>
#include <vector>

#include "block_format.hpp"
#include "kolvanelz.h"
#include "match_chains.hpp"
#include "pack_block.hpp"

namespace kolvanelz {

namespace {

constexpr uint8_t trial_order[] = {format::method_short, format::method_long, format::method_stored};

// Runs the trials and the final pack with `pack(method)`, which writes one
// block from output[0]. Every pack writes over what the one before left, so
// the pad byte is a leftover of the last trial that was longer than the
// chosen block, or the caller's own byte.
template <typename Pack>
int32_t choose_and_pack(Pack&& pack) {
    uint8_t chosen = trial_order[0];
    int32_t best = pack(chosen);
    for (std::size_t i = 1; i < std::size(trial_order); ++i) {
        const int32_t trial = pack(trial_order[i]);
        if (trial < best) {
            best = trial;
            chosen = trial_order[i];
        }
    }
    const int32_t d = pack(chosen);
    return d + (d & 1);
}

// Past this many chain steps per input byte, the tree (which costs about 10
// to 20 steps a byte whatever the data) is the faster finder.
constexpr int32_t chain_steps_per_byte = 24;

bool is_packable_length(int32_t length) {
    return length >= 0 && length <= format::max_unpacked_size;
}

}  // namespace

int32_t compress_exhaustive(const uint8_t* input, uint8_t* output, int32_t length) {
    if (!is_packable_length(length)) return 0;
    return choose_and_pack([&](uint8_t method) { return pack_block(input, output, length, method); });
}

}  // namespace kolvanelz

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL compress(const uint8_t* input, uint8_t* output, int32_t length) {
    using namespace kolvanelz;
    if (!is_packable_length(length)) return 0;
    try {
        // Every search that the two token-stream packs make, each made once:
        // by hash chains at just the positions the packs look at, or, where
        // the chains prove slow, by the tree at every position.
        std::vector<Match> short_matches(static_cast<std::size_t>(length));
        std::vector<Match> long_matches(static_cast<std::size_t>(length));
        if (!find_greedy_matches(input, length, short_matches.data(), long_matches.data(), chain_steps_per_byte)) {
            find_all_matches(
                input, length,
                SearchWindows{format::greedy_window(format::short_window), format::greedy_window(format::long_window)},
                short_matches.data(), long_matches.data());
        }
        return choose_and_pack([&](uint8_t method) {
            const Match* matches = method == format::method_short ? short_matches.data() : long_matches.data();
            return pack_block_from_matches(input, output, length, method, matches);
        });
    } catch (const std::bad_alloc&) {
        // Without a workspace the exhaustive search gives the same block.
        return compress_exhaustive(input, output, length);
    }
}
