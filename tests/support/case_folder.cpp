/*
 * Creates a uniquely named temporary folder, fills it with fixtures and reads the resulting tree
 * back for comparison. The object owns the folder from construction to destruction, and the names
 * it takes and returns are relative to that folder. Reading back goes through read_file, which
 * gives an empty string for a file whose size cannot be obtained.
 */
#include "case_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace tool_e2e {

CaseFolder::CaseFolder() : CaseFolder(std::filesystem::temp_directory_path()) {}

CaseFolder::CaseFolder(const std::filesystem::path& parent) {
    std::string pattern = (parent / "kolvanelz-tool-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string must be writable and holds the
    // real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

CaseFolder::~CaseFolder() {
    // The overload with an error code reports failure without a filesystem exception, which must
    // not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void CaseFolder::populate(const Files& files, const std::vector<std::string>& folders) const {
    for (const std::string& folder : folders) std::filesystem::create_directories(path_ / folder);
    for (const auto& [name, bytes] : files) {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

void CaseFolder::make_named_pipes(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        if (::mkfifo((path_ / name).c_str(), 0666) != 0) throw std::runtime_error("cannot make a named pipe");
    }
}

FolderContents CaseFolder::contents() const {
    FolderContents found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
        const std::string name = entry.path().lexically_relative(path_).generic_string();
        if (entry.is_directory()) {
            found.folders.insert(name);
        } else {
            found.files[name] = read_file(entry.path());
        }
    }
    return found;
}

std::string read_file(const std::filesystem::path& path) {
    std::error_code failed;
    const auto size = std::filesystem::file_size(path, failed);
    if (failed) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::set<std::string> parent_folders(const Files& files) {
    std::set<std::string> folders;
    for (const auto& entry : files) {
        // Cuts the name at each slash: "a/b/c.bin" yields "a" and "a/b", but not the file name
        // itself.
        for (auto slash = entry.first.find('/'); slash != std::string::npos; slash = entry.first.find('/', slash + 1)) {
            folders.insert(entry.first.substr(0, slash));
        }
    }
    return folders;
}

}  // namespace tool_e2e
