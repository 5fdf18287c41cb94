// kolvanelz free ROM [--min-size N] [--json]: candidate free space, the
// runs of 0x00 or 0xFF of at least N bytes (kolvanelz_rom_find_free), as a
// table with a summary line or as one JSON array of
// {"start", "end", "length", "byte"} (end: the run's last byte).
#include <cstdio>
#include <iostream>

#include "block_json.hpp"
#include "cli_error.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "kolvanelz_rom.h"
#include "offset_syntax.hpp"

namespace kolvanelz_cli {

int run_free(const FreeOptions& options) {
    const MappedFile rom(options.rom);
    uint64_t count = 0;
    kolvanelz_rom_error error{};
    if (kolvanelz_rom_find_free(rom.data(), rom.size(), options.min_size, nullptr, 0, &count, &error) !=
        KOLVANELZ_ROM_OK) {
        throw data_error(options.rom + ": " + error.text);
    }
    std::vector<kolvanelz_rom_range> ranges(static_cast<size_t>(count));
    kolvanelz_rom_find_free(rom.data(), rom.size(), options.min_size, ranges.data(), count, &count, &error);
    if (options.json) {
        Json list = Json::array();
        for (const kolvanelz_rom_range& r : ranges) {
            list.push_back(Json{{"start", r.start}, {"end", r.end}, {"length", r.length}, {"byte", r.byte}});
        }
        std::cout << list.dump(2) << "\n";
    } else {
        std::printf("%-10s  %-10s  %10s  byte\n", "start", "end", "length");
        uint64_t total = 0;
        for (const kolvanelz_rom_range& r : ranges) {
            std::printf("0x%s  0x%s  %10llu  0x%s\n", hex_digits(r.start, 8).c_str(), hex_digits(r.end, 8).c_str(),
                        static_cast<unsigned long long>(r.length), hex_digits(r.byte, 2).c_str());
            total += r.length;
        }
        std::printf("%zu run%s of at least %llu bytes, %llu bytes in all\n", ranges.size(),
                    ranges.size() == 1 ? "" : "s", static_cast<unsigned long long>(options.min_size),
                    static_cast<unsigned long long>(total));
    }
    std::cout.flush();
    std::fflush(stdout);
    return exit_ok;
}

}  // namespace kolvanelz_cli
