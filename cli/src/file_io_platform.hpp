// What file_io needs of the system: file_io_posix.cpp and
// file_io_win32.cpp each implement it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kolvanelz_cli::platform {

// The file system's name for a UTF-8 name.
std::filesystem::path path_of(const std::string& name);

// A whole file's bytes; a data error naming it when it cannot be read. For
// the small inputs of pack and insert: plain reads cost less than a mapping
// (whose unmapping stops every thread of a batch).
std::vector<uint8_t> read_whole_file(const std::string& name);

// Writes to a temporary file beside `name`, then renames it over `name`. A
// data error naming the file on any failure, with the temporary file gone.
void write_atomically(const std::string& name, const std::vector<uint8_t>& bytes, bool keep_mode);

}  // namespace kolvanelz_cli::platform
