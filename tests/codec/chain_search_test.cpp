// The hash-chain finder that compress() uses first, called as compress()
// calls it (one GreedyMatchFinder, method '2' first, then method '1'): at
// every position the greedy packs search, it must give exactly what the
// binary-tree finder (and so the exhaustive scan) gives there.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "binary_tree_finder.hpp"
#include "block_format.hpp"
#include "chain_search.hpp"
#include "greedy_parse.hpp"
#include "input_families.hpp"
#include "pack_block.hpp"
#include "pack_memory.hpp"

namespace {

using kolvanelz::Match;
using kolvanelz::test::Bytes;

constexpr kolvanelz::SearchWindows greedy_windows{2047, 65535};
constexpr int64_t unlimited_steps = int64_t{1} << 40;

struct Tables {
    std::vector<Match> short_matches;
    std::vector<Match> long_matches;
};

Tables tree_tables(const Bytes& input) {
    const int32_t n = static_cast<int32_t>(input.size());
    Tables t{std::vector<Match>(input.size()), std::vector<Match>(input.size())};
    kolvanelz::find_all_matches(input.data(), n, greedy_windows, t.short_matches.data(), t.long_matches.data());
    return t;
}

// The chains' tables and block sizes, filled as compress() fills them;
// nothing when a method's step budget ran out.
std::optional<kolvanelz::GreedyBlockSizes> fill_as_compress_does(const Bytes& input, Match* short_matches,
                                                                 Match* long_matches, int64_t budget) {
    const int32_t n = static_cast<int32_t>(input.size());
    const auto tables = std::make_unique<kolvanelz::ChainTables>();
    kolvanelz::GreedyMatchFinder finder(*tables, input.data(), n, budget);
    const std::optional<int32_t> long_block = finder.fill(kolvanelz::format::long_window, long_matches);
    if (!long_block) return std::nullopt;
    const std::optional<int32_t> short_block = finder.fill(kolvanelz::format::short_window, short_matches);
    if (!short_block) return std::nullopt;
    return kolvanelz::GreedyBlockSizes{*short_block, *long_block};
}

// The positions the greedy pack of a method searches, following its table.
std::vector<int32_t> searched_positions(int32_t length, const std::vector<Match>& table, int min_match) {
    std::vector<int32_t> positions;
    kolvanelz::greedy_parse(
        length,
        [&](int32_t position, Match& match) {
            if (positions.empty() || positions.back() != position) positions.push_back(position);
            match = table[static_cast<size_t>(position)];
            return kolvanelz::answer_for(match.length, min_match);
        },
        [](int32_t, int32_t) {}, [](int32_t, const Match&) {});
    return positions;
}

void expect_same_where_searched(const Bytes& input) {
    const int32_t n = static_cast<int32_t>(input.size());
    const Tables want = tree_tables(input);
    // Entries it leaves unwritten at searched positions show as this.
    constexpr Match unwritten{0xEEEE, 0xEEEE};
    Tables got{std::vector<Match>(input.size(), unwritten), std::vector<Match>(input.size(), unwritten)};
    const std::optional<kolvanelz::GreedyBlockSizes> sizes =
        fill_as_compress_does(input, got.short_matches.data(), got.long_matches.data(), unlimited_steps);
    ASSERT_TRUE(sizes.has_value());
    // The sizes it counted while it searched are those of the blocks its tables give.
    EXPECT_EQ(sizes->short_block, kolvanelz::packed_size_from_matches(n, 0x31, want.short_matches.data()));
    EXPECT_EQ(sizes->long_block, kolvanelz::packed_size_from_matches(n, 0x32, want.long_matches.data()));
    const struct {
        const char* method;
        const std::vector<Match>& want;
        const std::vector<Match>& got;
        int min_match;
    } methods[] = {{"1", want.short_matches, got.short_matches, 3}, {"2", want.long_matches, got.long_matches, 4}};
    for (const auto& m : methods) {
        for (int32_t p : searched_positions(n, m.want, m.min_match)) {
            const Match& w = m.want[static_cast<size_t>(p)];
            const Match& g = m.got[static_cast<size_t>(p)];
            ASSERT_TRUE(w.length == g.length && w.source == g.source)
                << "method " << m.method << " position " << p << ": chains give length " << g.length << " source "
                << g.source << ", the tree " << w.length << " source " << w.source;
        }
    }
}

class ChainsGenerated : public ::testing::TestWithParam<kolvanelz::test::Family> {};

TEST_P(ChainsGenerated, SameAsTreeWhereSearched) {
    for (const kolvanelz::test::Input& input : GetParam().inputs) {
        SCOPED_TRACE(input.name);
        expect_same_where_searched(input.data);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ChainsGenerated, ::testing::ValuesIn(kolvanelz::test::generated_families()),
                         kolvanelz::test::ParamName());

class ChainsLarge : public ::testing::TestWithParam<kolvanelz::test::Input> {};

TEST_P(ChainsLarge, SameAsTreeWhereSearched) {
    expect_same_where_searched(GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ChainsLarge, ::testing::ValuesIn(kolvanelz::test::large_inputs()),
                         kolvanelz::test::ParamName());

// Runs of zero bytes between stretches of a few colours, as tile graphics
// hold them: the case where the walks switch between chains of long stretches.
Bytes zero_runs_between_colours() {
    kolvanelz::test::Rng rng(0x7117E5u);
    Bytes input;
    while (input.size() < 65535) {
        const Bytes colours = kolvanelz::test::random_letters(rng, static_cast<int32_t>(1 + rng.below(12)), 4);
        input.insert(input.end(), colours.begin(), colours.end());
        input.insert(input.end(), 1 + rng.below(40), uint8_t{0});
    }
    input.resize(65535);
    return input;
}

// A map of tile indices, 16-bit words: runs of a few background tiles, and
// pictures whose tiles count up row by row. More than 16 byte values, but
// few distinct 4-byte strings, each in many places: the searches weigh more
// chains a jump there.
Bytes tile_indices() {
    kolvanelz::test::Rng rng(0x3A9u);
    constexpr int32_t row = 32;
    std::vector<uint16_t> words(65536 / 2);
    const uint16_t background[] = {0x0000, 0x0000, 0x0011, 0x0012, 0x0811};
    for (std::size_t i = 0; i < words.size();) {
        const uint16_t value = background[rng.below(5)];
        for (uint32_t run = 1 + rng.below(20); run > 0 && i < words.size(); --run) words[i++] = value;
    }
    for (uint16_t picture = 0; picture < 16; ++picture) {
        const auto width = static_cast<int32_t>(3 + rng.below(10));
        const auto height = static_cast<int32_t>(3 + rng.below(6));
        const std::size_t corner = rng.below(static_cast<uint32_t>(words.size()) - static_cast<uint32_t>(height * row));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                words[corner + static_cast<std::size_t>(y * row + x)] =
                    static_cast<uint16_t>(0x2000 + picture * 0x40 + y * width + x);
            }
        }
    }
    Bytes input;
    for (const uint16_t word : words) {
        input.push_back(static_cast<uint8_t>(word >> 8));
        input.push_back(static_cast<uint8_t>(word & 0xFF));
    }
    input.resize(65535);
    return input;
}

// Runs of 32-bit words, each of a few of six values (metatiles, palette
// entries): few distinct 4-byte strings, positions at the start of a run
// whose period is four bytes, matches on either side of 16 bytes.
Bytes runs_of_few_double_words() {
    kolvanelz::test::Rng rng(0xD00Du);
    uint32_t words[6];
    for (uint32_t& word : words) word = static_cast<uint32_t>(rng.next());
    Bytes input;
    while (input.size() < 65535) {
        const uint32_t word = words[rng.below(1 + rng.below(6))];
        for (uint32_t run = 1 + rng.below(15); run > 0; --run) {
            for (int shift = 0; shift < 32; shift += 8) input.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    input.resize(65535);
    return input;
}

// Runs of one byte, of a 16-bit word and of a 32-bit one (four patterns of
// each, of two dozen byte values), each cut at any byte (lengths 1 to 200,
// so that a run ends in the middle of its period): few distinct 4-byte
// strings, walks across dense chains of runs of every period, runs longer
// than the longest match.
Bytes runs_of_every_period() {
    kolvanelz::test::Rng rng(0x9E71u);
    uint8_t patterns[12][4];
    for (uint32_t p = 0; p < 12; ++p) {
        const uint32_t period = 1u << (p / 4);
        for (uint32_t i = 0; i < 4; ++i) {
            patterns[p][i] =
                i < period ? static_cast<uint8_t>(p == 0 ? 0 : 0x10 + rng.below(24) * 5) : patterns[p][i - period];
        }
    }
    Bytes input;
    while (input.size() < 65535) {
        const uint8_t* pattern = patterns[rng.below(12)];
        const uint32_t run = 1 + rng.below(rng.below(4) == 0 ? 40 : 200);
        for (uint32_t i = 0; i < run; ++i) input.push_back(pattern[i % 4]);
    }
    input.resize(65535);
    return input;
}

// Screens of 16-bit tile indices, each a copy of the one before with a few
// tiles changed to any of a thousand: matches of the longest length, alike
// in length at many distances, and runs of the empty tile.
Bytes repeated_screens() {
    kolvanelz::test::Rng rng(0x5C4u);
    // Runs of the empty tile and of two dozen others.
    std::vector<uint16_t> screen(1024);
    for (std::size_t i = 0; i < screen.size();) {
        const auto tile = static_cast<uint16_t>(rng.below(2) == 0 ? 0 : 0x2000 + 0x13 * rng.below(24));
        for (uint32_t run = 1 + rng.below(24); run > 0 && i < screen.size(); --run) screen[i++] = tile;
    }
    Bytes input;
    while (input.size() < 65535) {
        for (uint32_t edits = rng.below(8); edits > 0; --edits) {
            screen[rng.below(1024)] = static_cast<uint16_t>(0x0100 + rng.below(0x400));
        }
        for (const uint16_t tile : screen) {
            input.push_back(static_cast<uint8_t>(tile >> 8));
            input.push_back(static_cast<uint8_t>(tile & 0xFF));
        }
    }
    input.resize(65535);
    return input;
}

TEST(ChainsTiles, SameAsTreeWhereSearched) {
    const struct {
        const char* name;
        Bytes (*make)();
        bool few_strings;  // the kind of data the shape stands for
    } shapes[] = {{"zero runs between colours", zero_runs_between_colours, false},
                  {"tile indices", tile_indices, true},
                  {"runs of few double words", runs_of_few_double_words, true},
                  {"repeated screens", repeated_screens, true},
                  {"runs of every period", runs_of_every_period, true}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Bytes input = shape.make();
        const auto tables = std::make_unique<kolvanelz::ChainTables>();
        ASSERT_EQ(kolvanelz::ChainSet(input.data(), static_cast<int32_t>(input.size()), *tables).few_strings(),
                  shape.few_strings);
        expect_same_where_searched(input);
    }
}

// Two letters, each byte drawn from `letters` by `pick` (the index of its
// letter), `size` bytes.
template <typename Pick>
Bytes two_letters(int32_t size, const uint8_t (&letters)[2], Pick&& pick) {
    Bytes input(static_cast<size_t>(size));
    for (uint8_t& b : input) b = letters[pick()];
    return input;
}

// Data of two letters, searched by their bits where they look random enough
// and by the plain chains elsewhere; either way as the tree finds. Sizes
// around the window's edge and the bits' words, long copies (past one word
// of bits), letters that differ in the top bit only, a third letter in the
// last byte, and data skewed to one letter.
TEST(ChainsTwoLetters, SameAsTreeWhereSearched) {
    kolvanelz::test::Rng rng(0x2B175u);
    const auto coin = [&] { return rng.below(2); };
    const uint8_t ab[2] = {'a', 'b'};
    const uint8_t top_bit[2] = {0x00, 0x80};
    const auto copies = [&](int32_t stretch, int32_t edits_apart) {
        const Bytes block = two_letters(stretch, ab, coin);
        Bytes input;
        while (input.size() < 65535) input.insert(input.end(), block.begin(), block.end());
        input.resize(65535);
        for (size_t i = rng.below(static_cast<uint32_t>(edits_apart)); i < input.size();
             i += 1 + rng.below(static_cast<uint32_t>(edits_apart))) {
            input[i] = input[i] == 'a' ? 'b' : 'a';
        }
        return input;
    };
    const auto third_letter_last = [&] {
        Bytes input = two_letters(20000, ab, coin);
        input.back() = 'c';
        return input;
    };
    const struct {
        std::string name;
        Bytes input;
        std::optional<bool> by_bits;  // where the kind of data is clear
    } shapes[] = {
        {"random", two_letters(65535, ab, coin), true},
        {"top bit", two_letters(30000, top_bit, coin), true},
        {"copies of 700 bytes, edits", copies(700, 5000), true},
        {"copies of 3000 bytes, few edits", copies(3000, 20000), true},
        {"third letter last", third_letter_last(), false},
        {"nine in ten one letter", two_letters(40000, ab, [&] { return rng.below(10) == 0 ? 1u : 0u; }), false},
        {"one in four one letter", two_letters(40000, ab, [&] { return rng.below(4) == 0 ? 1u : 0u; }), std::nullopt},
        {"17 bytes", two_letters(17, ab, coin), std::nullopt},
        {"63 bytes", two_letters(63, ab, coin), std::nullopt},
        {"129 bytes", two_letters(129, ab, coin), std::nullopt},
        {"2047 bytes", two_letters(2047, ab, coin), std::nullopt},
        {"2049 bytes", two_letters(2049, ab, coin), std::nullopt},
        {"8193 bytes", two_letters(8193, ab, coin), std::nullopt},
    };
    const auto tables = std::make_unique<kolvanelz::ChainTables>();
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        if (shape.by_bits) {
            const kolvanelz::ChainSet set(shape.input.data(), static_cast<int32_t>(shape.input.size()), *tables);
            ASSERT_EQ(set.letter_bits() != nullptr, *shape.by_bits);
        }
        expect_same_where_searched(shape.input);
    }
}

// Random bytes with `pieces` written at their offsets: the only repeats
// (a stray one of three bytes is about as rare as one in 10000 positions).
Bytes pieces_in_random_bytes(int32_t size, std::initializer_list<std::pair<int32_t, Bytes>> pieces) {
    kolvanelz::test::Rng rng(0x5EB0u);
    Bytes input = kolvanelz::test::random_letters(rng, size, 256);
    for (const auto& [at, piece] : pieces) std::copy(piece.begin(), piece.end(), input.begin() + at);
    return input;
}

// The short method's parse takes the long method's answer at a position
// both search only where it is its own: at the edges of the short window and
// of the short method's longest match, the long method's answer is not.
TEST(ChainsLongAnswers, TheShortMethodTakesOnlyItsOwn) {
    const Bytes five{'A', 'B', 'C', 'D', 'E', 0x01};
    const Bytes three{'A', 'B', 'C', 0x02};
    Bytes nineteen(19);
    for (size_t i = 0; i < nineteen.size(); ++i) nineteen[i] = static_cast<uint8_t>('a' + i);
    Bytes eighteen(nineteen.begin(), nineteen.end() - 1);
    eighteen.push_back(0x03);
    const struct {
        const char* name;
        Bytes input;
    } cases[] = {
        // At 2048 the long method finds 5 bytes 2048 back, the short one the
        // 3 bytes at 1000.
        {"beyond the short window", pieces_in_random_bytes(4096, {{0, five}, {1000, three}, {2048, five}})},
        {"at the short window's edge", pieces_in_random_bytes(4096, {{0, five}, {1000, three}, {2047, five}})},
        // At 2000 the long method finds 19 bytes at 0, the short one, which
        // stops at 18, the nearer 18 at 1000.
        {"longer than the short method's longest",
         pieces_in_random_bytes(4096, {{0, nineteen}, {1000, eighteen}, {2000, nineteen}})},
        {"as long as the short method's longest",
         pieces_in_random_bytes(4096, {{0, eighteen}, {1000, three}, {2000, eighteen}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tables = std::make_unique<kolvanelz::ChainTables>();
        const kolvanelz::ChainSet set(c.input.data(), static_cast<int32_t>(c.input.size()), *tables);
        ASSERT_FALSE(set.small_alphabet() || set.few_strings());  // varied data, where the answers are kept
        expect_same_where_searched(c.input);
    }
}

// Wherever the budget runs out, in the middle of a search of either method,
// nothing is returned; a budget that suffices gives the unlimited answer.
TEST(ChainsBudget, SpentBudgetIsReportedWhereverItRunsOut) {
    kolvanelz::test::Rng rng(7u);
    const Bytes input = kolvanelz::test::random_letters(rng, 20000, 2);
    std::vector<Match> short_matches(input.size());
    std::vector<Match> long_matches(input.size());
    const auto find = [&](int64_t budget) {
        return fill_as_compress_does(input, short_matches.data(), long_matches.data(), budget);
    };
    const std::optional<kolvanelz::GreedyBlockSizes> unlimited = find(unlimited_steps);
    ASSERT_TRUE(unlimited.has_value());
    // Two letters need many steps: none suffice for the first search.
    EXPECT_FALSE(find(0).has_value());
    bool sufficed = false;
    for (int64_t budget = 1; budget < unlimited_steps; budget *= 4) {
        SCOPED_TRACE(budget);
        const std::optional<kolvanelz::GreedyBlockSizes> sizes = find(budget);
        if (!sizes) {
            EXPECT_FALSE(sufficed) << "a smaller budget sufficed";
            continue;
        }
        sufficed = true;
        EXPECT_EQ(sizes->short_block, unlimited->short_block);
        EXPECT_EQ(sizes->long_block, unlimited->long_block);
    }
    EXPECT_TRUE(sufficed);
}

// A block written with a bound it passes stops with a length between the
// bound and its whole length; one within the bound is written whole, the
// same block. Over both methods and bounds around each block's length.
TEST(ChainsWrite, StopsOnlyWhereSureToBeLonger) {
    kolvanelz::test::Rng rng(11u);
    const Bytes inputs[] = {kolvanelz::test::random_letters(rng, 3000, 4),
                            kolvanelz::test::random_letters(rng, 3000, 256), tile_indices(),
                            zero_runs_between_colours()};
    const auto tables = std::make_unique<kolvanelz::ChainTables>();
    for (const Bytes& input : inputs) {
        const int32_t n = static_cast<int32_t>(input.size());
        std::vector<uint8_t> whole(static_cast<size_t>(kolvanelz::format::compress_bound(n)));
        std::vector<uint8_t> bounded(whole.size());
        for (const uint8_t method : {uint8_t{0x31}, uint8_t{0x32}}) {
            kolvanelz::GreedyMatchFinder finder(*tables, input.data(), n, unlimited_steps);
            const auto full = finder.write(method, whole.data());
            ASSERT_TRUE(full.has_value() && full->whole);
            for (const int32_t bound : {4, full->length / 2, full->length - 1, full->length, full->length + 1}) {
                SCOPED_TRACE("method " + std::to_string(method) + " length " + std::to_string(n) + " bound " +
                             std::to_string(bound));
                const auto got = finder.write(method, bounded.data(), bound);
                ASSERT_TRUE(got.has_value());
                if (got->whole) {
                    EXPECT_EQ(got->length, full->length);
                    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + full->length, bounded.begin()));
                } else {
                    EXPECT_GT(got->length, bound);
                    EXPECT_LE(got->length, full->length);
                }
                if (bound >= full->length) {
                    EXPECT_TRUE(got->whole);
                }
            }
        }
    }
}

}  // namespace
