// The hash chains as the searches read them: for every key length the set
// offers, each position is linked to the nearest earlier position whose key
// hashes alike (plus one; 0 for none), and the positions whose key runs past
// the input's end to none. The expected links come from each key's hash
// computed on its own, so they also hold the rolling hash's steps to the
// hash of the key they reach. Inputs: lengths around the key lengths (odd
// and even counts of keys, one key, none) and contents where a key repeats
// at once (runs, short periods), seldom (random bytes) or in few values;
// runs of one byte of every length around the keys', whose links the pass
// on data of few strings writes without its heads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hash_chains.hpp"
#include "input_families.hpp"
#include "match_hash.hpp"
#include "pack_memory.hpp"

namespace {

using kolvanelz::test::Bytes;

// Every key's hash computed from its own bytes.
template <int key_length>
uint32_t hash_on_its_own(const uint8_t* at, int bits) {
    if constexpr (key_length > kolvanelz::rolled_from) {
        return kolvanelz::RollingHash<key_length>(at).bits(bits);
    } else {
        return kolvanelz::key_hash<key_length>(at, false, bits);
    }
}

template <int key_length>
std::vector<uint16_t> expected_links(const Bytes& input, bool few_keys) {
    const auto length = static_cast<int32_t>(input.size());
    const int bits = kolvanelz::chain_hash_bits(key_length, length, few_keys);
    std::vector<uint16_t> newest(size_t{1} << bits, 0);
    std::vector<uint16_t> links(input.size(), 0);
    for (int32_t p = 0; p + key_length <= length; ++p) {
        uint16_t& head = newest[hash_on_its_own<key_length>(input.data() + p, bits)];
        links[static_cast<size_t>(p)] = head;
        head = static_cast<uint16_t>(p + 1);
    }
    return links;
}

template <int key_length>
void expect_links_of(const Bytes& input, kolvanelz::ChainData data, kolvanelz::ChainTables& tables) {
    const auto length = static_cast<int32_t>(input.size());
    // A table of heads left over from another build must not show through.
    std::fill(std::begin(tables.heads), std::end(tables.heads), uint16_t{0xBEEF});
    std::fill(tables.links[0], tables.links[0] + input.size(), uint16_t{0xBEEF});
    const kolvanelz::HashChain chain =
        kolvanelz::HashChain::build<key_length>(input.data(), length, data, tables.links[0], tables.heads);
    const std::vector<uint16_t> want = expected_links<key_length>(input, data.few_keys);
    const auto first_wrong = std::mismatch(want.begin(), want.end(), chain.links());
    EXPECT_TRUE(first_wrong.first == want.end())
        << "key of " << key_length << " bytes" << (data.few_strings ? " (few strings)" : "")
        << (data.few_keys ? " (few keys)" : "") << ", position " << (first_wrong.first - want.begin()) << ": link "
        << *first_wrong.second << ", want " << *first_wrong.first;
}

std::vector<kolvanelz::test::Input> chain_cases() {
    kolvanelz::test::Rng rng(kolvanelz::test::rng_state);
    const struct {
        const char* name;
        Bytes (*make)(kolvanelz::test::Rng&, int32_t);
    } contents[] = {
        {"random", [](kolvanelz::test::Rng& r, int32_t n) { return kolvanelz::test::random_letters(r, n, 256); }},
        {"two_letters", [](kolvanelz::test::Rng& r, int32_t n) { return kolvanelz::test::random_letters(r, n, 2); }},
        {"one_byte", [](kolvanelz::test::Rng&, int32_t n) { return Bytes(static_cast<size_t>(n), 0x41); }},
        {"period_3",
         [](kolvanelz::test::Rng&, int32_t n) {
             Bytes out(static_cast<size_t>(n));
             for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>("xyz"[i % 3]);
             return out;
         }},
        {"tiles", [](kolvanelz::test::Rng& r, int32_t n) { return kolvanelz::test::tiles(r, n); }},
        // Runs of one byte shorter and longer than every key up to 16, ending
        // anywhere, also in the last eight bytes.
        {"runs",
         [](kolvanelz::test::Rng& r, int32_t n) {
             Bytes out;
             while (out.size() < static_cast<size_t>(n)) {
                 out.insert(out.end(), 1 + r.below(40), static_cast<uint8_t>(r.below(3)));
             }
             out.resize(static_cast<size_t>(n));
             return out;
         }},
    };
    // Around the longest key (128), an odd and an even count of keys of every
    // length; none or one key of the longer ones.
    const int32_t lengths[] = {0, 1, 3, 4, 7, 8, 9, 33, 64, 65, 128, 129, 130, 131, 257, 4101};
    std::vector<kolvanelz::test::Input> cases;
    for (const auto& content : contents) {
        for (const int32_t length : lengths) {
            cases.push_back({std::string(content.name) + "_" + std::to_string(length), content.make(rng, length)});
        }
        // The largest input: the widest table of heads.
        cases.push_back({std::string(content.name) + "_largest", content.make(rng, 65535)});
    }
    return cases;
}

class HashChainBuild : public ::testing::TestWithParam<kolvanelz::test::Input> {};

TEST_P(HashChainBuild, LinksNearestEarlierPositionOfSameHash) {
    const Bytes& input = GetParam().data;
    const auto tables = std::make_unique<kolvanelz::ChainTables>();
    // Data of few keys (two letters, few strings) takes narrower tables of
    // heads for some keys; data of few strings links its runs at once.
    for (const kolvanelz::ChainData data :
         {kolvanelz::ChainData{false, false}, kolvanelz::ChainData{false, true}, kolvanelz::ChainData{true, true}}) {
        expect_links_of<3>(input, data, *tables);
        expect_links_of<4>(input, data, *tables);
        expect_links_of<6>(input, data, *tables);
        expect_links_of<8>(input, data, *tables);
        expect_links_of<12>(input, data, *tables);
        expect_links_of<16>(input, data, *tables);
        expect_links_of<24>(input, data, *tables);
        expect_links_of<32>(input, data, *tables);
        expect_links_of<64>(input, data, *tables);
        expect_links_of<128>(input, data, *tables);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HashChainBuild, ::testing::ValuesIn(chain_cases()), kolvanelz::test::ParamName());

}  // namespace
