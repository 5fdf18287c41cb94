// compress through the shared library: the refused lengths and round trips
// through decompress and compressed_size. (Its bytes against the examples and
// the reference: packer_test.cpp, with every other packer.)
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "guarded_output.hpp"
#include "input_families.hpp"
#include "kolvanelz.h"
#include "reference.hpp"

namespace {

using kolvanelz::test::Bytes;

using CompressFn = int32_t (*)(const uint8_t*, uint8_t*, int32_t);

struct Packer {
    const char* name;
    CompressFn compress;
};

// Only the refused lengths loop over both entries; the other tests call the library's compress
// directly.
const Packer packers[] = {
    {"library", &::compress},
    {"reference", &reference::compress},
};

using kolvanelz::test::bound;
using kolvanelz::test::expect_guard_untouched;
using kolvanelz::test::fills;
using Result = kolvanelz::test::GuardedOutput;

// Keeps the return value beside the buffer it describes, so a caller can check both.
Result run(CompressFn fn, const Bytes& input, uint8_t fill) {
    Result r = kolvanelz::test::guarded_output(input.size(), fill);
    r.length = fn(input.data(), r.buffer.data(), static_cast<int32_t>(input.size()));
    return r;
}

// ---- Lengths the header refuses -------------------------------------------

TEST(CompressRefusedLength, ReturnsZeroAndWritesNothing) {
    // Longer than or equal to every length tried below, so a packer that wrongly accepts one still
    // reads inside the input.
    const Bytes input(100000, 0x41);
    for (const Packer& p : packers) {
        // Cut to 16 bits, 65536 would become 0, while 65537 and -65535 would both become 1, so a
        // check made after narrowing would let these through.
        for (int32_t length : {-1, -2, -65535, INT32_MIN, 65536, 65537, 100000}) {
            SCOPED_TRACE(std::string(p.name) + " length " + std::to_string(length));
            Bytes out(4096, 0xC3);
            EXPECT_EQ(p.compress(input.data(), out.data(), length), 0);
            EXPECT_EQ(kolvanelz::test::first_difference(out.data(), Bytes(4096, 0xC3).data(), out.size()), -1);
        }
    }
}

TEST(CompressRefusedLength, LargestLengthIsPacked) {
    const Bytes input(65535, 0x41);
    const Result r = run(&::compress, input, 0xA5);
    EXPECT_GT(r.length, 0);
    // One repeated byte favours method 0x32: its longest match covers 131 bytes in 3, against 18
    // bytes in 2 for method 0x31.
    EXPECT_EQ(r.buffer[1], 0x32);
    EXPECT_EQ(r.buffer[2], 0xFF);
    EXPECT_EQ(r.buffer[3], 0xFF);
}

// ---- Round trips -----------------------------------------------------------

void expect_round_trip(const Bytes& input) {
    const Result r = run(&::compress, input, 0xA5);
    // Must stop here on failure, since the length is the end of the copy below. The return leaves
    // only this helper, so the caller's loop goes on to the next input.
    ASSERT_GT(r.length, 0);
    EXPECT_EQ(r.length % 2, 0);
    const Bytes packed(r.buffer.begin(), r.buffer.begin() + r.length);  // exactly the result, nothing more readable

    const int32_t size = compressed_size(packed.data());
    // compress rounds its result up to an even count, while compressed_size stops at the last
    // token: a measured 13 goes with a returned 14.
    EXPECT_EQ(size + size % 2, r.length) << "compressed_size " << size << ", compress " << r.length;
    EXPECT_EQ(reference::compressed_size(packed.data()), size);

    // The last token is executed whole even when it crosses the unpacked size, and one match can
    // write 131 bytes.
    Bytes out(input.size() + 131, 0x5A);
    // The count includes any bytes past the header's size, so a block whose last token overshoots
    // fails here too.
    ASSERT_EQ(decompress(packed.data(), out.data()), static_cast<int32_t>(input.size()));
    const int64_t diff = kolvanelz::test::first_difference(out.data(), input.data(), input.size());
    EXPECT_EQ(diff, -1) << "first wrong unpacked byte at " << diff;
}

class RoundTrip : public ::testing::TestWithParam<kolvanelz::test::Family> {};

TEST_P(RoundTrip, UnpacksToInput) {
    for (const kolvanelz::test::Input& input : GetParam().inputs) {
        SCOPED_TRACE(input.name);
        expect_round_trip(input.data);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, RoundTrip, ::testing::ValuesIn(kolvanelz::test::generated_families()),
                         kolvanelz::test::ParamName());

TEST(RoundTripLarge, UnpacksToInput) {
    for (const kolvanelz::test::Input& input : kolvanelz::test::large_inputs()) {
        SCOPED_TRACE(input.name);
        expect_round_trip(input.data);
    }
}

}  // namespace
