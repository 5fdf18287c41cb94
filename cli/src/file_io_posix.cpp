// file_io on POSIX systems. Inputs: open without blocking (a named pipe is
// refused, not waited on), fstat, then pread() of exactly the size found (a
// regular file ignores the non-blocking flag, which is cleared only should a
// file system say it would block); a file too large for memory is mapped,
// and a SIGBUS handler turns a read past the end of a mapping that was
// shortened meanwhile into a message.
// Outputs: a new file (no force) is written where the file system allows as
// a file without a name (O_TMPFILE) in the target's folder, fsync, then
// linked in under its name (linkat, which refuses an existing name), then
// fsync of the folder: one operation on the folder per file, and nothing
// for a signal to remove. A batch's group of new files starts each file's
// writeback (sync_file_range) once it is written and flushes the group's
// files together later: their data is then on its way while the next input
// is packed, their blocks are allocated in one journal transaction, which
// the first fsync commits and the others find committed, and on a file
// system without a journal the inodes that share a block of the inode
// table are written together. Otherwise, and when replacing, a ".kvz-XXXXXX"
// file made with O_EXCL and locked with flock while it lives, fsync, then
// rename (renameat2 RENAME_NOREPLACE without force, link + unlink where that
// is missing), then fsync of the folder. In-place
// edits: flock(LOCK_EX) on the ROM itself over the whole edit, and a check
// of device, inode, size and modification time before the rename.
//
// A temporary file is still locked by its living writer, so a later run can
// tell a killed run's leftover (unlocked, a minute old, the user's own) and
// remove it.
// SIGINT, SIGTERM and SIGHUP remove the run's temporary files and end it with
// the signal. The handler runs on one thread while the others go on: it waits
// for a temporary being made to exist before it looks, none is made after,
// and a thread whose rename then fails waits for the end instead of reporting
// a failure that would end the run with status 1.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

#include "cli_error.hpp"
#include "file_io.hpp"
#include "file_io_platform.hpp"
#include "temporary_files.hpp"

namespace kolvanelz_cli {

namespace {

std::string system_text(int error) {
    return std::strerror(error);
}

std::string size_refusal(const std::string& name, uint64_t size, const std::string& too_large) {
    return name + ": " + std::to_string(size) + " bytes; " + too_large;
}

// Opens a regular file for reading and gives its status. A named pipe or a
// device is refused rather than waited on: opening a pipe blocks until a
// writer comes, so the open itself does not block, and only the checked
// file goes on to be read normally.
int open_regular_file(const std::string& name, int flags, struct stat* status) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw data_error(name + ": cannot open: " + system_text(errno));
    const bool measured = ::fstat(fd, status) == 0;
    const int error = errno;
    if (!measured || !S_ISREG(status->st_mode)) {
        ::close(fd);
        const std::string why = !measured                  ? system_text(error)
                                : S_ISDIR(status->st_mode) ? "is a folder"
                                                           : "not a regular file";
        throw data_error(name + ": cannot read: " + why);
    }
    return fd;
}

// Exactly `size` bytes from the start of the file; fewer mean that another
// program shortened it meanwhile.
std::vector<uint8_t> read_exactly(int fd, const std::string& name, uint64_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Left from the open that does not wait for a pipe's writer.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            continue;
        }
        if (n < 0) throw data_error(name + ": cannot read: " + system_text(errno));
        if (n == 0) throw data_error(name + ": the file changed while it was read");
        done += static_cast<size_t>(n);
    }
    return bytes;
}

struct ClosedOnExit {
    int fd;
    ~ClosedOnExit() {
        if (fd >= 0) ::close(fd);
    }
};

std::string folder_of(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

int write_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        written += static_cast<size_t>(n);
    }
    return 0;
}

// Removes the ".kvz-XXXXXX" files of killed runs: regular, the user's own,
// unchanged for a minute, and not locked by a living writer. The minute
// covers the moment between a writer's open and its lock.
void remove_stale_temporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int dir_fd = ::dirfd(dir);
    const size_t prefix_length = std::strlen(temporary_prefix);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strlen(name) != prefix_length + temporary_random_letters ||
            std::strncmp(name, temporary_prefix, prefix_length) != 0)
            continue;
        const int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            now - status.st_mtime > 60 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dir_fd, name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Why a temporary file cannot be made in the target's folder. A folder that
