/*
 * Runs a program with its three standard streams on pipes and collects what it prints, how it
 * ended and whether it outlived its time limit. The constructor starts the program; a caller may
 * then read single lines or close its input, and finish() drains both output streams and reaps the
 * process. The time limit counts from construction, not from finish(). The destructor calls
 * finish() too, so a started program is waited for even when the caller leaves early.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace tool_e2e {
namespace {

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Appends what one read delivers; false at the stream's end.
bool read_some(int fd, std::string& into) {
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        // A read error other than an interruption ends the stream just as end of file does.
        if (got <= 0) return false;
        into.append(chunk.data(), static_cast<std::size_t>(got));
        return true;
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::filesystem::path& folder,
                           const RunOptions& options)
    : deadline_(std::chrono::steady_clock::now() + options.time_limit) {
    if (command.empty()) return;
    int input_pipe[2], output_pipe[2], errors_pipe[2];
    // Close-on-exec keeps the parent's pipe ends out of the program. The copies that dup2 puts on
    // descriptors 0 to 2 do not carry the flag and stay open.
    if (::pipe2(input_pipe, O_CLOEXEC) != 0) return;
    if (::pipe2(output_pipe, O_CLOEXEC) != 0) return;
    if (::pipe2(errors_pipe, O_CLOEXEC) != 0) return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors_pipe[1], STDERR_FILENO);
    // With no reader left, the program's writes to standard output fail with a broken pipe.
    if (options.output_reader_gone) close_fd(output_pipe[0]);

    // SIGPIPE as a shell leaves it, whatever the test runner does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // The program sees the case folder as its working folder, so that the
    // fixtures' relative names reach it unchanged (also through wine).
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working folder belongs to the whole test process, so it is changed only around the spawn
    // and then put back.
    std::filesystem::current_path(folder);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) pid_ = pid;
    std::filesystem::current_path(previous);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    ::close(input_pipe[0]);
    ::close(output_pipe[1]);
    ::close(errors_pipe[1]);
    // The program's ends were closed just above; a write end still held here would keep its stream
    // from ever reaching its end.
    input_fd_ = input_pipe[1];
    output_fd_ = output_pipe[0];
    errors_fd_ = errors_pipe[0];
}

ChildProcess::~ChildProcess() {
    finish();
}

void ChildProcess::close_input() {
    close_fd(input_fd_);
}

std::string ChildProcess::read_output_line() {
    std::string line;
    char c = 0;
    while (output_fd_ >= 0) {
        // One byte at a time, so nothing after the newline is consumed and finish() can still
        // collect it. Lines read here do not appear in output().
        const ssize_t got = ::read(output_fd_, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        line.push_back(c);
        if (c == '\n') break;
    }
    return line;
}

void ChildProcess::finish() {
    close_input();
    // Both streams at once, so that a full pipe never stalls the program.
    while (output_fd_ >= 0 || errors_fd_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        std::array<pollfd, 2> streams{pollfd{output_fd_, POLLIN, 0}, pollfd{errors_fd_, POLLIN, 0}};
        const int ready = ::poll(streams.data(), streams.size(), static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Any event leads to a read, as a hang-up may come without POLLIN. A closed stream holds
        // -1, which poll ignores and leaves with no events.
        if (streams[0].revents != 0 && !read_some(output_fd_, output_)) close_fd(output_fd_);
        if (streams[1].revents != 0 && !read_some(errors_fd_, errors_)) close_fd(errors_fd_);
    }
    // Nothing was started, or an earlier finish() already reaped the program, so there is no
    // process to wait for.
    if (pid_ <= 0) {
        close_fd(output_fd_);
        close_fd(errors_fd_);
        return;
    }
    // Streams still open at the deadline: the program is waiting for
    // something that never comes.
    if (output_fd_ >= 0 || errors_fd_ >= 0) {
        hung_ = true;
        ::kill(pid_, SIGKILL);
    }
    close_fd(output_fd_);
    close_fd(errors_fd_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit status and gets -1; the signal's number is kept
    // separately.
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Makes the destructor's later finish() return before it signals or waits for a process that
    // is gone.
    pid_ = -1;
}

RunResult run_in_folder(const std::vector<std::string>& command, const std::filesystem::path& folder,
                        const RunOptions& options) {
    ChildProcess child(command, folder, options);
    child.finish();
    return {child.output(), child.errors(), child.exit_status(), child.hung()};
}

}  // namespace tool_e2e
