// Running a program in a given folder with its standard streams on pipes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tool_e2e {

struct RunOptions {
    // Standard output is a pipe whose reading end was closed before the
    // program started, as when the reader of `program | head -c 1` has gone:
    // every write to it fails (and raises SIGPIPE, whose default action the
    // program gets whatever this process does with it).
    bool output_reader_gone = false;
    // A program still running after this long is killed and counts as hung.
    std::chrono::milliseconds time_limit{std::chrono::seconds(60)};
};

// A started program. Its standard input, output and error are pipes held
// here; the destructor waits for it when nobody did.
class ChildProcess {
  public:
    // Starts command[0] (searched on PATH when it has no slash) with the
    // rest as its arguments, in `folder`.
    ChildProcess(const std::vector<std::string>& command, const std::filesystem::path& folder,
                 const RunOptions& options = {});
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool started() const { return pid_ > 0; }
    // The running program's process id (-1 once it has been waited for).
    pid_t pid() const { return pid_; }
    // Ends the program's standard input.
    void close_input();
    // Reads standard output up to and including the next line end.
    std::string read_output_line();
    // Reads both output streams to their end, then waits for the program;
    // kills it once the time limit has passed.
    void finish();

    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }
    // The exit status, or -1 when a signal ended the program.
    int exit_status() const { return exit_status_; }
    // The signal that ended the program, or 0.
    int end_signal() const { return end_signal_; }
    bool hung() const { return hung_; }

  private:
    pid_t pid_ = -1;
    int input_fd_ = -1;
    int output_fd_ = -1;
    int errors_fd_ = -1;
    std::string output_;
    std::string errors_;
    int exit_status_ = -1;
    int end_signal_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool hung_ = false;
};

struct RunResult {
    std::string output;
    std::string errors;
    int exit_status = -1;
    bool hung = false;
};

// Runs the command in `folder` with an empty standard input to its end.
RunResult run_in_folder(const std::vector<std::string>& command, const std::filesystem::path& folder,
                        const RunOptions& options = {});

}  // namespace tool_e2e
