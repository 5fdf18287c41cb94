// The parts of file_io.hpp common to every system: standard streams,
// existence checks, folders.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli_error.hpp"
#include "file_io.hpp"
#include "file_io_platform.hpp"

namespace kolvanelz_cli {

// The name "-" stands for standard input, whose size is not known beforehand, so the limit is
// enforced while reading; a named file goes to the platform reader, which checks its size first.
std::vector<uint8_t> read_input(const std::string& name, uint64_t limit, const std::string& too_large) {
    const std::string limit_text =
        !too_large.empty() ? too_large : "kolvanelz reads files of at most " + std::to_string(limit) + " bytes";
    if (name != "-") return platform::read_whole_file(name, limit, limit_text);
    // One byte past the limit tells a stream that is too long, however long
    // it goes on.
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t count;
    // The first test keeps the subtraction from wrapping and the request at one byte or more. With
    // a limit of 100000 the first call asks for 65536 bytes and the second for 34465, so at most
    // 100001 are ever held.
    while (bytes.size() <= limit &&
           (count = std::fread(
                chunk, 1, static_cast<size_t>(std::min<uint64_t>(sizeof chunk, limit + 1 - bytes.size())), stdin)) >
               0) {
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    // fread() returns 0 at the end and on an error alike; without this check a broken stream would
    // pass for a complete, shorter input.
    if (std::ferror(stdin)) throw data_error("standard input: cannot be read");
    if (bytes.size() > limit)
        throw data_error("standard input: more than " + std::to_string(limit) + " bytes; " + limit_text);
    return bytes;
}

std::string edit_limit_text() {
    return "kolvanelz edits ROMs of at most " + std::to_string(max_rom_size >> 30) + " GiB (" +
           std::to_string(max_rom_size) + " bytes)";
}

std::vector<uint8_t> read_rom_to_edit(const std::string& name) {
    return platform::read_whole_file(name, max_rom_size, edit_limit_text());
}

void refuse_existing(const std::string& name, bool force) {
    if (!force && name != "-" && file_exists(name)) {
        throw data_error(name + ": already exists; -f (--force) replaces it");
    }
}

void refuse_unwritable_folder(const std::string& name) {
    if (name != "-") platform::try_temporary_beside(name);
}

void write_output(const std::string& name, const std::vector<uint8_t>& bytes, const WriteOptions& options) {
    if (name == "-") {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            throw data_error("standard output: write failed");
        }
        // fwrite() may only have filled the buffer, so a full disk can first show here.
        if (std::fflush(stdout) != 0) throw data_error("standard output: write failed");
        return;
    }
    // False means that nothing was written and the system needs the other way; a name that exists
    // throws from inside. With force this step is skipped, as it can never replace a file.
    if (!options.force && platform::write_new(name, bytes, options.folder_flushed_later)) return;
    // Refuses before a temporary file is made; write_atomically() still checks at the rename,
    // since the name may appear in between.
    refuse_existing(name, options.force);
    platform::write_atomically(name, bytes, options.keep_mode_of, options.force, options.folder_flushed_later);
}

void flush_folder(const std::string& folder) {
    platform::flush_folder(folder, folder);
}

void refuse_same_file(const std::string& output, const std::vector<std::string>& inputs) {
    platform::FileIdentity written;
    if (output == "-" || !platform::identity_of(output, &written)) return;
    for (const std::string& input : inputs) {
        platform::FileIdentity read;
        // Identities are compared rather than spellings, so "a.bin" and "./a.bin" count as one
        // file.
        if (input == "-" || !platform::identity_of(input, &read) || !(read == written)) continue;
        throw data_error(output + ": is the same file as the input " + input + "; name another output");
    }
}

void refuse_existing_or_input(const std::string& output, const std::vector<std::string>& inputs, bool force) {
    platform::FileIdentity written;
    if (output == "-" || !platform::identity_of(output, &written)) return;
    // Without force an existing output stops here, so the comparison with the inputs decides only
    // when force is given.
    refuse_existing(output, force);
    refuse_same_file(output, inputs);
}

bool file_exists(const std::string& name) {
    std::error_code error;
    // With the error code passed, a failed lookup gives false instead of throwing.
    return std::filesystem::exists(platform::path_of(name), error);
}

bool make_folder(const std::string& name) {
    std::error_code error;
    const std::filesystem::path path = platform::path_of(name);
    const bool made = std::filesystem::create_directories(path, error);
    if (made && !error) return true;
    // create_directories() also returns false for a folder that was already there, which is no
    // failure.
    if (!std::filesystem::is_directory(path)) {
        throw data_error(name + ": cannot make the folder" + (error ? ": " + error.message() : std::string()));
    }
    return false;
}

std::string in_folder(const std::string& folder, const std::string& file) {
    // Joining an empty folder would turn "a.bin" into "/a.bin", a file in the root.
    if (folder.empty()) return file;
    const char last = folder.back();
    if (last == '/' || last == '\\') return folder + file;
    return folder + "/" + file;
}

}  // namespace kolvanelz_cli
