// kolvanelz patch ORIGINAL EDITED -o OUT: the IPS or BPS patch (by OUT's
// extension) that turns ORIGINAL into EDITED.
// kolvanelz apply ROM PATCH -o OUT [--ignore-crc]: ROM with the patch (IPS
// or BPS, told by its first bytes) applied. A BPS patch made for another ROM
// (its source's size or CRC32 differs) is refused unless --ignore-crc; then
// it is applied after a note that says so, and the result is not checked
// against the patch's target, which it cannot be.
// Both check the output name first, and write nothing when they fail.
#include <algorithm>
#include <new>

#include "cli_error.hpp"
#include "commands.hpp"
#include "file_io.hpp"
#include "kolvanelz_rom.h"
#include "patch_output.hpp"

namespace kolvanelz_cli {

namespace {

// The library's result bytes, given back however the command ends.
class LibraryBytes {
  public:
    LibraryBytes() = default;
    LibraryBytes(const LibraryBytes&) = delete;
    LibraryBytes& operator=(const LibraryBytes&) = delete;
    ~LibraryBytes() { kolvanelz_rom_bytes_free(&bytes_); }
    kolvanelz_rom_bytes* get() { return &bytes_; }
    std::vector<uint8_t> copy() const { return std::vector<uint8_t>(bytes_.data, bytes_.data + bytes_.size); }

  private:
    kolvanelz_rom_bytes bytes_{};
};

bool made_for_another_rom(int32_t code) {
    return code == KOLVANELZ_ROM_E_PATCH_SOURCE_CRC || code == KOLVANELZ_ROM_E_PATCH_SOURCE_SIZE;
}

}  // namespace

int run_patch(const PatchOptions& options) {
    patch_format_for(options.output);
    refuse_existing(options.output, options.force);
    const MappedFile original(options.original);
    const MappedFile edited(options.edited);
    const std::vector<uint8_t> patch =
        make_patch_for(options.output, original.data(), original.size(), edited.data(), edited.size());
    if (original.size() == edited.size() &&
        (original.size() == 0 || std::equal(original.data(), original.data() + original.size(), edited.data()))) {
        note(options.edited + " is the same as " + options.original + ": the patch changes nothing");
    }
    write_output(options.output, patch, {options.force, false});
    return exit_ok;
}

int run_apply(const ApplyOptions& options) {
    refuse_existing(options.output, options.force);
    const MappedFile rom(options.rom);
    const MappedFile patch(options.patch);
    LibraryBytes result;
    kolvanelz_rom_error error{};
    const auto apply = [&](uint32_t flags) {
        return kolvanelz_rom_apply_patch(rom.data(), rom.size(), patch.data(), patch.size(), flags, result.get(),
                                         &error);
    };
    int32_t code = apply(0);
    if (made_for_another_rom(code) && options.ignore_crc) {
        note(options.rom + ": " + error.text + "; applied all the same, as --ignore-crc asks");
        code = apply(KOLVANELZ_ROM_PATCH_IGNORE_CRC);
    }
    if (code == KOLVANELZ_ROM_E_NO_MEMORY) throw std::bad_alloc();
    if (made_for_another_rom(code)) {
        throw data_error(options.rom + ": " + error.text + "; --ignore-crc applies it anyway");
    }
    if (code != KOLVANELZ_ROM_OK) throw data_error(options.patch + ": " + error.text);
    write_output(options.output, result.copy(), {options.force, false});
    return exit_ok;
}

}  // namespace kolvanelz_cli
