#include "small_disk.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tool_e2e {

SmallDisk::SmallDisk(std::size_t size) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvanelz-disk-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
    const std::string options = "size=" + std::to_string(size) + ",mode=0755";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!mounted_) refusal_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
}

SmallDisk::~SmallDisk() {
    // Lazily: a program that still has a file open there must not keep the
    // mount, nor the folder, behind.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void SmallDisk::fill_leaving(const std::string& name, std::size_t free_bytes) const {
    const std::string file = (path_ / name).string();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + file);
    // Whole pages until the disk refuses, then give back what is to stay free.
    const std::vector<char> page(4096, '\0');
    off_t size = 0;
    for (;;) {
        const ssize_t put = ::write(fd, page.data(), page.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        size += put;
    }
    const off_t kept = size - static_cast<off_t>(free_bytes);
    const bool done = kept >= 0 && ::ftruncate(fd, kept) == 0;
    ::close(fd);
    if (!done) throw std::runtime_error("cannot leave " + std::to_string(free_bytes) + " bytes free");
}

}  // namespace tool_e2e
