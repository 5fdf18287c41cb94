// scan_rom(): see rom_scan.hpp.
#include "rom_scan.hpp"

#include <algorithm>

#include "cli_error.hpp"
#include "parallel.hpp"

namespace kolvanelz_cli {

std::vector<kolvanelz_block> scan_rom(const std::string& name, const uint8_t* rom, uint64_t size, int min_size,
                                      unsigned threads) {
    // Room for more blocks than ROMs hold, so that one pass gives them all;
    // a second pass only when there are more.
    std::vector<kolvanelz_block> blocks(static_cast<size_t>(std::min<uint64_t>(1024 + size / 4096, 1u << 16)));
    int64_t count = kolvanelz_scan(rom, size, min_size, 0, blocks.data(), static_cast<int64_t>(blocks.size()));
    if (count > static_cast<int64_t>(blocks.size())) {
        blocks.resize(static_cast<size_t>(count));
        count = kolvanelz_scan(rom, size, min_size, 0, blocks.data(), count);
    }
    if (count < 0) throw data_error(name + ": cannot scan: " + kolvanelz_error_text(static_cast<int32_t>(count)));
    blocks.resize(static_cast<size_t>(count));
    run_parallel(blocks.size(), threads, [&](size_t index, size_t) {
        kolvanelz_block& block = blocks[index];
        if (block.exact >= 0) return;
        const int32_t exact = kolvanelz_block_is_exact(rom + block.offset, static_cast<int64_t>(size - block.offset));
        block.exact = static_cast<int8_t>(exact == 1 ? 1 : 0);
    });
    return blocks;
}

}  // namespace kolvanelz_cli
