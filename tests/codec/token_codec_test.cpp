// The token codec's match layout: the fields of each method at the ends of
// their ranges, written and read back, and the worked single tokens of the
// format. The decoders and packers are compared with the reference
// elsewhere; this catches a field that is written one way and read another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "token_codec.hpp"

namespace {

namespace token = kolvanelz::token;

struct MatchCase {
    const char* name;
    uint8_t method;
    int32_t length;
    int32_t distance;
    std::vector<uint8_t> bytes;  // the token as the format lays it out
};

const MatchCase match_cases[] = {
    {"short_worked", 0x31, 18, 678, {0xFA, 0xA5}},
    {"short_shortest_nearest", 0x31, 3, 1, {0x80, 0x00}},
    {"short_longest_farthest", 0x31, 18, 2048, {0xFF, 0xFF}},
    {"long_worked", 0x32, 7, 259, {0x83, 0x01, 0x02}},
    {"long_shortest_nearest", 0x32, 4, 1, {0x80, 0x00, 0x00}},
    {"long_longest_farthest", 0x32, 131, 65536, {0xFF, 0xFF, 0xFF}},
};

TEST(TokenCodec, MatchFieldsWrittenAndReadBack) {
    for (const MatchCase& c : match_cases) {
        SCOPED_TRACE(c.name);
        uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        const uint8_t* end = token::write_match(out, c.method, c.length, c.distance);
        ASSERT_EQ(end - out, static_cast<std::ptrdiff_t>(c.bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(out, out + c.bytes.size()), c.bytes);
        EXPECT_EQ(out[c.bytes.size()], 0xEE);  // nothing past the token
        ASSERT_TRUE(token::is_match(out[0]));
        EXPECT_EQ(token::match_tail_size(c.method), static_cast<int32_t>(c.bytes.size()) - 1);
        EXPECT_EQ(token::match_length(c.method, out[0]), c.length);
        EXPECT_EQ(token::match_distance(c.method, out[0], out + 1), c.distance);
    }
}

TEST(TokenCodec, LiteralRunAndHeader) {
    // Every byte its own, so that one copied to the wrong place shows; the
    // counts at each end of the copy's ways (up to 3, 4 to 7, 8 to 16, more).
    uint8_t literals[128];
    for (int32_t i = 0; i < 128; ++i) literals[i] = static_cast<uint8_t>(i + 1);
    for (const int32_t count : {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 128}) {
        SCOPED_TRACE(count);
        uint8_t out[130];
        std::fill(std::begin(out), std::end(out), uint8_t{0xEE});
        EXPECT_EQ(token::write_literal_run(out, literals, count), out + 1 + count);
        EXPECT_FALSE(token::is_match(out[0]));
        EXPECT_EQ(token::literal_count(out[0]), count);
        EXPECT_TRUE(std::equal(literals, literals + count, out + 1));
        EXPECT_EQ(out[1 + count], 0xEE);  // nothing past the run
    }
    uint8_t header[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(token::write_header(header, 0x32, 0x1234), 4);
    EXPECT_EQ(std::vector<uint8_t>(header, header + 4), (std::vector<uint8_t>{0x00, 0x32, 0x34, 0x12}));
    EXPECT_TRUE(token::is_packable_length(0));
    EXPECT_TRUE(token::is_packable_length(65535));
    EXPECT_FALSE(token::is_packable_length(65536));
    EXPECT_FALSE(token::is_packable_length(-1));
}

}  // namespace
