// Patches as kolvanelz writes them: the format is the one the output's
// extension names (.ips or .bps, in any case), the patch is made by
// kolvanelz_rom. `kolvanelz patch` and `insert --patch` both come here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kolvanelz_cli {

// KOLVANELZ_ROM_PATCH_IPS or _BPS for a name that ends in .ips or .bps; a
// usage error that says what is accepted for any other name. Callers check
// it before any other work.
int32_t patch_format_for(const std::string& name);

// The patch from `original` to `edited` in the format that `name` (the
// patch's file) names; a data error that names the file when the format
// cannot hold the change.
std::vector<uint8_t> make_patch_for(const std::string& name, const uint8_t* original, uint64_t original_size,
                                    const uint8_t* edited, uint64_t edited_size);

// make_patch_for(), then the patch written to `name` by write_output()
// (force: replace an existing file).
void write_patch_file(const std::string& name, const std::vector<uint8_t>& original, const std::vector<uint8_t>& edited,
                      bool force);

}  // namespace kolvanelz_cli
