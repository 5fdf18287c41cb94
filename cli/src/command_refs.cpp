// kolvanelz refs ROM OFFSET [--json]: every even position that holds OFFSET
// as a 32-bit big-endian value (kolvanelz_rom_find_refs), with its context
// (an absolute-long operand, a pointer table's entry, a bare value), so that
// the user can tell the pointers to give insert --pointer from chance. A
// table with a summary line, or one JSON array of {"at", "context"}.
#include <cstdio>
#include <iostream>

#include "block_json.hpp"
#include "cli_error.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "kolvanelz_rom.h"
#include "offset_syntax.hpp"

namespace kolvanelz_cli {

int run_refs(const RefsOptions& options) {
    const uint64_t offset = offset_argument(options.offset);
    const MappedFile rom(options.rom);
    uint64_t count = 0;
    kolvanelz_rom_error error{};
    if (kolvanelz_rom_find_refs(rom.data(), rom.size(), offset, nullptr, 0, &count, &error) != KOLVANELZ_ROM_OK) {
        throw data_error(options.rom + ": " + error.text);
    }
    std::vector<kolvanelz_rom_ref> refs(static_cast<size_t>(count));
    kolvanelz_rom_find_refs(rom.data(), rom.size(), offset, refs.data(), count, &count, &error);
    if (options.json) {
        Json list = Json::array();
        for (const kolvanelz_rom_ref& ref : refs) {
            list.push_back(Json{{"at", ref.at}, {"context", kolvanelz_rom_ref_context_name(ref.context)}});
        }
        std::cout << list.dump(2) << "\n";
    } else {
        for (const kolvanelz_rom_ref& ref : refs) {
            std::printf("0x%s  %s\n", hex_digits(ref.at, 8).c_str(), kolvanelz_rom_ref_context_name(ref.context));
        }
        std::printf("%zu place%s hold%s %s\n", refs.size(), refs.size() == 1 ? "" : "s", refs.size() == 1 ? "s" : "",
                    offset_text(offset).c_str());
    }
    std::cout.flush();
    std::fflush(stdout);
    return exit_ok;
}

}  // namespace kolvanelz_cli
