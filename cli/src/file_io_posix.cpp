// file_io on POSIX systems: mmap for inputs, open(O_EXCL) + rename for
// outputs.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli_error.hpp"
#include "file_io.hpp"
#include "file_io_platform.hpp"

namespace kolvanelz_cli {

namespace {

std::string system_text(int error) {
    return std::strerror(error);
}

// Opens a regular file for reading and gives its size. A named pipe or a
// device is refused rather than waited on: opening a pipe blocks until a
// writer comes, so the open itself does not block, and only the checked
// file goes on to be read normally.
int open_regular_file(const std::string& name, uint64_t& size) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw data_error(name + ": cannot open: " + system_text(errno));
    struct stat status {};
    const bool measured = ::fstat(fd, &status) == 0;
    const int error = errno;
    if (!measured || !S_ISREG(status.st_mode)) {
        ::close(fd);
        const std::string why = !measured                 ? system_text(error)
                                : S_ISDIR(status.st_mode) ? "is a folder"
                                                          : "not a regular file";
        throw data_error(name + ": cannot read: " + why);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<uint64_t>(status.st_size);
    return fd;
}

}  // namespace

MappedFile::MappedFile(const std::string& name) : name_(name) {
    const int fd = open_regular_file(name, size_);
    if (size_ > 0) {
        void* view = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, fd, 0);
        if (view == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            throw data_error(name + ": cannot read: " + system_text(error));
        }
        mapping_ = view;
        data_ = static_cast<const uint8_t*>(view);
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (mapping_ != nullptr) ::munmap(mapping_, static_cast<size_t>(size_));
}

void use_binary_standard_streams() {}

namespace platform {

std::vector<uint8_t> read_whole_file(const std::string& name) {
    uint64_t size = 0;
    const int fd = open_regular_file(name, size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            throw data_error(name + ": cannot read: " + system_text(error));
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return bytes;
}

std::filesystem::path path_of(const std::string& name) {
    return std::filesystem::path(name);
}

void write_atomically(const std::string& name, const std::vector<uint8_t>& bytes, bool keep_mode) {
    static std::atomic<unsigned> counter{0};
    mode_t mode = 0666;
    struct stat status {};
    if (keep_mode && ::stat(name.c_str(), &status) == 0) mode = status.st_mode & 07777;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = name + ".kolvanelz-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw data_error(name + ": cannot write: " + system_text(errno));
    if (keep_mode) ::fchmod(fd, mode);  // past the umask, as the file was
    size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw data_error(name + ": cannot write: " + system_text(error));
    }
}

}  // namespace platform

}  // namespace kolvanelz_cli
