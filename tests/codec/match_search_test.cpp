// The match search: the exhaustive find_match on the worked cases of the
// format and against the reference on generated inputs, and the fast
// finder find_all_matches against the reference at every position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_tree_finder.hpp"
#include "exhaustive_search.hpp"
#include "input_families.hpp"
#include "reference.hpp"

namespace {

using kolvanelz::test::Bytes;
using kolvanelz::test::bytes;
using kolvanelz::test::repeat;

using FindFn = int32_t (*)(const uint8_t*, int32_t, int32_t, uint16_t*, int32_t*, uint8_t);

struct Finder {
    const char* name;
    FindFn find;
};

// Both go through the same hand-worked table, so the reference that later tests compare against is
// itself held to these results.
const Finder finders[] = {
    {"library", &kolvanelz::find_match},
    {"reference", &reference::find_match},
};

// One search and its expected outcome. Where found is 0 the rows still ask for length 1 and source
// 0, so a search without a match must write both outputs too.
struct FindCase {
    std::string name;
    Bytes input;
    int32_t position;
    int32_t end;
    uint8_t method;
    int32_t found;
    uint16_t length;
    int32_t source;
};

// `size` bytes in which no byte is 0x41 to 0x44, with `piece` written at each
// of `at`: the only candidates for a match of `piece` are those places.
Bytes pieces_in_filler(int32_t size, const Bytes& piece, std::initializer_list<int32_t> at) {
    Bytes out;
    // The filler stays within 0x80 to 0xBF. It repeats itself every 64 bytes, but a search that
    // starts on a piece needs an 0x41 first and so can only land on another piece.
    for (int32_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(0x80 + (i * 37 + 11) % 64));
    int32_t which = 0;
    for (int32_t a : at) {
        // Each place needs a + piece.size() below size, because the byte after the piece is
        // overwritten as well. That byte is 0x60 for the first place and 0x61 for the second, so a
        // match between the two ends exactly with the piece.
        for (size_t k = 0; k < piece.size(); ++k) out[static_cast<size_t>(a) + k] = piece[k];
        // Different bytes after each occurrence.
        out[static_cast<size_t>(a) + piece.size()] = static_cast<uint8_t>(0x60 + which++);
    }
    return out;
}

std::vector<FindCase> find_cases() {
    // A match may overlap the position it is for: from position 1 the only source is 0, yet it
    // gives 18 bytes in method 0x31 and 131 in method 0x32. From 290 with the end at 300 every
    // source gives 10 bytes, so the nearest, 289, must win.
    const Bytes a300 = repeat(0x41, 300);
    // ABCD stands at 1, 6 and 11. From 11 both earlier places give 4 bytes, and the nearer one, 6,
    // must win.
    const Bytes xabcd =
        bytes({0x58, 0x41, 0x42, 0x43, 0x44, 0x59, 0x41, 0x42, 0x43, 0x44, 0x5A, 0x41, 0x42, 0x43, 0x44});
    // From 12 the place at 7 gives 4 bytes and stops at 0x79, while the one at 0 gives 6. Length
    // decides before distance does.
    const Bytes longest = bytes(
        {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x78, 0x41, 0x42, 0x43, 0x44, 0x79, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46});
    const Bytes abc = bytes({0x41, 0x42, 0x43});
    const Bytes abcd = bytes({0x41, 0x42, 0x43, 0x44});
    // Three equal bytes at distance 100 are enough for method 0x31, whose shortest match is 3, but
    // not for method 0x32, whose shortest is 4.
    const Bytes below = pieces_in_filler(200, abc, {0, 100});
    // These inputs sit on both sides of a window's edge: method 0x31 reaches distance 2047 but not
    // 2048, method 0x32 reaches 65535 but not 65536. edge1_long repeats four bytes at 2048, so the
    // same place is out of reach for 0x31 and found by 0x32.
    const Bytes edge1_in = pieces_in_filler(2100, abc, {0, 2047});
    const Bytes edge1_out = pieces_in_filler(2100, abc, {0, 2048});
    const Bytes edge1_long = pieces_in_filler(2100, abcd, {0, 2048});
    const Bytes edge2_in = pieces_in_filler(65600, abcd, {0, 65535});
    const Bytes edge2_out = pieces_in_filler(65600, abcd, {0, 65536});
    const Bytes edge2_near = pieces_in_filler(65600, abcd, {0, 65534});
    return {
        {"position_0_method1", a300, 0, 300, 0x31, 0, 1, 0},
        {"position_0_method2", a300, 0, 300, 0x32, 0, 1, 0},
        {"position_at_end", a300, 10, 10, 0x31, 0, 1, 0},
        {"position_beyond_end", a300, 12, 10, 0x32, 0, 1, 0},
        {"negative_position", a300, -5, 300, 0x31, 0, 1, 0},
        {"run_position_1_method1", a300, 1, 300, 0x31, 1, 18, 0},
        {"run_position_1_method2", a300, 1, 300, 0x32, 1, 131, 0},
        {"run_cut_by_end_nearest_wins", a300, 290, 300, 0x31, 1, 10, 289},
        {"run_cut_by_end_method2", a300, 295, 300, 0x32, 1, 5, 294},
        {"run_end_below_shortest", a300, 297, 300, 0x32, 0, 1, 0},
        {"run_end_exactly_shortest_method1", a300, 297, 300, 0x31, 1, 3, 296},
        {"end_inside_input", a300, 100, 150, 0x32, 1, 50, 99},
        {"tie_nearest_wins_method1", xabcd, 11, 15, 0x31, 1, 4, 6},
        {"tie_nearest_wins_method2", xabcd, 11, 15, 0x32, 1, 4, 6},
        {"longest_beats_nearest_method1", longest, 12, 18, 0x31, 1, 6, 0},
        {"longest_beats_nearest_method2", longest, 12, 18, 0x32, 1, 6, 0},
        {"below_shortest_method2", below, 100, 200, 0x32, 0, 1, 0},
        {"shortest_method1", below, 100, 200, 0x31, 1, 3, 0},
        {"short_window_distance_2047", edge1_in, 2047, 2100, 0x31, 1, 3, 0},
        {"short_window_distance_2048", edge1_out, 2048, 2100, 0x31, 0, 1, 0},
        {"short_window_distance_2048_method1_of_4", edge1_long, 2048, 2100, 0x31, 0, 1, 0},
        {"long_window_reaches_2048", edge1_long, 2048, 2100, 0x32, 1, 4, 0},
        {"long_window_distance_65534", edge2_near, 65534, 65600, 0x32, 1, 4, 0},
        {"long_window_distance_65535", edge2_in, 65535, 65600, 0x32, 1, 4, 0},
        {"long_window_distance_65536", edge2_out, 65536, 65600, 0x32, 0, 1, 0},
        {"method3_long_parameters", repeat(0x41, 50), 5, 50, 0x33, 1, 45, 4},
        {"method0_long_parameters", repeat(0x41, 50), 5, 50, 0x00, 1, 45, 4},
        {"method3_long_window", edge2_in, 65535, 65600, 0x33, 1, 4, 0},
    };
}

// GoogleTest finds this overload through the argument's namespace and prints the row's name
// instead of its raw bytes.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindMatchTable : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindMatchTable, Results) {
    const FindCase& c = GetParam();
    for (const Finder& f : finders) {
        SCOPED_TRACE(f.name);
        uint16_t length = 77;  // earlier values must not carry over
        // Neither 77 nor 12345 is an expected result in any row, so an output left unwritten fails
        // the comparison.
        int32_t source = 12345;
        EXPECT_EQ(f.find(c.input.data(), c.position, c.end, &length, &source, c.method), c.found);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(source, c.source);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindMatchTable, ::testing::ValuesIn(find_cases()), kolvanelz::test::ParamName());

// ---- find_match against the reference --------------------------------------

::testing::AssertionResult find_match_agrees(const Bytes& input, int32_t position, uint8_t method) {
    const int32_t end = static_cast<int32_t>(input.size());
    uint16_t want_length = 0, got_length = 0;
    int32_t want_source = -1, got_source = -1;
    const int32_t want = reference::find_match(input.data(), position, end, &want_length, &want_source, method);
    const int32_t got = kolvanelz::find_match(input.data(), position, end, &got_length, &got_source, method);
    // Length and source are compared even when neither side finds a match, so what is written for
    // "no match" must agree as well.
    if (got == want && got_length == want_length && got_source == want_source) return ::testing::AssertionSuccess();
    // method is a uint8_t and prints as a character: 0x31 shows as 1 and 0x32 as 2.
    return ::testing::AssertionFailure() << "position " << position << " method " << method << ": found " << got
                                         << " length " << got_length << " source " << got_source
                                         << "; the reference: found " << want << " length " << want_length << " source "
                                         << want_source;
}

// Every position, and one past the end, in both methods; the first
// disagreement of an input is reported.
void expect_find_match_agrees_everywhere(const Bytes& input) {
    for (uint8_t method : {uint8_t{0x31}, uint8_t{0x32}}) {
        // The last p equals the end, where no bytes are left to match; an empty input is still
        // searched once, at 0. ASSERT_TRUE leaves only this helper, so the calling test goes on
        // with its next input.
        for (int32_t p = 0; p <= static_cast<int32_t>(input.size()); ++p) {
            ASSERT_TRUE(find_match_agrees(input, p, method));
        }
    }
}

class FindMatchGenerated : public ::testing::TestWithParam<kolvanelz::test::Family> {};

TEST_P(FindMatchGenerated, SameAsReferenceEverywhere) {
    for (const kolvanelz::test::Input& input : GetParam().inputs) {
        SCOPED_TRACE(input.name);
        expect_find_match_agrees_everywhere(input.data);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FindMatchGenerated, ::testing::ValuesIn(kolvanelz::test::generated_families()),
                         kolvanelz::test::ParamName());

// Repeats at distances around the long window's edge (inputs beyond 64 KiB),
// copies longer than the longest match.
TEST(FindMatchLongWindow, SameAsReferenceAroundTheEdge) {
    for (int32_t distance = 65533; distance <= 65537; ++distance) {
        SCOPED_TRACE("distance " + std::to_string(distance));
        // Seeding by distance keeps each input the same whatever distances ran before it.
        kolvanelz::test::Rng rng(kolvanelz::test::rng_state + static_cast<uint64_t>(distance));
        const Bytes input = kolvanelz::test::repeats_at_distance(rng, distance + 400, distance, 140, 97);
        bool agrees = true;
        // A source at the full distance first exists at position `distance`; the three positions
        // before it have only nearer ones. Distances up to 65535 lie within the long window, 65536
        // and 65537 beyond it.
        for (int32_t p = distance - 3; agrees && p < static_cast<int32_t>(input.size()); ++p) {
            for (uint8_t method : {uint8_t{0x31}, uint8_t{0x32}}) {
                const auto result = find_match_agrees(input, p, method);
                EXPECT_TRUE(result);
                // A disagreement ends the scan of this distance once both methods have run.
                // EXPECT_TRUE does not return, so the next distance is still tried.
                agrees = agrees && result;
            }
        }
    }
}

// ---- find_all_matches against the reference --------------------------------

struct Tables {
    std::vector<kolvanelz::Match> short_matches, long_matches;
};

Tables all_matches(const Bytes& input, kolvanelz::SearchWindows windows) {
    Tables t;
    // 0xEEEE reads as a length of 61166, far above the longest match, so entry_agrees rejects an
    // entry that find_all_matches leaves unwritten.
    t.short_matches.assign(input.size(), kolvanelz::Match{0xEEEE, 0xEEEE});
    t.long_matches.assign(input.size(), kolvanelz::Match{0xEEEE, 0xEEEE});
    kolvanelz::find_all_matches(input.data(), static_cast<int32_t>(input.size()), windows, t.short_matches.data(),
                                t.long_matches.data());
    return t;
}

// One position of one method: found agrees; length and source agree when found.
::testing::AssertionResult entry_agrees(const Bytes& input, int32_t position, uint8_t method, int32_t max_distance,
                                        const kolvanelz::Match& got) {
    uint16_t length = 0;
    int32_t source = 0;
    // The reference must get the same largest distance the table was made with, or correct entries
    // would differ from it.
    const int32_t found = reference::find_match_within(input.data(), position, static_cast<int32_t>(input.size()),
                                                       max_distance, &length, &source, method);
    const int shortest = method == 0x31 ? 3 : 4;
    // The table has no found flag: a length below the method's shortest means no match. An entry
    // of length 3 for method 0x32 thus counts as none, and its length and source are not compared.
    const bool got_found = got.length >= shortest;
    if (got_found == (found == 1) && (found == 0 || (got.length == length && got.source == source)))
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure()
                   << "position " << position << " method " << method << " window " << max_distance
                   << ": table entry length " << got.length << " source " << got.source << "; the reference: ";
    if (found == 1) return failure << "length " << length << " source " << source;
    return failure << "no match";
}

// The tables are made once for the whole input; the positions only decide which entries are
// checked with a reference search. Each must lie inside the input, as it indexes the tables, so
// the end itself is not allowed here as it is for find_match.
template <typename Positions>
void expect_tables_agree(const Bytes& input, kolvanelz::SearchWindows windows, const Positions& positions) {
    const Tables t = all_matches(input, windows);
    for (int32_t p : positions) {
        const size_t at = static_cast<size_t>(p);
        ASSERT_TRUE(entry_agrees(input, p, 0x31, windows.short_window, t.short_matches[at]));
        ASSERT_TRUE(entry_agrees(input, p, 0x32, windows.long_window, t.long_matches[at]));
    }
}

std::vector<int32_t> every_position(const Bytes& input) {
    std::vector<int32_t> all;
    for (int32_t p = 0; p < static_cast<int32_t>(input.size()); ++p) all.push_back(p);
    return all;
}

// The largest distances that find_match accepts in the worked cases, so tables made with these
// windows must give the same matches as find_match.
constexpr kolvanelz::SearchWindows greedy_windows{2047, 65535};

class FindAllMatchesGenerated : public ::testing::TestWithParam<kolvanelz::test::Family> {};

TEST_P(FindAllMatchesGenerated, GreedyWindowsSameAsFindMatch) {
    for (const kolvanelz::test::Input& input : GetParam().inputs) {
        SCOPED_TRACE(input.name);
        expect_tables_agree(input.data, greedy_windows, every_position(input.data));
    }
}

// Other windows: the format's own largest distances, and small ones, against
// the same scan with that window. Inputs of 1000 bytes and more, except the
// run of one byte, whose matches lie at distance 1 in every window.
TEST_P(FindAllMatchesGenerated, OtherWindowsSameAsScan) {
    if (GetParam().name == "letters1") return;
    for (const kolvanelz::test::Input& input : GetParam().inputs) {
        if (input.data.size() < 1000) continue;
        // The first pair reaches one byte farther than the greedy windows. With {1, 3}, method
        // 0x31 can find only runs of one byte, and method 0x32 only patterns that repeat within 3
        // bytes, whose matches overlap their own position.
        for (kolvanelz::SearchWindows w : {kolvanelz::SearchWindows{2048, 65536}, kolvanelz::SearchWindows{1, 3},
                                           kolvanelz::SearchWindows{300, 700}}) {
            SCOPED_TRACE(input.name + " windows " + std::to_string(w.short_window) + " " +
                         std::to_string(w.long_window));
            expect_tables_agree(input.data, w, every_position(input.data));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FindAllMatchesGenerated, ::testing::ValuesIn(kolvanelz::test::generated_families()),
                         kolvanelz::test::ParamName());

// 64 KiB inputs, grown to 65536 bytes (the finder's largest): in the default
// run at the positions around the short window's edge, at the end and at
// every 509th position; (nearly) every position with KOLVANELZ_LONG_TESTS.
class FindAllMatchesLarge : public ::testing::TestWithParam<kolvanelz::test::Input> {};

TEST_P(FindAllMatchesLarge, GreedyWindowsSameAsFindMatch) {
    Bytes input = GetParam().data;
    // The new byte lands at 65535 and copies the one at 63487, a distance of 2048, one more than
    // the greedy short window reaches. The input must already hold at least 2048 bytes.
    input.push_back(input[input.size() - 2048]);  // 65536 bytes
    std::vector<int32_t> positions;
    if (kolvanelz::test::long_tests()) {
        // A run of one byte costs the reference 131 compares per candidate:
        // every 16th position there says as much as all of them.
        const int32_t stride = GetParam().name == "one_byte" ? 16 : 1;
        for (int32_t p = 0; p < static_cast<int32_t>(input.size()); ++p)
            if (p % stride == 0 || p > 65500) positions.push_back(p);
    } else {
        // These are 129 multiples of 509, the 19 positions from 2041 to 2059 and the 35 from 65501
        // on, 183 in all. Position 2048 is the first with a candidate just outside the short
        // window. From 65533 on fewer than 4 bytes are left, so method 0x32 must find nothing
        // there.
        for (int32_t p = 0; p < static_cast<int32_t>(input.size()); ++p)
            if (p % 509 == 0 || (p > 2040 && p < 2060) || p > 65500) positions.push_back(p);
    }
    expect_tables_agree(input, greedy_windows, positions);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FindAllMatchesLarge, ::testing::ValuesIn(kolvanelz::test::large_inputs()),
                         kolvanelz::test::ParamName());

}  // namespace
