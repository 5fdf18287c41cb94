// Compressor objects: one object packs input after input, large and small in
// any order, with either packer, and every result and every byte of the
// output buffer is what compress() and kolvanelz_compress_optimal() leave.
// A block of one size must not depend on what the object packed before it
// (tables of a larger input left behind, a chain or a tree of the last pack).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input_families.hpp"
#include "kolvanelz.h"

namespace kolvanelz::test {
namespace {

struct CompressorDeleter {
    void operator()(kolvanelz_compressor* c) const { kolvanelz_free_compressor(c); }
};
using Compressor = std::unique_ptr<kolvanelz_compressor, CompressorDeleter>;

// The whole output buffer after a call, filled with `fill` before it, and
// the result.
struct Output {
    int32_t result;
    Bytes buffer;
};
template <typename Pack>
Output pack_into_filled(const Bytes& input, uint8_t fill, Pack&& pack) {
    const auto n = static_cast<int32_t>(input.size());
    Bytes buffer(static_cast<size_t>(kolvanelz_compress_bound(n)) + 16, fill);
    const int32_t result = pack(input.data(), buffer.data(), n);
    return Output{result, buffer};
}

void expect_same_as_one_call(kolvanelz_compressor* compressor, const Input& input) {
    SCOPED_TRACE(input.name + ", " + std::to_string(input.data.size()) + " bytes");
    // The pad byte of compress() may be the caller's: a fill that differs
    // from one input to the next shows it.
    const auto fill = static_cast<uint8_t>(0xA5 ^ input.data.size());
    const Output alone = pack_into_filled(
        input.data, fill, [](const uint8_t* in, uint8_t* out, int32_t n) { return kolvanelz_compress(in, out, n); });
    const Output reused = pack_into_filled(input.data, fill, [&](const uint8_t* in, uint8_t* out, int32_t n) {
        return kolvanelz_compressor_compress(compressor, in, out, n);
    });
    EXPECT_EQ(reused.result, alone.result) << "compress";
    EXPECT_EQ(reused.buffer, alone.buffer) << "compress";

    const Output optimal_alone = pack_into_filled(input.data, fill, [](const uint8_t* in, uint8_t* out, int32_t n) {
        return kolvanelz_compress_optimal(in, out, n);
    });
    const Output optimal_reused = pack_into_filled(input.data, fill, [&](const uint8_t* in, uint8_t* out, int32_t n) {
        return kolvanelz_compressor_compress_optimal(compressor, in, out, n);
    });
    EXPECT_EQ(optimal_reused.result, optimal_alone.result) << "optimal";
    EXPECT_EQ(optimal_reused.buffer, optimal_alone.buffer) << "optimal";
}

// Inputs in an order that puts small ones right after large ones of another
// kind: the largest block, then nothing, one byte, short inputs of each
// family, and the largest again.
std::vector<Input> inputs_in_mixed_order() {
    Rng rng(31);
    std::vector<Input> inputs;
    inputs.push_back({"short_copies_65535", short_copies(rng, 65535, 4)});
    inputs.push_back({"empty", Bytes{}});
    inputs.push_back({"one_byte", Bytes{0x42}});
    inputs.push_back({"runs_65535", runs_around_caps(rng, 65535, 2)});
    inputs.push_back({"three_letters_7", random_letters(rng, 7, 3)});
    inputs.push_back({"tiles_40000", tiles(rng, 40000)});
    inputs.push_back({"self_copies_300", self_copies(rng, 300, 2)});
    inputs.push_back({"all_bytes_65535", random_letters(rng, 65535, 256)});
    inputs.push_back({"one_letter_5000", random_letters(rng, 5000, 1)});
    inputs.push_back({"repeated_half_1000", repeated_half(rng, 1000, 256)});
    for (const InputFamily& family : input_families) {
        for (const int32_t size : {3, 130, 2049, 20000}) {
            inputs.push_back(
                {std::string(family.name) + "_" + std::to_string(size), family.make(rng, size, family.alphabet)});
        }
    }
    inputs.push_back({"two_letters_65535", random_letters(rng, 65535, 2)});
    inputs.push_back({"two_letters_50", random_letters(rng, 50, 2)});
    return inputs;
}

TEST(Compressor, EveryBlockAsOneCallWritesIt) {
    const Compressor compressor(kolvanelz_alloc_compressor());
    ASSERT_NE(compressor, nullptr);
    for (const Input& input : inputs_in_mixed_order()) {
        expect_same_as_one_call(compressor.get(), input);
        if (HasFailure()) return;
    }
}

TEST(Compressor, RefusesWhatTheFunctionsRefuse) {
    const Compressor compressor(kolvanelz_alloc_compressor());
    ASSERT_NE(compressor, nullptr);
    Bytes input(65536, 0x41);
    for (const int32_t length : {-1, 65536}) {
        Bytes output(70000, 0xEE);
        EXPECT_EQ(kolvanelz_compressor_compress(compressor.get(), input.data(), output.data(), length), 0);
        EXPECT_EQ(kolvanelz_compressor_compress_optimal(compressor.get(), input.data(), output.data(), length), 0);
        EXPECT_EQ(output, Bytes(70000, 0xEE)) << "wrote for length " << length;
    }
    // The object still packs after a refusal.
    expect_same_as_one_call(compressor.get(), Input{"after_refusal", Bytes(1000, 0x41)});
}

TEST(Compressor, FreeingNullDoesNothing) {
    kolvanelz_free_compressor(nullptr);
}

}  // namespace
}  // namespace kolvanelz::test
