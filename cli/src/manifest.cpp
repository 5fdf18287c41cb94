// Reading and rewriting the manifest: see manifest.hpp.
#include "manifest.hpp"

#include <filesystem>

#include "cli_error.hpp"
#include "file_io.hpp"
#include "offset_syntax.hpp"

namespace kolvanelz_cli {

namespace {

namespace fs = std::filesystem;

// Gathers what a fault message needs to point at one entry. The offset is unknown until read_entry
// has parsed it, so a fault found earlier names only the index, and a later one names both.
class EntryFault {
  public:
    EntryFault(const std::string& list_name, size_t index) : list_name_(list_name), index_(index) {}
    void set_offset(uint64_t offset) { offset_ = offset; }
    // Always throws, so the checks that call it need no return after it and the code below them
    // may rely on what they tested.
    [[noreturn]] void raise(const std::string& field, const std::string& what) const {
        std::string where = list_name_ + ": entry " + std::to_string(index_);
        if (offset_) where += " (offset " + offset_text(*offset_) + ")";
        throw data_error(where + ": \"" + field + "\" " + what);
    }

  private:
    std::string list_name_;
    size_t index_;
    std::optional<uint64_t> offset_;
};

// The caller must have checked that the field exists, since operator[] on a const object does not
// allow a missing key. The parser stores 5 as unsigned but -0 as a signed zero, hence the second
// test; -1, 1.5 and "5" are refused, as is a number beyond 64 bits, which parses as floating
// point.
uint64_t number_field(const Json& entry, const char* field, const EntryFault& fault) {
    const Json& value = entry[field];
    if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<int64_t>() >= 0)) {
        fault.raise(field,
                    "must be a whole number of 0 or more (offsets too are numbers in JSON), not " + value.dump());
    }
    return value.get<uint64_t>();
}

// The file's name inside the folder, or a fault: names that would reach
// outside it are refused, since an edit of the manifest could otherwise pack
// any file of the machine into the ROM.
std::string file_path(const std::string& folder, const std::string& file, const EntryFault& fault) {
    if (file.empty()) fault.raise("file", "is empty");
    // JSON can carry a NUL as an escape, and a system call taking a C string would stop there and
    // open a shorter name than the one checked.
    if (file.find('\0') != std::string::npos) fault.raise("file", "holds a NUL character");
    const fs::path relative = fs::u8path(file);
    // On Windows "C:x" has a root name and "\x" a root directory, yet neither is absolute, so all
    // three tests are needed.
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
        fault.raise("file", "\"" + file + "\" is not a name inside the folder");
    }
    // Compares whole components: "a..b" passes, while "x/../y" is refused although it would stay
    // inside.
    for (const fs::path& part : relative) {
        if (part == "..") fault.raise("file", "\"" + file + "\" reaches outside the folder (..)");
    }
    const std::string path = in_folder(folder, file);
    std::error_code error;
    // The weak form resolves links in the part of the path that exists and accepts a missing tail,
    // so an absent file gets its own message further down.
    const fs::path base = fs::weakly_canonical(fs::u8path(folder), error);
    const fs::path target = fs::weakly_canonical(fs::u8path(path), error);
    if (!error) {
        // Compares by component, not by character: for base /a/rom, the target /a/rom2/x differs
        // at "rom" and is refused, while /a/rom/x uses up the whole base and passes.
        const auto [base_end, target_at] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
        if (base_end != base.end()) {
            fault.raise("file", "\"" + file + "\" leads outside the folder (a symbolic link); copy the file into it");
        }
    }
    if (!file_exists(path)) fault.raise("file", "\"" + file + "\" does not exist in " + folder);
    return path;
}

// Reads the offset first so that faults in the later fields can quote it. Keys not read here are
// ignored, but they survive in the manifest's document.
ManifestEntry read_entry(const std::string& list_name, const std::string& folder, const Json& entry, size_t index) {
    EntryFault fault(list_name, index);
    if (!entry.is_object()) {
        throw data_error(list_name + ": entry " + std::to_string(index) + " is not an object");
    }
    ManifestEntry e;
    if (!entry.contains("offset")) fault.raise("offset", "is missing");
    e.offset = number_field(entry, "offset", fault);
    fault.set_offset(e.offset);
    if (!entry.contains("file")) fault.raise("file", "is missing");
    if (!entry["file"].is_string()) fault.raise("file", "must be a string, not " + entry["file"].dump());
    e.file = entry["file"].get<std::string>();
    e.path = file_path(folder, e.file, fault);
    // Optional: without the key e.space keeps its default, so an explicit 0 is refused rather than
    // taken as absent.
    if (entry.contains("space")) {
        e.space = number_field(entry, "space", fault);
        if (e.space == 0) fault.raise("space", "must be 1 or more");
    }
    if (entry.contains("pointers")) {
        const Json& pointers = entry["pointers"];
        if (!pointers.is_array()) fault.raise("pointers", "must be an array of offsets, not " + pointers.dump());
        for (const Json& pointer : pointers) {
            if (!pointer.is_number_unsigned()) {
                fault.raise("pointers", "must hold whole numbers only, not " + pointer.dump());
            }
            e.pointers.push_back(pointer.get<uint64_t>());
        }
    }
    return e;
}

