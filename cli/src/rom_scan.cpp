// scan_rom(): see rom_scan.hpp.
#include "rom_scan.hpp"

#include "cli_error.hpp"
#include "parallel.hpp"

namespace kolvanelz_cli {

std::vector<kolvanelz_block> scan_rom(const std::string& name, const uint8_t* rom, uint64_t size, int min_size,
                                      unsigned threads) {
    const int64_t count = kolvanelz_scan(rom, size, min_size, 0, nullptr, 0);
    std::vector<kolvanelz_block> blocks(count > 0 ? static_cast<size_t>(count) : 0);
    const int64_t again = count > 0 ? kolvanelz_scan(rom, size, min_size, 0, blocks.data(), count) : count;
    if (again < 0) throw data_error(name + ": cannot scan: " + kolvanelz_error_text(static_cast<int32_t>(again)));
    run_parallel(blocks.size(), threads, [&](size_t index, size_t) {
        kolvanelz_block& block = blocks[index];
        if (block.exact >= 0) return;
        const int32_t exact = kolvanelz_block_is_exact(rom + block.offset, static_cast<int64_t>(size - block.offset));
        block.exact = static_cast<int8_t>(exact == 1 ? 1 : 0);
    });
    return blocks;
}

}  // namespace kolvanelz_cli
