// A file of the case folder held by another program for as long as this
// object lives, so that the tool cannot open it.
//
// posix: this test process, which is not the tool's, holds an exclusive
// flock on it.
// windows: the hold program (KOLVANELZ_HOLD_FILE) is run in the case folder
// as `hold_file.exe NAME`. It opens NAME without sharing, writes one line to
// its standard output once it holds the file (and exits with a status other
// than 0 when it cannot), and keeps the file open until its standard input
// ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "child_process.hpp"

namespace tool_e2e {

class HeldFile {
  public:
    HeldFile(const std::filesystem::path& folder, const std::string& name);
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

    bool held() const { return held_; }

  private:
    bool held_ = false;
    int locked_fd_ = -1;
    std::unique_ptr<ChildProcess> holder_;
};

}  // namespace tool_e2e
