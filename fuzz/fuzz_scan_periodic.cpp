// The block scan on large, periodic inputs, which short random inputs never
// reach: a short pattern repeated to 64 KiB .. 1 MiB, with a byte
// changed every so many periods. Runs of one pattern are where a scan that
// re-examines candidates can turn slow; scripts/fuzz.sh runs this target with
// a low time limit per input, so that such a scan fails it. Every reported
// block must keep the scan's rules (sorted, not overlapping, inside the data,
// decoding to its unpacked size).
//
// Input: byte 0 the flags (bits 0-1), the minimum size (bits 2-6, times 4)
// and whether the pattern is built (bit 7), bytes 1-2 the length (64 KiB +
// n * 15/65535 of the rest up to 1 MiB), byte 3 how many periods lie between
// changes (0: none), then the pattern (1 to 256 bytes; none: a zero byte).
// A built pattern's first byte picks how the rest makes the period, the
// near-periodic shapes where walks run long and apart: two patterns in turn
// (the rest's halves, a and b times), a run of the rest's first byte inside
// it, or the rest with the change at another byte of the period.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kolvanelz.h"

namespace {

constexpr size_t smallest = size_t{64} << 10;
constexpr size_t largest = size_t{1} << 20;
constexpr size_t longest_pattern = 256;

// The period of a built pattern, and the byte of it that the changes hit.
std::vector<uint8_t> built_period(const std::vector<uint8_t>& pattern, size_t* changed) {
    const uint8_t shape = pattern[0] % 3;
    const size_t parameter = pattern[0] / 3;
    std::vector<uint8_t> rest(pattern.begin() + 1, pattern.end());
    if (rest.empty()) rest.push_back(0);
    std::vector<uint8_t> period;
    switch (shape) {
        case 0: {  // two patterns in turn
            const auto middle = rest.begin() + static_cast<std::ptrdiff_t>((rest.size() + 1) / 2);
            for (size_t i = 0; i < 1 + parameter % 9; ++i) period.insert(period.end(), rest.begin(), middle);
            for (size_t i = 0; i < 1 + parameter / 9; ++i) period.insert(period.end(), middle, rest.end());
            if (period.empty()) period.push_back(0);
            break;
        }
        case 1:  // a run inside the pattern
            period = rest;
            period.insert(period.begin() + static_cast<std::ptrdiff_t>(rest.size() / 2), 2 + 2 * parameter, rest[0]);
            break;
        default:  // the change at another byte
            period = rest;
            *changed = parameter % period.size();
            return period;
    }
    *changed = period.size() - 1;
    return period;
}

std::vector<uint8_t> periodic_input(const uint8_t* data, size_t size) {
    const size_t selector = size > 2 ? static_cast<size_t>(data[1] | data[2] << 8) : 0;
    const size_t length = smallest + (largest - smallest) * selector / 65535;
    const size_t every = size > 3 ? data[3] : 0;
    std::vector<uint8_t> pattern(data + std::min<size_t>(size, 4), data + std::min<size_t>(size, 4 + longest_pattern));
    if (pattern.empty()) pattern.push_back(0);
    size_t changed = pattern.size() - 1;
    if ((data[0] & 0x80) != 0) pattern = built_period(pattern, &changed);
    std::vector<uint8_t> rom(length);
    for (size_t i = 0; i < length; ++i) rom[i] = pattern[i % pattern.size()];
    if (every > 0) {
        const size_t step = every * pattern.size();
        for (size_t at = step - pattern.size() + changed, n = 0; at < length; at += step, ++n) {
            rom[at] = static_cast<uint8_t>(rom[at] + 1 + n);
        }
    }
    return rom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t flags = data[0] & 3u;
    const int32_t min_size = ((data[0] >> 2) & 0x1F) * 4;
    const std::vector<uint8_t> rom = periodic_input(data, size);
    std::vector<kolvanelz_block> blocks(4096);
    int64_t count =
        kolvanelz_scan(rom.data(), rom.size(), min_size, flags, blocks.data(), static_cast<int64_t>(blocks.size()));
    if (count < 0) std::abort();
    if (count > static_cast<int64_t>(blocks.size())) {
        blocks.resize(static_cast<size_t>(count));
        if (kolvanelz_scan(rom.data(), rom.size(), min_size, flags, blocks.data(), count) != count) std::abort();
    }
    blocks.resize(static_cast<size_t>(count));
    uint64_t previous_end = 0;
    std::vector<uint8_t> unpacked;
    for (const kolvanelz_block& block : blocks) {
        if (block.offset < previous_end) std::abort();
        previous_end = block.offset + static_cast<uint64_t>(block.packed_length);
        if (previous_end > rom.size() || block.unpacked_length < min_size) std::abort();
        unpacked.resize(static_cast<size_t>(block.unpacked_length));
        if (kolvanelz_decompress_bounded(rom.data() + block.offset, block.packed_length, unpacked.data(),
                                         block.unpacked_length) != block.unpacked_length) {
            std::abort();
        }
    }
    return 0;
}
