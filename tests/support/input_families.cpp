// The generated families, built once per test program.
#include "input_families.hpp"

#include <iterator>

namespace kolvanelz::test {

// Built on the first call and kept until the program ends, so references to it stay valid. All
// random inputs share one generator: adding, removing or reordering a draw changes the random
// inputs after it.
const std::vector<Family>& generated_families() {
    static const std::vector<Family> cached = [] {
        std::vector<Family> families;
        Rng rng(rng_state);
        // Only the last family is compared, so inputs of one family must be added in a row; coming
        // back to an earlier name would open a second family with that name. The size is put in
        // the name before `data` is moved away.
        auto add = [&](const std::string& family, std::string name, Bytes data) {
            if (families.empty() || families.back().name != family) families.push_back({family, {}});
            name += "_n" + std::to_string(data.size());
            families.back().inputs.push_back({std::move(name), std::move(data)});
        };
        static constexpr int32_t small_sizes[] = {0,  1,  2,  3,   4,   5,   6,   7,   8,   9,   17,  18,  19,
                                                  20, 33, 64, 127, 128, 129, 130, 131, 132, 255, 256, 257, 300};
        for (int32_t size : small_sizes) add("letters1", "letters1", random_letters(rng, size, 1));
        add("letters1", "letters1", random_letters(rng, 2049, 1));  // one run of one byte: more says nothing new
        for (int alphabet : {2, 3, 4, 256}) {
            const std::string name = "letters" + std::to_string(alphabet);
            for (int32_t size : small_sizes) add(name, name, random_letters(rng, size, alphabet));
            for (int32_t size : {1000, 2047, 2048, 2049, 2600}) add(name, name, random_letters(rng, size, alphabet));
        }
        for (int alphabet : {2, 3, 4, 256})
            add("runs", "runs" + std::to_string(alphabet), runs_around_caps(rng, 1500, alphabet));
        for (int alphabet : {2, 3, 4, 256})
            add("copies", "copies" + std::to_string(alphabet), self_copies(rng, 3000, alphabet));
        // One family per distance, with five copy lengths. The total size runs from 2400 (distance
        // 2051) to 3300 (distance 2050), which leaves room for at least one copy even at length
        // 40.
        for (int32_t distance = 2045; distance <= 2051; ++distance)
            for (int32_t copy_length : {3, 4, 18, 19, 40})
                add("distance" + std::to_string(distance), "copy" + std::to_string(copy_length),
                    repeats_at_distance(rng, 2400 + distance % 7 * 150, distance, copy_length, 37));
        for (int32_t size : {129, 255, 256, 257, 385, 1024}) add("counting", "counting", counting(size));
        add("counting", "counting_twice", concat({counting(150), counting(150)}));
        // The 58-byte line repeated 30 times gives 1740 bytes with a period of 58. It joins the
        // counting family as text_n1740.
        add("counting", "text", [] {
            Bytes t;
            const std::string line = "the packed block holds its unpacked size in sixteen bits; ";
            for (int i = 0; i < 30; ++i) t.insert(t.end(), line.begin(), line.end());
            return t;
        }());
        return families;
    }();
    return cached;
}

// Holds its own copies of the bytes, in the order of the families.
const std::vector<Input>& generated_inputs() {
    static const std::vector<Input> cached = [] {
        std::vector<Input> inputs;
        for (const Family& family : generated_families()) {
            for (const Input& input : family.inputs) {
                // A name that already starts with its family's name is kept, as letters2_n5 is;
                // otherwise the family goes in front, so copy3_n2550 becomes
                // distance2045_copy3_n2550.
                const bool named = input.name.compare(0, family.name.size(), family.name) == 0;
                inputs.push_back({named ? input.name : family.name + "_" + input.name, input.data});
            }
        }
        return inputs;
    }();
    return cached;
}

const std::vector<Input>& large_inputs() {
    static const std::vector<Input> cached = [] {
        std::vector<Input> inputs;
        // A generator of its own, with a different state, keeps these inputs unchanged when the
        // draws in generated_families change. Within this list the order still matters, so a new
        // random input disturbs the others least at the end.
        Rng rng(rng_state ^ 0xFFFF);
        inputs.push_back({"one_byte", repeat(0x00, 65535)});
        inputs.push_back({"letters2", random_letters(rng, 65535, 2)});
        inputs.push_back({"letters4", random_letters(rng, 65535, 4)});
        inputs.push_back({"letters256", random_letters(rng, 65535, 256)});
        inputs.push_back({"runs4", runs_around_caps(rng, 65535, 4)});
        inputs.push_back({"copies4", self_copies(rng, 65535, 4)});
        inputs.push_back({"copies256", self_copies(rng, 65535, 256)});
        inputs.push_back({"distance2047", repeats_at_distance(rng, 65535, 2047, 19, 500)});
        inputs.push_back({"distance2048", repeats_at_distance(rng, 65535, 2048, 19, 500)});
        inputs.push_back({"counting", counting(65535)});
        // With `change_every` equal to the length, no byte is changed: this one is purely
        // periodic, while period1000 has changes.
        inputs.push_back({"period7", periodic_with_changes(rng, 7, 65535)});
        inputs.push_back({"period1000", periodic_with_changes(rng, 1000, 2999)});
        // Two letters take chains of their own key lengths.
        inputs.push_back({"copies2", self_copies(rng, 65535, 2)});
        // Matches of either method's longest length starting at every
        // residue of 8 and of 3, some at the short window's edge.
        inputs.push_back({"longest_copies4", longest_copies(rng, 65535, 4)});
        inputs.push_back({"longest_copies256", longest_copies(rng, 65535, 256)});
        return inputs;
    }();
    return cached;
}

// Trials count from 0. With 12 first sizes and 8 edge sizes, trial 11 gives 11, trial 12 gives
// 127, trial 19 gives 512, and random sizes start at trial 20. A sweep of fewer than 20 trials
// therefore misses some edge sizes.
int32_t sweep_size(int trial, Rng& rng) {
    constexpr int first_sizes = 12;
    constexpr auto edges = static_cast<int>(std::size(literal_edge_sizes));
    if (trial < first_sizes) return trial;
    if (trial < first_sizes + edges) return literal_edge_sizes[trial - first_sizes];
    // Only this branch draws from `rng`; the fixed sizes leave its state as it was for the
    // caller's next draw. The bound is exclusive, hence 401 for a largest size of 400.
    return static_cast<int32_t>(rng.below(401));
}

}  // namespace kolvanelz::test
