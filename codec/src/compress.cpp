// compress(): a trial pack with each method over the same output buffer, the
// smallest kept (the earlier on a tie), packed once more, length made even.
// The fast path measures the trials instead and writes only what they and
// the last pack would have left in the buffer.
#include "compress.hpp"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "binary_tree_finder.hpp"
#include "block_format.hpp"
#include "chain_search.hpp"
#include "kolvanelz.h"
#include "pack_block.hpp"
#include "pack_memory.hpp"
#include "token_codec.hpp"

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

// Writes what choose_and_pack leaves, knowing each trial's size (in trial
// order) beforehand: the chosen block and, where its length is odd, the pad
// byte of the last trial that was longer (none: the caller's byte stays).
// That trial is written first, the chosen block over it.
template <typename Pack>
int32_t pack_chosen(const int32_t (&sizes)[std::size(trial_order)], Pack&& pack) {
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < std::size(trial_order); ++i) {
        if (sizes[i] < sizes[chosen]) chosen = i;
    }
    const int32_t d = sizes[chosen];
    if (d & 1) {
        for (std::size_t i = std::size(trial_order); i-- > 0;) {
            if (sizes[i] <= d) continue;
            if (i != chosen) pack(trial_order[i]);
            break;
        }
    }
    pack(trial_order[chosen]);
    return d + (d & 1);
}

// Past this many chain steps per input byte, the tree (which costs about 10
// to 20 steps a byte whatever the data) is the faster finder.
constexpr int32_t chain_steps_per_byte = 24;
constexpr int32_t chain_steps_floor = 4096;

// What choose_and_pack leaves when the chains wrote both token-stream blocks
// themselves, method '2' at output[0] and method '1' at `short_block`: the
// chosen block at output[0] and, where its length is odd, the pad byte of
// the last trial longer than it (none: the caller's byte stays, which the
// method '2' block, no longer than the chosen one then, never reached).
int32_t place_chosen(const uint8_t* input, uint8_t* output, int32_t length, const uint8_t* short_block,
                     const int32_t (&sizes)[std::size(trial_order)]) {
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < std::size(trial_order); ++i) {
        if (sizes[i] < sizes[chosen]) chosen = i;
    }
    const int32_t d = sizes[chosen];
    const auto block_of = [&](uint8_t method) { return method == format::method_short ? short_block : output; };
    std::optional<uint8_t> pad;
    if (d & 1) {
        for (std::size_t i = std::size(trial_order); i-- > 0;) {
            if (sizes[i] <= d) continue;
            const uint8_t method = trial_order[i];
            // The stored trial leaves a copy of the input there.
            pad = format::is_token_method(method) ? block_of(method)[d] : input[d - format::header_size];
            break;
        }
    }
    const uint8_t method = trial_order[chosen];
    if (method == format::method_short) {
        std::copy(short_block, short_block + d, output);
    } else if (!format::is_token_method(method)) {
        pack_block(input, output, length, method);
    }
    if (pad) output[d] = *pad;
    return d + (d & 1);
}

// The greedy blocks by the chains, method '2' first, straight into the
// output: the sizes of all three trials, or nothing when the chains gave up.
// Method '1' is chosen only where its block is no longer than both others
// (it wins ties); once it is sure to be longer, it can neither be chosen nor
// leave the pad byte, which the longer of the other two then leaves: its
// trial stops there (before its first search where no method '1' block can
// be that short), its size given as the least it can have. Where the other
// two are alike long, the pad byte at that length would be its own: it is
// then written whole.
std::optional<int32_t> write_greedy_blocks(GreedyPackMemory& memory, const uint8_t* input, uint8_t* output,
                                           int32_t length, int64_t chain_steps) {
    GreedyMatchFinder finder(memory.finder.chains, input, length, chain_steps);
    const std::optional<GreedyMatchFinder::Written> long_block = finder.write(format::method_long, output);
    if (!long_block) return std::nullopt;
    const int32_t stored = format::stored_block_size(length);
    const int32_t give_up_above = long_block->length == stored ? INT32_MAX : std::min(long_block->length, stored);
    const std::optional<GreedyMatchFinder::Written> short_block =
        finder.write(format::method_short, memory.short_block, give_up_above);
    if (!short_block) return std::nullopt;
    int32_t sizes[std::size(trial_order)];
    for (std::size_t i = 0; i < std::size(trial_order); ++i) {
        const uint8_t method = trial_order[i];
        sizes[i] = method == format::method_short  ? short_block->length
                   : method == format::method_long ? long_block->length
                                                   : stored;
    }
    return place_chosen(input, output, length, memory.short_block, sizes);
}

}  // namespace

int32_t compress_exhaustive(const uint8_t* input, uint8_t* output, int32_t length) {
    if (!token::is_packable_length(length)) return 0;
    return choose_and_pack([&](uint8_t method) { return pack_block(input, output, length, method); });
}

int32_t compress_with_memory(GreedyPackMemory& memory, const uint8_t* input, uint8_t* output, int32_t length,
                             int64_t chain_steps) {
    if (!token::is_packable_length(length)) return 0;
    // Every search that the two token-stream packs make, each made once:
    // by hash chains at just the positions the packs look at, or, where
    // the chains prove slow, by the tree at every position. The packs
    // read only the entries the finders write.
    if (const std::optional<int32_t> packed = write_greedy_blocks(memory, input, output, length, chain_steps)) {
        return *packed;
    }
    // The chains are of no more use: the tree takes their place.
    Match* const short_matches = memory.short_matches;
    Match* const long_matches = memory.long_matches;
    const auto matches_for = [&](uint8_t method) {
        return method == format::method_short ? short_matches : long_matches;
    };
    find_all_matches(
        memory.finder.tree, input, length,
        SearchWindows{format::greedy_window(format::short_window), format::greedy_window(format::long_window)},
        short_matches, long_matches);
    const GreedyBlockSizes greedy{
        packed_size_from_matches(length, format::method_short, matches_for(format::method_short)),
        packed_size_from_matches(length, format::method_long, matches_for(format::method_long))};
    int32_t sizes[std::size(trial_order)];
    for (std::size_t i = 0; i < std::size(trial_order); ++i) {
        const uint8_t method = trial_order[i];
        sizes[i] = method == format::method_short  ? greedy.short_block
                   : method == format::method_long ? greedy.long_block
                                                   : format::stored_block_size(length);
    }
    return pack_chosen(sizes, [&](uint8_t method) {
        return pack_block_from_matches(input, output, length, method, matches_for(method));
    });
}

int32_t compress_with_chain_budget(const uint8_t* input, uint8_t* output, int32_t length, int64_t chain_steps) {
    if (!token::is_packable_length(length)) return 0;
    // One block for the whole call, not cleared (pack_memory.hpp), given
    // back before it returns.
    const std::unique_ptr<GreedyPackMemory> memory(new (std::nothrow) GreedyPackMemory);
    // Without it the exhaustive search gives the same block.
    if (memory == nullptr) return compress_exhaustive(input, output, length);
    return compress_with_memory(*memory, input, output, length, chain_steps);
}

int64_t chain_step_budget(int32_t length) {
    return int64_t{chain_steps_per_byte} * length + chain_steps_floor;
}

}  // namespace kolvanelz

extern "C" KOLVANELZ_API int32_t KOLVANELZ_CALL kolvanelz_compress(const uint8_t* input, uint8_t* output,
                                                                   int32_t length) {
    return kolvanelz::compress_with_chain_budget(input, output, length, kolvanelz::chain_step_budget(length));
}
