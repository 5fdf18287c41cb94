// kolvanelz scan ROM [--json] [--min-size N] [-j N]: every block of the
// file, as an aligned table with a summary line, or as one JSON array.
#include <cstdio>
#include <iostream>

#include "block_json.hpp"
#include "cli_error.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "offset_syntax.hpp"
#include "rom_scan.hpp"

namespace kolvanelz_cli {

namespace {

// Enough hexadecimal digits for the file's largest offset, at least six.
int offset_digits(uint64_t size) {
    int digits = 6;
    while (digits < 16 && (size >> (4 * digits)) != 0) ++digits;
    return digits;
}

void print_table(const std::vector<kolvanelz_block>& blocks, uint64_t rom_size) {
    const int digits = offset_digits(rom_size);
    std::printf("%-*s  method  %7s  %8s  exact\n", digits + 2, "offset", "packed", "unpacked");
    uint64_t packed = 0;
    uint64_t unpacked = 0;
    size_t exact = 0;
    for (const kolvanelz_block& block : blocks) {
        std::printf("0x%s  %6s  %7d  %8d  %s\n", hex_digits(block.offset, digits).c_str(), method_name(block.method),
                    block.packed_length, block.unpacked_length, block.exact == 1 ? "yes" : "no");
        packed += static_cast<uint64_t>(block.packed_length);
        unpacked += static_cast<uint64_t>(block.unpacked_length);
        exact += block.exact == 1 ? 1 : 0;
    }
    std::printf("%zu block%s, %llu bytes packed, %llu unpacked, %zu exact\n", blocks.size(),
                blocks.size() == 1 ? "" : "s", static_cast<unsigned long long>(packed),
                static_cast<unsigned long long>(unpacked), exact);
}

}  // namespace

int run_scan(const ScanOptions& options) {
    const MappedFile rom(options.rom);
    const std::vector<kolvanelz_block> blocks =
        scan_rom(options.rom, rom.data(), rom.size(), options.min_size, options.threads);
    if (options.json) {
        Json list = Json::array();
        for (const kolvanelz_block& block : blocks) list.push_back(block_json(block));
        std::cout << list.dump(2) << "\n";
    } else {
        print_table(blocks, rom.size());
    }
    std::cout.flush();
    std::fflush(stdout);
    return exit_ok;
}

}  // namespace kolvanelz_cli
