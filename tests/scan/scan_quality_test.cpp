// The scan's quality on synthetic ROMs of real-looking code, pointer tables,
// tile graphics, script text and padding: every planted block is found (at
// even and odd offsets) and at most one false block per MiB of filler is
// reported.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "kolvanelz.h"
#include "long_tests.hpp"
#include "synthetic_rom.hpp"

namespace {

// Gives an empty string when the file cannot be opened; the planted-block test asserts against
// that before it builds a ROM.
std::string sample_text() {
    std::ifstream in(KOLVANELZ_SAMPLES_DIR "/sample_text.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Scans twice: without an array, just to learn the count, then into an array of that size. The
// second call must return the same count.
std::vector<kolvanelz_block> scan_all(const std::vector<uint8_t>& data, uint32_t flags) {
    const int64_t count = kolvanelz_scan(data.data(), data.size(), KOLVANELZ_SCAN_DEFAULT_MIN_SIZE, flags, nullptr, 0);
    EXPECT_GE(count, 0);
    std::vector<kolvanelz_block> blocks(static_cast<size_t>(count));
    EXPECT_EQ(kolvanelz_scan(data.data(), data.size(), KOLVANELZ_SCAN_DEFAULT_MIN_SIZE, flags, blocks.data(), count),
              count);
    return blocks;
}

constexpr double kMiB = 1024.0 * 1024.0;

TEST(ScanQuality, FindsEveryPlantedBlockAndFewFalseOnes) {
    const std::string text = sample_text();
    ASSERT_FALSE(text.empty());
    const int roms = kolvanelz::test::long_tests() ? 16 : 2;
    for (int salt = 1; salt <= roms; ++salt) {
        // Each salt gives another ROM of 8 MiB, and each ROM is scanned under both flag settings.
        const synthetic_rom::Rom rom = synthetic_rom::make_rom(8u << 20, static_cast<uint64_t>(salt), text, 200);
        for (uint32_t flags : {0u, unsigned{KOLVANELZ_SCAN_ANY_ZERO_BYTE}}) {
            SCOPED_TRACE("rom " + std::to_string(salt) + " flags " + std::to_string(flags));
            std::map<uint64_t, kolvanelz_block> found;
            // Indexed by offset so that planted blocks can be looked up and struck off; whatever
            // remains afterwards is a false block.
            for (const kolvanelz_block& block : scan_all(rom.bytes, flags)) found[block.offset] = block;
            int even = 0;
            int odd = 0;
            for (const synthetic_rom::PlantedBlock& planted : rom.planted) {
                auto it = found.find(planted.offset);
                ASSERT_NE(it, found.end()) << "planted block at " << std::hex << planted.offset << " not found";
                EXPECT_EQ(it->second.packed_length, planted.packed_length);
                EXPECT_EQ(it->second.unpacked_length, planted.unpacked_length);
                (planted.offset % 2 == 0 ? even : odd) += 1;
                // Without this the planted block would be counted among the false ones below.
                found.erase(it);
            }
            // Makes sure the ROM really exercised both parities, so that a pass says something
            // about each.
            EXPECT_GT(even, 50);
            EXPECT_GT(odd, 50);
            // Measured against the filler bytes alone, not the ROM's full size: 3 leftovers in 6
            // MiB of filler give 0.5.
            const double false_per_mib =
                static_cast<double>(found.size()) / (static_cast<double>(rom.filler_bytes()) / kMiB);
            EXPECT_LE(false_per_mib, 1.0);
        }
    }
}

TEST(ScanQuality, FillerAloneGivesAtMostOneFalseBlockPerMiB) {
    const std::string text = sample_text();
    // 256 MiB in long runs, otherwise 16 MiB, which allows at most 16 reported blocks.
    const uint64_t size = kolvanelz::test::long_tests() ? 256u << 20 : 16u << 20;
    const std::vector<uint8_t> filler = synthetic_rom::make_filler(size, 99, text);
    const std::vector<kolvanelz_block> found = scan_all(filler, 0);
    EXPECT_LE(static_cast<double>(found.size()), static_cast<double>(size) / kMiB);
}

}  // namespace
