/*
 * Packs one input, then measures, decodes and compares the block with the greedy packer's. The
 * checks are non-fatal expectations, so a failed one does not stop those after it, and the block
 * is returned either way.
 */
#include "optimal_block_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "block_format.hpp"
#include "kolvanelz.h"

namespace kolvanelz::test {

Bytes pack_optimal_and_check(const Bytes& input) {
    constexpr uint8_t untouched = 0xEE;
    const auto n = static_cast<int32_t>(input.size());
    // The 16 bytes beyond the bound also hold 0xEE, so a write just past the bound still lands
    // inside the vector and shows in the scan below.
    Bytes output(static_cast<size_t>(kolvanelz_compress_bound(n)) + 16, untouched);
    const int32_t result = kolvanelz_compress_optimal(input.data(), output.data(), n);
    EXPECT_LE(result, kolvanelz_compress_bound(n));
    EXPECT_EQ(result % 2, 0);
    EXPECT_TRUE(std::all_of(output.begin() + result, output.end(), [](uint8_t b) { return b == untouched; }))
        << "wrote past the block and its pad byte";

    EXPECT_EQ(output[format::zero_byte_offset], 0);
    EXPECT_EQ(format::unpacked_size(output.data()), n);
    const int32_t length = compressed_size(output.data());
    // A length of 13 gives a result of 14 with output[13] as the pad; a length of 14 stays 14.
    EXPECT_EQ(result, length + length % 2);
    if (length % 2 != 0) {
        EXPECT_EQ(output[static_cast<size_t>(length)], 0) << "pad byte";
    }

    Bytes unpacked(input.size() + format::max_overshoot_long, 0);
    EXPECT_EQ(decompress(output.data(), unpacked.data()), n) << "the last token must end at the size";
    unpacked.resize(input.size());
    EXPECT_TRUE(unpacked == input) << "does not decode to the input";

    Bytes greedy(static_cast<size_t>(kolvanelz_compress_bound(n)));
    EXPECT_LE(result, compress(input.data(), greedy.data(), n)) << "larger than the greedy packer's block";

    // A negative count cast to size_t would ask for a huge vector, hence the floor of 0.
    output.resize(static_cast<size_t>(std::max(result, 0)));
    return output;
}

}  // namespace kolvanelz::test
