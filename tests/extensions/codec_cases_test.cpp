// The codec tests' own packing examples and generated inputs, run through the
// extensions: the bounded functions agree with the trusting ones on every
// block, and the optimal block is valid and no larger than compress()'s.
#include <gtest/gtest.h>

#include "compress_cases.hpp"
#include "decoder_agreement.hpp"
#include "input_families.hpp"
#include "kolvanelz.h"
#include "optimal_block_check.hpp"

namespace kolvanelz::test {
namespace {

TEST(CodecCases, PackingExamplesAgreeBounded) {
    for (const kolvanelz::test::CompressCase& c : kolvanelz::test::compress_cases()) {
        SCOPED_TRACE(c.name);
        expect_bounded_agrees(c.block);
        const Bytes optimal = pack_optimal_and_check(c.input);
        expect_bounded_agrees(optimal);
    }
}

class CodecInputs : public ::testing::TestWithParam<kolvanelz::test::Input> {};

TEST_P(CodecInputs, BothPackersBlocksAgreeBounded) {
    const Bytes& input = GetParam().data;
    const auto n = static_cast<int32_t>(input.size());
    Bytes greedy(static_cast<size_t>(kolvanelz_compress_bound(n)));
    greedy.resize(static_cast<size_t>(compress(input.data(), greedy.data(), n)));
    {
        SCOPED_TRACE("greedy");
        expect_bounded_agrees(greedy);
    }
    SCOPED_TRACE("optimal");
    expect_bounded_agrees(pack_optimal_and_check(input));
}

INSTANTIATE_TEST_SUITE_P(Generated, CodecInputs, ::testing::ValuesIn(kolvanelz::test::generated_inputs()),
                         kolvanelz::test::ParamName());

}  // namespace
}  // namespace kolvanelz::test
