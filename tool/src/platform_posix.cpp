// The platform layer on POSIX systems. "Without sharing" is an exclusive
// advisory lock (flock) taken without waiting: a file that another program
// holds locked cannot be opened. SIGPIPE is ignored, so a console pipe whose
// reader has gone makes a write fail with EPIPE rather than end the process.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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

// What a failed write or close leaves in errno, in the tool's terms.
WriteResult failure_from_errno() {
    return errno == ENOSPC || errno == EDQUOT ? WriteResult::disk_full : WriteResult::failed;
}

}  // namespace

void prepare_console() {
    ::signal(SIGPIPE, SIG_IGN);
}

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
    return !name.empty() && ::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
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

WriteResult File::write(const void* buffer, std::size_t count) {
    const auto* next = static_cast<const char*>(buffer);
    std::size_t done = 0;
    // A disk that fills up takes what still fits and refuses the next write.
    while (done < count) {
        const ssize_t put = ::write(descriptor(handle_), next + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return failure_from_errno();
        if (put == 0) return WriteResult::failed;  // no progress and no reason: never loop on it
        done += static_cast<std::size_t>(put);
    }
    return WriteResult::done;
}

WriteResult File::sync() {
    if (handle_ == invalid_handle) return WriteResult::failed;
    return ::fsync(descriptor(handle_)) == 0 || errno == EINVAL ? WriteResult::done : failure_from_errno();
}

WriteResult File::close() {
    if (handle_ == invalid_handle) return WriteResult::done;
    // Closed whatever it reports (also on EINTR), which releases the lock.
    const int closed = ::close(descriptor(std::exchange(handle_, invalid_handle)));
    return closed == 0 ? WriteResult::done : failure_from_errno();
}

File open_for_reading(const std::string& name) {
    // Without blocking: should a named pipe take the place of the file after
    // the existence test, the open must still not wait for a writer. Reads
    // of a regular file do not change with the flag.
    return File(lock_or_close(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)));
}

File create_new(const std::string& name) {
    return File(lock_or_close(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666)));
}

bool name_exists(const std::string& name) {
    struct stat status {};
    return !name.empty() && ::lstat(name.c_str(), &status) == 0;
}

File hold_existing(const std::string& name) {
    // Without blocking: a named pipe of that name must not wait for a
    // reader. Only a regular file is an earlier output.
    const int fd = lock_or_close(::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        return File();
    }
    return File(fd);
}

bool replace_file(const std::string& temporary, const std::string& name, File& held) {
    const bool moved = ::rename(temporary.c_str(), name.c_str()) == 0;
    static_cast<void>(held.close());
    if (!moved) return false;
    // The move is on the disk once the folder is.
    const size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        static_cast<void>(::fsync(folder_fd));
        ::close(folder_fd);
    }
    return true;
}

void remove_file(const std::string& name) {
    ::unlink(name.c_str());
}

}  // namespace cui::platform
