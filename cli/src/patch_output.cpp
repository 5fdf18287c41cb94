// The patch's format by its file's extension and the patch made by
// kolvanelz_rom: see patch_output.hpp.
#include "patch_output.hpp"

#include <algorithm>
#include <cctype>
#include <new>
#include <string_view>

#include "cli_error.hpp"
#include "file_io.hpp"
#include "file_names.hpp"
#include "kolvanelz_rom.h"

namespace kolvanelz_cli {

int32_t patch_format_for(const std::string& name) {
    std::string extension(cui::file_extension(name));
    // The cast to unsigned char matters: std::tolower() is undefined for negative values, which a
    // plain char above 0x7F can be. Lowering the case lets "Game.IPS" match ".ips".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".ips") return KOLVANELZ_ROM_PATCH_IPS;
    if (extension == ".bps") return KOLVANELZ_ROM_PATCH_BPS;
    throw usage_error(name + ": a patch's name ends in .ips or .bps, which says its format (" +
                      "IPS: changes below 16 MiB, no check of the ROM; BPS: any change, with CRC32 checks)");
}

std::vector<uint8_t> make_patch_for(const std::string& name, const uint8_t* original, uint64_t original_size,
                                    const uint8_t* edited, uint64_t edited_size) {
    // Comes first, so that a name with another extension throws its usage error before any patch
    // is made.
    const int32_t format = patch_format_for(name);
    kolvanelz_rom_bytes patch{};
    kolvanelz_rom_error error{};
    const int32_t code = kolvanelz_rom_make_patch(format, original, original_size, edited, edited_size, &patch, &error);
    // Lack of memory is kept apart from the data errors: it says nothing about the patch's file,
    // while the other failures carry the library's text after the name.
    if (code == KOLVANELZ_ROM_E_NO_MEMORY) throw std::bad_alloc();
    if (code != KOLVANELZ_ROM_OK) throw data_error(name + ": " + error.text);
    std::vector<uint8_t> bytes(patch.data, patch.data + patch.size);
    // The library's buffer is given back only once its bytes have been copied into the vector.
    kolvanelz_rom_bytes_free(&patch);
    return bytes;
}

void write_patch_file(const std::string& name, const std::vector<uint8_t>& original, const std::vector<uint8_t>& edited,
                      bool force) {
    // The whole patch is in memory before write_output() is called, so a change that the format
    // cannot hold throws before the output file is touched.
    const std::vector<uint8_t> patch =
        make_patch_for(name, original.data(), original.size(), edited.data(), edited.size());
    write_output(name, patch, {force, false});
}

}  // namespace kolvanelz_cli
