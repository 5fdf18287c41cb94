// Packing data of two letters into bits, and compares by the bits: every
// length across the packer's 16-byte steps and its tail, each place of a
// third letter, and compares that run past one word of bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "letter_bits.hpp"
#include "rng.hpp"

namespace {

// The extra byte covers a partly filled last byte. The 0xA5 filling makes bytes that the packer
// leaves unwritten show up as set bits in the tail check.
std::vector<uint8_t> packed_room(size_t length) {
    return std::vector<uint8_t>(length / 8 + 1 + kolvanelz::letter_bits_slack, 0xA5);
}

int distinct(const std::vector<uint8_t>& bytes) {
    bool seen[256] = {};
    int count = 0;
    for (const uint8_t b : bytes) {
        count += seen[b] ? 0 : 1;
        seen[b] = true;
    }
    return count;
}

TEST(LetterBits, PacksEveryLengthAndFindsAThirdLetter) {
    kolvanelz::test::Rng rng(0x1E77E5u);
    for (int32_t length = 0; length <= 80; ++length) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> input(static_cast<size_t>(length));
        for (uint8_t& b : input) b = rng.below(2) ? 0x7F : 0x80;
        // Length 0, length 1 and a longer draw of one letter throughout do not have two letters,
        // and the packer must then return false.
        const bool two = distinct(input) == 2;
        std::vector<uint8_t> bits = packed_room(input.size());
        ASSERT_EQ(kolvanelz::pack_letter_bits(input.data(), length, bits.data()), two);
        if (!two) continue;
        for (int32_t i = 0; i < length; ++i) {
            // Letter i is bit i % 8, counted from the lowest, of byte i / 8: letter 10 is bit 2 of
            // byte 1. A set bit means "not the first letter", so bit 0 is always 0.
            ASSERT_EQ((bits[static_cast<size_t>(i / 8)] >> (i % 8)) & 1,
                      input[static_cast<size_t>(i)] != input[0] ? 1 : 0)
                << "bit " << i;
        }
        // What a compare may read past the last byte is zero.
        for (size_t i = static_cast<size_t>(length); i < 8 * bits.size(); ++i) {
            ASSERT_EQ((bits[i / 8] >> (i % 8)) & 1, 0) << "bit " << i;
        }
        for (int32_t third = 0; third < length; ++third) {
            std::vector<uint8_t> with_third = input;
            with_third[static_cast<size_t>(third)] = 0x00;
            // The third letter may replace the only one of its kind: 7F 80 becomes 00 80, still
            // two letters, and packing must succeed. So the expected result is counted anew.
            EXPECT_EQ(kolvanelz::pack_letter_bits(with_third.data(), length, bits.data()), distinct(with_third) == 2)
                << "third at " << third;
        }
    }
}

TEST(LetterBits, CommonLettersAsBytesCompare) {
    kolvanelz::test::Rng rng(0xC0FFEEu);
    // Long repeats so that compares run past 56 bytes.
    std::vector<uint8_t> block(300);
    for (uint8_t& b : block) b = rng.below(2) ? 'x' : 'y';
    std::vector<uint8_t> input;
    for (int copy = 0; copy < 6; ++copy) {
        input.insert(input.end(), block.begin(), block.end());
        // The XOR turns an x into a y and back, so the input keeps two letters and each copy
        // differs from the block in exactly one place.
        input[input.size() - 1 - rng.below(300)] ^= 'x' ^ 'y';
    }
    const auto length = static_cast<int32_t>(input.size());
    std::vector<uint8_t> bits = packed_room(input.size());
    ASSERT_TRUE(kolvanelz::pack_letter_bits(input.data(), length, bits.data()));
    for (int trial = 0; trial < 4000; ++trial) {
        const auto b = static_cast<int32_t>(1 + rng.below(static_cast<uint32_t>(length - 1)));
        // Odd trials put a one to five whole blocks before b, where the copies agree for long
        // stretches. With b = 700 and three blocks a is -200, and the trial is skipped.
        const auto a = static_cast<int32_t>(trial % 2 ? b - 300 * (1 + static_cast<int32_t>(rng.below(5)))
                                                      : static_cast<int32_t>(rng.below(static_cast<uint32_t>(b))));
        if (a < 0) continue;
        // Cut so that b + limit stays inside the input, which also bounds the compare from a,
        // since a is below b. A limit of 0 must give 0.
        const int32_t limit = std::min<int32_t>(static_cast<int32_t>(rng.below(200)), length - b);
        int32_t want = 0;
        while (want < limit && input[static_cast<size_t>(a + want)] == input[static_cast<size_t>(b + want)]) ++want;
        ASSERT_EQ(kolvanelz::common_letters(bits.data(), a, b, limit), want) << a << " " << b << " " << limit;
    }
}

}  // namespace