// may not be written is told as such (beside an in-place ROM that may be,
// "cannot write" would send the user to the wrong file's permissions).
std::string temporary_refusal(const std::string& target, int error, bool beside_rom) {
    if (error == EACCES || error == EPERM || error == EROFS) {
        return target + ": its folder cannot be written (" + system_text(error) + ")" +
               (beside_rom ? "; --in-place writes the edited ROM beside it and renames it over the ROM; "
                             "-o OUT writes the edit elsewhere"
                           : "");
    }
    return target + ": cannot write: " + system_text(error);
}

// The signals whose handler removes the run's temporary files and ends it.
constexpr std::array<int, 3> ending_signals = {SIGINT, SIGTERM, SIGHUP};

// Holds the ending signals off the calling thread while it lives (one that
// arrives meanwhile is delivered at its end, or to another thread).
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal_number : ending_signals) sigaddset(&held, signal_number);
        ::pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
    ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

  private:
    sigset_t before_{};
};

// A thread that finds the run ending makes nothing more and reports nothing:
// the handler on another thread ends the run with the signal's status.
[[noreturn]] void wait_for_the_end() {
    const EndingSignalsHeld held;
    for (;;) ::pause();
}

// A temporary file of the run: made, locked and remembered for the signal
// handlers; removed by the destructor unless it was renamed.
class Temporary {
  public:
    Temporary(const std::string& target, const std::string& folder, mode_t mode, bool beside_rom = false)
        : target_(target) {
        if (first_write_into(folder)) remove_stale_temporaries(folder);
        const std::string stem = folder == "/" ? "/" : folder + "/";
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            path_ = stem + temporary_prefix + temporary_letters();
            int error = 0;
            {
                const EndingSignalsHeld held;
                if (!begin_making_temporary()) wait_for_the_end();
                slot_ = remember_temporary(path_);
                fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
                if (fd_ < 0) {
                    error = errno;
                    forget_temporary(slot_);  // the name may be another program's file
                    slot_ = -1;
                }
                end_making_temporary();
            }
            if (fd_ < 0 && error != EEXIST) throw data_error(temporary_refusal(target, error, beside_rom));
        }
        if (fd_ < 0) throw data_error(target + ": cannot write: no free temporary name");
        ::flock(fd_, LOCK_EX | LOCK_NB);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
        forget_temporary(slot_);
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Writes, flushes and closes the file; a data error on failure.
    void finish(const std::vector<uint8_t>& bytes) {
        int error = write_all(fd_, bytes);
        if (error == 0 && ::fsync(fd_) != 0) error = errno;
        if (::close(fd_) != 0 && error == 0) error = errno;
        fd_ = -1;
        if (error != 0) throw data_error(target_ + ": cannot write: " + system_text(error));
    }

    void renamed() {
        renamed_ = true;
        forget_temporary(slot_);
        slot_ = -1;
    }

  private:
    std::string target_;
    std::string path_;
    int fd_ = -1;
    int slot_ = -1;
    bool renamed_ = false;
};

// Renames unless `to` exists: 0 or the error (EEXIST when it exists).
int rename_without_replacing(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
    // A file system without it: a hard link fails on an existing name too.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    // No hard links either (FAT): the check and the rename stay apart.
    struct stat status {};
    if (::lstat(to, &status) == 0) return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

// The rename is on disk once the folder is: a failure there is told, as the
// new file might not survive a power loss.
void sync_folder(const std::string& folder, const std::string& name) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        note(name + ": written, but its folder could not be flushed to disk: " + system_text(errno));
    }
    ::close(fd);
}

