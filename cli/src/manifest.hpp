// DIR/blocks.json, the manifest that unpack --all writes and insert --all
// reads:
//   {"blocks": [{"offset": 8192, "method": "1", "packed": 522, "unpacked": 919,
//                "exact": true, "space": 522, "file": "002000.bin",
//                "pointers": [514, 4096]}, ...],
//    "free": [{"start": 65536, "end": 98303}, ...]}
// "offset", "file" and "space" are needed by insert ("space" may be left out:
// the packed length of the block at the offset then); "pointers" and "free"
// are the user's, for moving blocks; the rest describes the block. A bare
// array of blocks (what earlier versions wrote) is read as "blocks".
//
// Everything is checked before any file is read or written: the JSON's
// shape, every field's type, a cap on the entries, file names that hold no
// NUL and stay inside DIR (no absolute name, no "..", no symbolic link
// leading out), files that exist. A fault throws a data error that names
// the entry's index, its offset and the field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "block_json.hpp"
#include "kolvanelz_rom.h"

namespace kolvanelz_cli {

struct ManifestEntry {
    uint64_t offset = 0;
    uint64_t space = 0;  // 0: not given
    std::string file;    // as listed
    std::string path;    // DIR/file
    std::vector<uint64_t> pointers;
};

struct Manifest {
    std::string name;  // DIR/blocks.json
    Json document;     // as read, for writing back what insert changed
    std::vector<ManifestEntry> entries;
    std::vector<kolvanelz_rom_range> free;
};

// The most entries a manifest may hold.
inline constexpr size_t manifest_max_entries = KOLVANELZ_ROM_MAX_EDITS;

Manifest read_manifest(const std::string& folder);

// The manifest as it describes the ROM that insert wrote: every entry's
// offset, space and block as placed (unpacked_sizes: each entry's file's
// size), and the free space left.
std::string updated_manifest_text(const Manifest& manifest, const kolvanelz_rom_put_result& result,
                                  const std::vector<uint64_t>& unpacked_sizes);

}  // namespace kolvanelz_cli