// Both ends belong to a range: start 16 and end 31 cover 16 bytes.
std::vector<kolvanelz_rom_range> read_free(const std::string& list_name, const Json& free) {
    if (!free.is_array()) throw data_error(list_name + ": \"free\" must be an array of {\"start\", \"end\"} ranges");
    std::vector<kolvanelz_rom_range> ranges;
    for (size_t i = 0; i < free.size(); ++i) {
        const Json& range = free[i];
        const std::string where = list_name + ": \"free\" range " + std::to_string(i);
        if (!range.is_object() || !range.contains("start") || !range.contains("end") ||
            !range["start"].is_number_unsigned() || !range["end"].is_number_unsigned()) {
            throw data_error(where + " needs \"start\" and \"end\" numbers (\"end\" its last byte)");
        }
        ranges.push_back(kolvanelz_rom_range{range["start"].get<uint64_t>(), range["end"].get<uint64_t>(), 0, 0});
    }
    return ranges;
}

}  // namespace

// Accepts either a bare array of entries or an object with "blocks" and an optional "free". The
// parsed document is kept whole, so updated_manifest_text can write back keys that nothing here
// reads.
Manifest read_manifest(const std::string& folder) {
    Manifest manifest;
    manifest.name = in_folder(folder, "blocks.json");
    const std::vector<uint8_t> bytes = read_input(manifest.name);
    try {
        manifest.document = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& error) {
        throw data_error(manifest.name + ": not a block list: " + error.what());
    }
    const Json* blocks = &manifest.document;
    if (manifest.document.is_object()) {
        // Tested before the lookup because operator[] on a non-const object would insert a null
        // "blocks".
        if (!manifest.document.contains("blocks")) throw data_error(manifest.name + ": \"blocks\" is missing");
        blocks = &manifest.document["blocks"];
        if (manifest.document.contains("free")) manifest.free = read_free(manifest.name, manifest.document["free"]);
    }
    if (!blocks->is_array()) throw data_error(manifest.name + ": not a block list: \"blocks\" is not a JSON array");
    // Checked before the loop, since each entry costs several file system lookups.
    if (blocks->size() > manifest_max_entries) {
        throw data_error(manifest.name + ": " + std::to_string(blocks->size()) + " entries; a manifest holds at most " +
                         std::to_string(manifest_max_entries));
    }
    // Entry i stays at the index of block i, the position by which updated_manifest_text later
    // pairs results with entries.
    for (size_t i = 0; i < blocks->size(); ++i) {
        manifest.entries.push_back(read_entry(manifest.name, folder, (*blocks)[i], i));
    }
    return manifest;
}

// Works on copies and returns the text, leaving the manifest unchanged. The result's blocks must
// be in manifest order, since they are matched by index alone.
std::string updated_manifest_text(const Manifest& manifest, const kolvanelz_rom_put_result& result,
                                  const std::vector<uint64_t>& unpacked_sizes) {
    // A bare array comes out as an object with "blocks" and "free", because an array has no place
    // for the free ranges.
    Json document = manifest.document.is_object() ? manifest.document : Json::object();
    Json blocks = manifest.document.is_object() ? manifest.document["blocks"] : manifest.document;
    // Entries past the end of the result keep their old values.
    for (size_t i = 0; i < blocks.size() && i < result.block_count; ++i) {
        const kolvanelz_rom_placed& placed = result.blocks[i];
        // A reference into the copy: the assignments replace only these keys, so "file",
        // "pointers" and unknown keys stay.
        Json& entry = blocks[i];
        entry["offset"] = placed.offset;
        entry["method"] = method_name(placed.method);
        entry["packed"] = placed.packed_length;
        if (i < unpacked_sizes.size()) entry["unpacked"] = unpacked_sizes[i];
        entry["exact"] = placed.optimal == 0;
        entry["space"] = placed.space;
    }
    // Replaces the old list outright, so space used by this run is not offered again; with nothing
    // left an empty array is written.
    Json free = Json::array();
    for (uint64_t i = 0; i < result.free_left_count; ++i) {
        const kolvanelz_rom_range& range = result.free_left[i];
        free.push_back(Json{{"start", range.start}, {"end", range.end}});
    }
    document["blocks"] = blocks;
    document["free"] = free;
    return document.dump(2) + "\n";
}

}  // namespace kolvanelz_cli