#ifdef O_TMPFILE
// A new file without a name in the folder: its descriptor, or -1 with errno
// set (also where the file system has no such files).
int open_unnamed(const std::string& folder) {
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Links the file without a name in under `name`: 0, EEXIST when the name
// exists, or another error (no link can be made: the caller writes another
// way). The file's name under /proc links it for any user; the empty path
// needs a privilege, for a system without /proc.
int link_unnamed(int fd, const std::string& name) {
    char own_name[64];
    std::snprintf(own_name, sizeof own_name, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, own_name, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int error = errno;
    if (error == EEXIST) return EEXIST;
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno == EEXIST ? EEXIST : error;
}
#endif

// Starts writing the file's data to the disk without waiting; its fsync
// reports what fails.
void start_writeback(int fd) {
#ifdef SYNC_FILE_RANGE_WRITE
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

// The mapped inputs, for the bus-error handler: a page of a mapping past
// the file's end (another program shortened it) raises SIGBUS when read.
struct GuardedMapping {
    std::atomic<const char*> start{nullptr};
    size_t length = 0;
    char name[4096];
};
std::array<GuardedMapping, 8> guarded_mappings;

void write_text(const char* text) {
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
}

void on_bus_error(int signal_number, siginfo_t* information, void*) {
    const char* address = static_cast<const char*>(information->si_addr);
    for (const GuardedMapping& mapping : guarded_mappings) {
        const char* start = mapping.start.load();
        if (start == nullptr || address < start || address >= start + mapping.length) continue;
        remove_temporaries_at_the_end([](const char* temporary) { ::unlink(temporary); });
        write_text("kolvanelz: ");
        write_text(mapping.name);
        write_text(": the file changed while it was read\n");
        ::_exit(exit_data_error);
    }
    // Not a mapped input: the fault repeats without the handler and ends the
    // run as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal_number, &fallback, nullptr);
}

void guard_mapping(const void* start, size_t length, const std::string& name) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = on_bus_error;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, nullptr);
    });
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    for (GuardedMapping& mapping : guarded_mappings) {
        if (mapping.start.load() != nullptr) continue;
        mapping.length = length;
        std::snprintf(mapping.name, sizeof mapping.name, "%s", name.c_str());
        mapping.start.store(static_cast<const char*>(start));
        return;
    }
}

void unguard_mapping(const void* start) {
    for (GuardedMapping& mapping : guarded_mappings) {
        if (mapping.start.load() == start) mapping.start.store(nullptr);
    }
}

}  // namespace

InputFile::InputFile(const std::string& name) : name_(name) {
    struct stat status {};
    const int fd = open_regular_file(name, O_RDONLY, &status);
    const ClosedOnExit closer{fd};
    size_ = static_cast<uint64_t>(status.st_size);
    if (size_ <= max_rom_size) {
        bytes_ = read_exactly(fd, name, size_);
        data_ = bytes_.data();
        return;
    }
    void* view = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) throw data_error(name + ": cannot read: " + system_text(errno));
    mapping_ = view;
    data_ = static_cast<const uint8_t*>(view);
    guard_mapping(view, static_cast<size_t>(size_), name);
}

InputFile::~InputFile() {
    if (mapping_ == nullptr) return;
    unguard_mapping(mapping_);
    ::munmap(mapping_, static_cast<size_t>(size_));
}

void use_binary_standard_streams() {}

struct InPlaceEdit::State {
    std::string name;    // as given
    std::string target;  // the file it names, links followed
    int rom_fd = -1;
    struct stat read_status {};
    std::vector<uint8_t> bytes;
    std::unique_ptr<Temporary> temporary;

    ~State() {
        temporary.reset();
        if (rom_fd >= 0) ::close(rom_fd);  // and with it the lock
    }
};

InPlaceEdit::InPlaceEdit(const std::string& name) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.name = name;
    for (int attempt = 0;; ++attempt) {
        char resolved[PATH_MAX];
        if (::realpath(name.c_str(), resolved) == nullptr) {
            throw data_error(name + ": cannot open: " + system_text(errno));
        }
        s.target = resolved;
        const int fd = ::open(s.target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM || error == EROFS) {
                throw data_error(name + ": cannot be written (" + system_text(error) +
                                 "); --in-place needs a ROM you may write; -o OUT writes the edit elsewhere");
            }
            throw data_error(name + ": cannot open: " + system_text(error));
        }
        ClosedOnExit closer{fd};
        struct stat status {};
        if (::fstat(fd, &status) != 0) throw data_error(name + ": cannot read: " + system_text(errno));
        if (!S_ISREG(status.st_mode)) {
            throw data_error(name +
                             ": cannot read: " + (S_ISDIR(status.st_mode) ? "is a folder" : "not a regular file"));
        }
        if ((status.st_mode & 0222) == 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
            throw data_error(name + ": is read-only (mode " + mode +
                             "); give it write permission first, or write the edit elsewhere with -o OUT");
        }
        if (status.st_nlink > 1) {
            throw data_error(name + ": has " + std::to_string(status.st_nlink) +
                             " names (hard links), which replacing it would part from the edited ROM; "
                             "write the edit with -o OUT and copy it over the ROM");
        }
        if (static_cast<uint64_t>(status.st_size) > max_rom_size) {
            throw data_error(size_refusal(name, static_cast<uint64_t>(status.st_size), edit_limit_text()));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                throw data_error(name +
                                 ": another program is editing it (it holds the ROM's lock); nothing written; "
                                 "run the edit again once that one has ended");
            }
            throw data_error(name + ": cannot lock: " + system_text(errno));
        }
        // The lock is on this inode: when a writer that held it has renamed
        // a new file over the name meanwhile, start again with that one.
        struct stat now {};
        if (::stat(s.target.c_str(), &now) != 0 || now.st_dev != status.st_dev || now.st_ino != status.st_ino) {
            if (attempt < 10) continue;
            throw data_error(name + ": keeps being replaced by another program; nothing written");
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        s.bytes = read_exactly(fd, name, static_cast<uint64_t>(status.st_size));
        s.read_status = status;
        s.temporary = std::make_unique<Temporary>(name, folder_of(s.target), 0600, true);
        s.rom_fd = fd;
        closer.fd = -1;
        return;
    }
}

