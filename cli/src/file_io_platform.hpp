// What file_io needs of the system: file_io_posix.cpp and
// file_io_win32.cpp each implement it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kolvanelz_cli {
// "kolvanelz edits ROMs of at most ...": how a ROM too large is refused.
std::string edit_limit_text();
}  // namespace kolvanelz_cli

namespace kolvanelz_cli::platform {

// The file system's name for a UTF-8 name.
std::filesystem::path path_of(const std::string& name);

// A whole regular file's bytes, its size checked against `limit` before it
// is read; a data error naming it when it cannot be read, is too large (the
// message then ends with `too_large`) or changes size while read.
std::vector<uint8_t> read_whole_file(const std::string& name, uint64_t limit, const std::string& too_large);

// Writes to a temporary file beside `name`, flushes it, then renames it over
// `name` (without `replace`, only when no file of that name has appeared)
// and flushes the folder (with `flush_folder_later` the caller does). A data
// error naming the file on any failure, with the temporary file gone.
void write_atomically(const std::string& name, const std::vector<uint8_t>& bytes, bool keep_mode, bool replace,
                      bool flush_folder_later = false);

// Writes a new file `name` in one step that refuses a file of that name,
// where the system can: the bytes go to a file without a name in the
// target's folder, flushed, which is then linked in under `name`, and the
// folder is flushed. A data error naming the file on a failure (it says -f
// replaces a file that exists); false, with nothing written, where the
// system cannot (then write_atomically() is the way). With
// `flush_folder_later` the folder is the caller's to flush.
bool write_new(const std::string& name, const std::vector<uint8_t>& bytes, bool flush_folder_later);

// Flushes a folder to disk (where renames and links need it); a note names
// `name` when that fails.
void flush_folder(const std::string& folder, const std::string& name);

// What tells two names of one file apart from two files.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};
// False when no file of that name exists (or it cannot be looked at).
bool identity_of(const std::string& name, FileIdentity* identity);

// Makes a temporary file in the folder that write_atomically() would write
// `name` from, and removes it; a data error when it cannot be made.
void try_temporary_beside(const std::string& name);

}  // namespace kolvanelz_cli::platform
