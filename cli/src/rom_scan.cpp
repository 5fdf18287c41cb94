// scan_rom(): see rom_scan.hpp.
#include "rom_scan.hpp"

#include <algorithm>
#include <climits>
#include <memory>

#include "cli_error.hpp"

namespace kolvanelz_cli {

// Turns the library's C result into a vector the caller owns; a negative count becomes a data
// error that starts with `name`, while refused threads only cause a note.
std::vector<kolvanelz_block> scan_rom(const std::string& name, const uint8_t* rom, uint64_t size, int min_size,
                                      unsigned threads) {
    kolvanelz_block* found = nullptr;
    int32_t not_started = 0;
    // Without the cap, 3000000000 would turn negative in the cast; 0 passes through and comes back
    // as a bad argument.
    const auto asked = static_cast<int32_t>(std::min<unsigned>(threads, INT32_MAX));
    const int64_t count =
        kolvanelz_scan_blocks(rom, size, min_size, KOLVANELZ_SCAN_CHECK_EXACT, asked, &found, &not_started);
    // Owned before the count is checked, so a throw below, even from the vector's allocation,
    // still frees the array.
    const std::unique_ptr<kolvanelz_block, decltype(&kolvanelz_free_blocks)> owned(found, &kolvanelz_free_blocks);
    if (count < 0) throw data_error(name + ": cannot scan: " + kolvanelz_error_text(static_cast<int32_t>(count)));
    if (not_started > 0) {
        // The result is the same, only slower.
        note("could not make " + std::to_string(not_started) + " of the threads asked for; the exact checks ran on " +
             "the others");
    }
    return std::vector<kolvanelz_block>(found, found + count);
}

}  // namespace kolvanelz_cli