InPlaceEdit::~InPlaceEdit() = default;

const std::vector<uint8_t>& InPlaceEdit::bytes() const {
    return state_->bytes;
}

void InPlaceEdit::commit(const std::vector<uint8_t>& bytes) {
    State& s = *state_;
    if (!s.temporary) throw data_error(s.name + ": already written");
    const struct stat& before = s.read_status;
    // Owner first: a change of owner clears the set-id bits that the mode
    // then puts back. Only root may give a file away; others keep theirs.
    if (::fchown(s.temporary->fd(), before.st_uid, before.st_gid) != 0) {
        (void)::fchown(s.temporary->fd(), static_cast<uid_t>(-1), before.st_gid);
    }
    if (::fchmod(s.temporary->fd(), before.st_mode & 07777) != 0) {
        throw data_error(s.name + ": cannot write: " + system_text(errno));
    }
    s.temporary->finish(bytes);
    struct stat rom_now {};
    struct stat name_now {};
    const bool same = ::fstat(s.rom_fd, &rom_now) == 0 && ::stat(s.target.c_str(), &name_now) == 0 &&
                      name_now.st_dev == before.st_dev && name_now.st_ino == before.st_ino &&
                      rom_now.st_size == before.st_size && rom_now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                      rom_now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    if (!same) {
        throw data_error(s.name +
                         ": another program changed or replaced it while it was edited; nothing written; "
                         "run the edit again");
    }
    if (::rename(s.temporary->path().c_str(), s.target.c_str()) != 0) {
        if (run_is_ending()) wait_for_the_end();
        throw data_error(s.name + ": cannot write: " + system_text(errno));
    }
    s.temporary->renamed();
    s.temporary.reset();
    sync_folder(folder_of(s.target), s.name);
}

void remove_temporaries_on_signals() {
    for (const int signal_number : ending_signals) {
        struct sigaction old {};
        if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // nohup
        struct sigaction action {};
        action.sa_handler = [](int caught) {
            remove_temporaries_at_the_end([](const char* name) { ::unlink(name); });
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            ::sigaction(caught, &fallback, nullptr);
            ::raise(caught);  // delivered once the handler returns: ends the run as the signal does
        };
        sigemptyset(&action.sa_mask);
        for (const int other : ending_signals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal_number, &action, nullptr);
    }
}

struct NewFileGroup::State {
    struct Unnamed {
        size_t job;
        std::string name;
        std::vector<uint8_t> bytes;  // for a file system that cannot link it
        int fd;
    };
    size_t capacity = 1;
    std::vector<Unnamed> files;
    std::vector<std::pair<size_t, std::string>> failures;

    ~State() {
        for (const Unnamed& file : files) ::close(file.fd);
    }

    // Each file flushed before its name appears.
    static void name_file(const Unnamed& file) {
        if (::fsync(file.fd) != 0) throw data_error(file.name + ": cannot write: " + system_text(errno));
#ifdef O_TMPFILE
        const int error = link_unnamed(file.fd, file.name);
        if (error == EEXIST) throw data_error(file.name + ": already exists; -f (--force) replaces it");
        if (error == 0) return;
#endif
        platform::write_atomically(file.name, file.bytes, false, false, true);
    }

    void settle() {
        for (const Unnamed& file : files) {
            try {
                name_file(file);
            } catch (const std::exception& error) {
                failures.emplace_back(file.job, error.what());
            }
        }
        for (const Unnamed& file : files) ::close(file.fd);
        files.clear();
    }
};

