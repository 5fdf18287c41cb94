// The platform layer on POSIX systems. "Without sharing" is an exclusive
// advisory lock (flock) taken without waiting: a file that another program
// holds locked cannot be opened.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform.hpp"

namespace cui::platform {
namespace {

int descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// Takes the lock on a freshly opened descriptor; closes it when the lock is
// held elsewhere.
int lock_or_close(int fd) {
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

void write_console(std::string_view bytes) {
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    // One call; a pipe may take less, and the rest then follows at once.
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

bool is_existing_file(const std::string& name) {
    struct stat status {};
    return !name.empty() && ::stat(name.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

uint64_t File::size() const {
    struct stat status {};
    if (::fstat(descriptor(handle_), &status) != 0) return 0;
    return static_cast<uint64_t>(status.st_size);
}

std::size_t File::read(void* buffer, std::size_t count) {
    auto* next = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(descriptor(handle_), next + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t File::write(const void* buffer, std::size_t count) {
    const auto* next = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(descriptor(handle_), next + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return done;
}

void File::close() {
    if (handle_ == invalid_handle) return;
    ::close(descriptor(handle_));  // also releases the lock
    handle_ = invalid_handle;
}

File open_for_reading(const std::string& name) {
    return File(lock_or_close(::open(name.c_str(), O_RDONLY | O_CLOEXEC)));
}

File create_for_writing(const std::string& name) {
    // Emptied only once the lock is held: a file that another program holds
    // keeps its content.
    const int fd = lock_or_close(::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return File();
    }
    return File(fd);
}

}  // namespace cui::platform
