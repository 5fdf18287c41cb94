// Any bytes as input to the packers: every block unpacks to exactly the
// input and is measured by compressed_size; compress() writes what the
// exhaustive packers write (the library's own and the tests' plain
// reference), what the binary-tree path alone writes and what a compressor
// object reused over every input writes; the optimal packer's block is never
// larger, and a reused compressor's optimal block the same.
//
// Both exhaustive packers are quadratic. The library's, with the fuzzer's
// comparison tracing and the sanitizers, takes up to 0.09 s for 2 KiB and
// 0.3 s for 4 KiB (one byte repeated): it packs every input up to 2 KiB. The
// reference, built plain, takes up to 0.2 s for 8 KiB and 0.4 s for 16 KiB:
// it packs every input up to 8 KiB and one in eight (chosen by a hash of the
// bytes, so that a run repeats) up to 16 KiB.
//
// A first byte of 0xF0 to 0xFF asks for a small alphabet: the other bytes
// become letters of 2 to 5 ('a' + byte % letters), where equally long
// matches at many distances tie and the packers must break the ties alike.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compress.hpp"
#include "kolvanelz.h"
#include "reference.hpp"

namespace {

constexpr int32_t exhaustive_limit = 2048;
constexpr int32_t reference_always = 8192;
constexpr int32_t reference_sampled = 16384;
// The binary-tree finder behind the tree path and the optimal packer costs
// up to some 0.15 s per 64 KiB (tile graphics): its second run stops here.
constexpr int32_t second_tree_limit = 16384;
constexpr uint8_t filler = 0xA5;

[[noreturn]] void fail(const char* what, int32_t length, int32_t got, int32_t want) {
    std::fprintf(stderr, "fuzz_compress_round_trip: %s (input of %d bytes: %d, expected %d)\n", what, length, got,
                 want);
    std::abort();
}

void expect_round_trip(const std::vector<uint8_t>& input, const std::vector<uint8_t>& packed, int32_t packed_length,
                       const char* packer) {
    const auto length = static_cast<int32_t>(input.size());
    if (packed_length < 4 || (packed_length & 1) != 0) fail(packer, length, packed_length, -1);
    const int32_t block_length = compressed_size(packed.data());
    if (block_length != packed_length && block_length != packed_length - 1)
        fail("compressed_size against the packed length", length, block_length, packed_length);
    std::vector<uint8_t> unpacked(static_cast<size_t>(length) + KOLVANELZ_MAX_OVERSHOOT);
    const int32_t unpacked_length = kolvanelz_decompress_bounded(packed.data(), block_length, unpacked.data(),
                                                                 static_cast<int32_t>(unpacked.size()));
    if (unpacked_length != length) fail("the unpacked length", length, unpacked_length, length);
    if (length > 0 && std::memcmp(unpacked.data(), input.data(), input.size()) != 0)
        fail("the unpacked bytes", length, 0, 0);
}

void expect_same_block(int32_t length, const std::vector<uint8_t>& got, int32_t got_length,
                       const std::vector<uint8_t>& want, int32_t want_length, const char* packer) {
    if (got_length != want_length) fail(packer, length, got_length, want_length);
    // Pad byte included: the trials leave the same byte there.
    if (std::memcmp(got.data(), want.data(), static_cast<size_t>(want_length)) != 0) fail(packer, length, 0, 0);
}

// FNV-1a: which of the longer inputs the reference takes.
uint32_t hash_of(const std::vector<uint8_t>& bytes) {
    uint32_t h = 2166136261u;
    for (const uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

std::vector<uint8_t> input_of(const uint8_t* data, size_t size) {
    if (size == 0 || data[0] < 0xF0) return std::vector<uint8_t>(data, data + size);
    const int letters = 2 + (data[0] & 0x03);
    std::vector<uint8_t> input;
    for (size_t i = 1; i < size; ++i) input.push_back(static_cast<uint8_t>('a' + data[i] % letters));
    return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > KOLVANELZ_MAX_UNPACKED_SIZE) return 0;
    const std::vector<uint8_t> input = input_of(data, size);
    const auto length = static_cast<int32_t>(input.size());
    const auto bound = static_cast<size_t>(kolvanelz_compress_bound(length));

    // A known filler, so that the pad byte rules are compared too.
    std::vector<uint8_t> fast(bound, filler);
    const int32_t fast_length = compress(input.data(), fast.data(), length);
    expect_round_trip(input, fast, fast_length, "compress's length");

    if (length <= exhaustive_limit) {
        std::vector<uint8_t> exhaustive(bound, filler);
        const int32_t exhaustive_length = kolvanelz::compress_exhaustive(input.data(), exhaustive.data(), length);
        expect_same_block(length, exhaustive, exhaustive_length, fast, fast_length, "the exhaustive packer");
    }
    if (length <= reference_always || (length <= reference_sampled && hash_of(input) % 8 == 0)) {
        std::vector<uint8_t> plain(bound, filler);
        const int32_t plain_length = reference::compress(input.data(), plain.data(), length);
        expect_same_block(length, plain, plain_length, fast, fast_length, "the reference packer");
    }
    if (length <= second_tree_limit) {
        std::vector<uint8_t> tree(bound, filler);
        const int32_t tree_length = kolvanelz::compress_with_chain_budget(input.data(), tree.data(), length, 0);
        expect_same_block(length, tree, tree_length, fast, fast_length, "the binary tree alone");
    }

    // One compressor for the whole run: nothing of an earlier input may
    // change a later block.
    static kolvanelz_compressor* const compressor = kolvanelz_alloc_compressor();
    if (compressor == nullptr) fail("no compressor", length, 0, 0);
    std::vector<uint8_t> reused(bound, filler);
    const int32_t reused_length = kolvanelz_compressor_compress(compressor, input.data(), reused.data(), length);
    expect_same_block(length, reused, reused_length, fast, fast_length, "a reused compressor");

    std::vector<uint8_t> optimal(bound, filler);
    const int32_t optimal_length = kolvanelz_compress_optimal(input.data(), optimal.data(), length);
    expect_round_trip(input, optimal, optimal_length, "the optimal packer's length");
    if (optimal_length > fast_length) fail("the optimal block is larger", length, optimal_length, fast_length);
    if (length <= second_tree_limit) {
        std::vector<uint8_t> reused_optimal(bound, filler);
        const int32_t reused_optimal_length =
            kolvanelz_compressor_compress_optimal(compressor, input.data(), reused_optimal.data(), length);
        expect_same_block(length, reused_optimal, reused_optimal_length, optimal, optimal_length,
                          "a reused optimal compressor");
    }
    return 0;
}