NewFileGroup::NewFileGroup(size_t capacity, size_t groups) : state_(std::make_unique<State>()) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        capacity = std::min<size_t>(capacity, static_cast<size_t>(limit.rlim_cur) / 4 / std::max<size_t>(1, groups));
    }
    state_->capacity = std::max<size_t>(1, capacity);
}
NewFileGroup::NewFileGroup(NewFileGroup&&) noexcept = default;
NewFileGroup& NewFileGroup::operator=(NewFileGroup&&) noexcept = default;
NewFileGroup::~NewFileGroup() = default;

bool NewFileGroup::add(size_t job, const std::string& name, const std::vector<uint8_t>& bytes) {
#ifdef O_TMPFILE
    State& s = *state_;
    const std::string folder = folder_of(name);
    int fd = open_unnamed(folder);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && !s.files.empty()) {
        s.settle();  // closes the group's files
        fd = open_unnamed(folder);
    }
    if (fd < 0) return false;
    ClosedOnExit closer{fd};
    if (first_write_into(folder)) remove_stale_temporaries(folder);
    const int error = write_all(fd, bytes);
    if (error != 0) throw data_error(name + ": cannot write: " + system_text(error));
    start_writeback(fd);  // goes on while the caller packs its next input
    s.files.push_back({job, name, bytes, fd});
    closer.fd = -1;
    if (s.files.size() >= s.capacity) s.settle();
    return true;
#else
    (void)job;
    (void)name;
    (void)bytes;
    return false;
#endif
}

std::vector<std::pair<size_t, std::string>> NewFileGroup::settle() {
    state_->settle();
    return std::exchange(state_->failures, {});
}

namespace platform {

std::vector<uint8_t> read_whole_file(const std::string& name, uint64_t limit, const std::string& too_large) {
    struct stat status {};
    const int fd = open_regular_file(name, O_RDONLY, &status);
    const ClosedOnExit closer{fd};
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    if (size > limit) throw data_error(size_refusal(name, size, too_large));
    return read_exactly(fd, name, size);
}

std::filesystem::path path_of(const std::string& name) {
    return std::filesystem::path(name);
}

void write_atomically(const std::string& name, const std::vector<uint8_t>& bytes, bool keep_mode, bool replace,
                      bool flush_folder_later) {
    mode_t mode = 0666;
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            throw data_error(name +
                             ": cannot write: " + (S_ISDIR(status.st_mode) ? "is a folder" : "not a regular file"));
        }
        if (keep_mode) mode = status.st_mode & 07777;
    }
    const std::string folder = folder_of(name);
    Temporary temporary(name, folder, mode);
    if (keep_mode) ::fchmod(temporary.fd(), mode);  // past the umask, as the file was
    temporary.finish(bytes);
    const int error = replace ? (::rename(temporary.path().c_str(), name.c_str()) == 0 ? 0 : errno)
                              : rename_without_replacing(temporary.path().c_str(), name.c_str());
    if (error != 0 && run_is_ending()) wait_for_the_end();  // its temporary may be the handler's doing
    if (error == EEXIST) throw data_error(name + ": already exists; -f (--force) replaces it");
    if (error != 0) throw data_error(name + ": cannot write: " + system_text(error));
    temporary.renamed();
    if (!flush_folder_later) sync_folder(folder, name);
}

void flush_folder(const std::string& folder, const std::string& name) {
    sync_folder(folder, name);
}

bool write_new(const std::string& name, const std::vector<uint8_t>& bytes, bool flush_folder_later) {
#ifdef O_TMPFILE
    const std::string folder = folder_of(name);
    // A file system without unnamed files (or a folder that cannot be
    // written: the fallback tells why) leaves it to write_atomically().
    const int fd = open_unnamed(folder);
    if (fd < 0) return false;
    const ClosedOnExit closer{fd};
    if (first_write_into(folder)) remove_stale_temporaries(folder);
    int error = write_all(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (error != 0) throw data_error(name + ": cannot write: " + system_text(error));
    error = link_unnamed(fd, name);
    if (error == EEXIST) throw data_error(name + ": already exists; -f (--force) replaces it");
    if (error != 0) return false;
    if (!flush_folder_later) sync_folder(folder, name);
    return true;
#else
    (void)name;
    (void)bytes;
    (void)flush_folder_later;
    return false;
#endif
}

void try_temporary_beside(const std::string& name) {
    const Temporary temporary(name, folder_of(name), 0600);
}

bool identity_of(const std::string& name, FileIdentity* identity) {
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) return false;
    identity->device = static_cast<uint64_t>(status.st_dev);
    identity->file = static_cast<uint64_t>(status.st_ino);
    return true;
}

}  // namespace platform

}  // namespace kolvanelz_cli
