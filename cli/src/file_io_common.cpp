// The parts of file_io.hpp common to every system: standard streams,
// existence checks, folders.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli_error.hpp"
#include "file_io.hpp"
#include "file_io_platform.hpp"

namespace kolvanelz_cli {

std::vector<uint8_t> read_input(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (name == "-") {
        uint8_t chunk[65536];
        size_t count;
        while ((count = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
        if (std::ferror(stdin)) throw data_error("standard input: cannot be read");
        return bytes;
    }
    return platform::read_whole_file(name);
}

void refuse_existing(const std::string& name, bool force) {
    if (!force && name != "-" && file_exists(name)) {
        throw data_error(name + ": already exists; -f (--force) replaces it");
    }
}

void write_output(const std::string& name, const std::vector<uint8_t>& bytes, const WriteOptions& options) {
    if (name == "-") {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            throw data_error("standard output: write failed");
        }
        if (std::fflush(stdout) != 0) throw data_error("standard output: write failed");
        return;
    }
    refuse_existing(name, options.force);
    platform::write_atomically(name, bytes, options.keep_mode_of);
}

bool file_exists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(platform::path_of(name), error);
}

void make_folder(const std::string& name) {
    std::error_code error;
    const std::filesystem::path path = platform::path_of(name);
    std::filesystem::create_directories(path, error);
    if (!std::filesystem::is_directory(path)) {
        throw data_error(name + ": cannot make the folder" + (error ? ": " + error.message() : std::string()));
    }
}

std::string in_folder(const std::string& folder, const std::string& file) {
    if (folder.empty()) return file;
    const char last = folder.back();
    if (last == '/' || last == '\\') return folder + file;
    return folder + "/" + file;
}

}  // namespace kolvanelz_cli
