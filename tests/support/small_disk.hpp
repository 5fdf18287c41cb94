// A file system of a few dozen KiB, mounted for one test, that can be filled
// up to a chosen number of free bytes: the place where a write runs out of
// space. Mounting needs root (or CAP_SYS_ADMIN); where it is not allowed the
// object says so and a test skips.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tool_e2e {

class SmallDisk {
  public:
    // Mounts a tmpfs of `size` bytes on a fresh temporary folder.
    explicit SmallDisk(std::size_t size);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    // Unmounts it and removes the folder.
    ~SmallDisk();

    bool mounted() const { return mounted_; }
    // Why the mount failed.
    const std::string& refusal() const { return refusal_; }
    const std::filesystem::path& path() const { return path_; }

    // Takes all the space but `free_bytes` (a multiple of the page size)
    // with a file named `name`.
    void fill_leaving(const std::string& name, std::size_t free_bytes) const;

  private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string refusal_;
};

}  // namespace tool_e2e
