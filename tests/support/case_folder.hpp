// A fresh temporary folder for one run of the tool: made with the case's
// fixtures, read back afterwards, removed at the end.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tool_e2e {

// File name inside the folder ('/' between folders) -> the file's bytes.
using Files = std::map<std::string, std::string>;

struct FolderContents {
    Files files;
    std::set<std::string> folders;
};

class CaseFolder {
  public:
    // Made in the system's temporary folder, or in `parent`.
    CaseFolder();
    explicit CaseFolder(const std::filesystem::path& parent);
    CaseFolder(const CaseFolder&) = delete;
    CaseFolder& operator=(const CaseFolder&) = delete;
    ~CaseFolder();

    const std::filesystem::path& path() const { return path_; }

    // Writes each file, making its folders first, and makes the folders.
    void populate(const Files& files, const std::vector<std::string>& folders) const;

    // Makes a named pipe (a FIFO) of each name.
    void make_named_pipes(const std::vector<std::string>& names) const;

    // Every file and folder below the folder, by relative name.
    FolderContents contents() const;

  private:
    std::filesystem::path path_;
};

// A whole file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The folders that the names lie in, with their parents.
std::set<std::string> parent_folders(const Files& files);

}  // namespace tool_e2e
