/*
 * Decodes a block once with decompress() and uses that output as the reference for the bounded
 * functions. Successful calls run first, on fresh copies with varying spare room; the calls that
 * must fail follow, each one byte short.
 */
#include "decoder_agreement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "block_format.hpp"
#include "kolvanelz.h"

namespace kolvanelz::test {

void expect_bounded_agrees(const Bytes& block) {
    constexpr uint8_t untouched = 0xA5;
    const int32_t length = compressed_size(block.data());
    // A failed assertion returns from here, so the iterator range that builds exact_block stays
    // inside block.
    ASSERT_LE(length, static_cast<int32_t>(block.size())) << "not a well-formed block";
    // decompress() takes no capacity, so its buffer also has room for writes past the unpacked
    // size; the resize below drops them.
    Bytes expected(static_cast<size_t>(format::unpacked_size(block.data()) + format::max_overshoot_long), untouched);
    const int32_t produced = decompress(block.data(), expected.data());
    ASSERT_GE(produced, 0) << "not a well-formed block";
    expected.resize(static_cast<size_t>(produced));

    // Drops any pad byte, so that length - 1 cuts into the block itself.
    const Bytes exact_block(block.begin(), block.begin() + length);
    for (const int32_t spare : {0, 1, 300}) {
        SCOPED_TRACE("spare room " + std::to_string(spare));
        Bytes padded_block = exact_block;
        padded_block.resize(exact_block.size() + static_cast<size_t>(spare), 0x7F);
        Bytes output(static_cast<size_t>(produced + spare), untouched);
        EXPECT_EQ(kolvanelz_decompress_bounded(padded_block.data(), length + spare, output.data(), produced + spare),
                  produced);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), output.begin()));
        EXPECT_TRUE(std::all_of(output.begin() + produced, output.end(), [](uint8_t b) { return b == untouched; }));
        EXPECT_EQ(kolvanelz_compressed_size_bounded(padded_block.data(), length + spare), length);
    }

    Bytes output(static_cast<size_t>(produced), untouched);
    // An empty input's 4-byte block cut to 3 loses part of its header; a 5-byte block cut to 4
    // loses only body.
    const int32_t short_block =
        length - 1 < format::header_size ? KOLVANELZ_ERROR_TRUNCATED_HEADER : KOLVANELZ_ERROR_TRUNCATED_BODY;
    EXPECT_EQ(kolvanelz_decompress_bounded(exact_block.data(), length - 1, output.data(), produced), short_block);
    EXPECT_EQ(kolvanelz_compressed_size_bounded(exact_block.data(), length - 1), short_block);
    // With no output, produced - 1 would be a capacity of -1, not one byte too few.
    if (produced > 0) {
        EXPECT_EQ(kolvanelz_decompress_bounded(exact_block.data(), length, output.data(), produced - 1),
                  KOLVANELZ_ERROR_OUTPUT_TOO_SMALL);
    }
}

}  // namespace kolvanelz::test
