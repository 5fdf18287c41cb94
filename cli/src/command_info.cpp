// kolvanelz info ROM OFFSET [--json]: what the block at the offset is made
// of: header, method, lengths, token counts, whether the packer would write
// it again (exact), and how many bytes the smallest block would save.
#include <cstdio>
#include <iostream>

#include "block_json.hpp"
#include "cli_error.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "offset_syntax.hpp"
#include "packing.hpp"
#include "rom_block.hpp"

namespace kolvanelz_cli {

// Unpacks the block once, then measures it two ways: whether it is exact, and how long the same
// data comes out when packed at its smallest. The offset is parsed before the ROM is opened, and
// everything is computed before the first line is printed, so an exception from those steps leaves
// no partial report.
int run_info(const InfoOptions& options) {
    const uint64_t offset = offset_argument(options.offset);
    const MappedFile rom(options.rom);
    const RomBlock block = block_at(options.rom, rom.data(), rom.size(), offset, options.offset, options.trust_offset);
    const std::vector<uint8_t> unpacked = unpack(block);
    warn_if_unlikely(block);
    // Kept as a number because only 1 means exact; any other result is shown as "no" or false.
    const int32_t exact = kolvanelz_block_is_exact(block.bytes, static_cast<int64_t>(block.available));
    const Compressor compressor = make_compressor();
    // The true asks for the smallest packing, as --optimal does for pack. The block is made only
    // to be measured and is not written anywhere.
    const PackedBlock smallest = pack(compressor.get(), unpacked, true, where(options.rom, offset));
    const kolvanelz_token_stats& s = block.stats;
    std::string header;
    for (int i = 0; i < KOLVANELZ_HEADER_SIZE; ++i) {
        // The space goes before each byte but the first, so the text has none at either end.
        if (i > 0) header += ' ';
        header += hex_digits(block.bytes[i], 2);
    }
    // Signed: 522 bytes packed against a smallest of 510 gives 12, and a smallest block longer
    // than the present one would give a negative number.
    const int32_t saves = s.packed_length - smallest.block_length;

    // One form or the other is printed, so std::cout and printf output never mix in a run. The
    // offset is a plain number here, but formatted text in the table.
    if (options.json) {
        Json info;
        info["offset"] = offset;
        info["header"] = header;
        info["method"] = method_name(s.method);
        info["packed"] = s.packed_length;
        info["unpacked"] = s.unpacked_length;
        info["literal_runs"] = s.literal_runs;
        info["literal_bytes"] = s.literal_bytes;
        info["matches"] = s.matches;
        info["longest_match"] = s.longest_match;
        info["farthest_distance"] = s.farthest_distance;
        info["exact"] = exact == 1;
        info["optimal_packed"] = smallest.block_length;
        info["optimal_saves"] = saves;
        std::cout << info.dump(2) << "\n";
        return exit_ok;
    }
    std::printf("offset             %s\n", offset_text(offset).c_str());
    std::printf("header             %s\n", header.c_str());
    std::printf("method             %s\n", method_name(s.method));
    std::printf("packed             %d bytes (header included)\n", s.packed_length);
    std::printf("unpacked           %d bytes\n", s.unpacked_length);
    std::printf("literal runs       %d (%d bytes)\n", s.literal_runs, s.literal_bytes);
    std::printf("matches            %d\n", s.matches);
    std::printf("longest match      %d\n", s.longest_match);
    std::printf("farthest distance  %d\n", s.farthest_distance);
    std::printf("exact              %s\n", exact == 1 ? "yes" : "no");
    std::printf("optimal            %d bytes, saves %d\n", smallest.block_length, saves);
    return exit_ok;
}

}  // namespace kolvanelz_cli
