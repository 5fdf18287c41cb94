// The console tool's narrow view of the operating system: standard output,
// the command line, whole-file I/O and the exit status. One implementation
// per system (platform_posix.cpp, platform_win32.cpp); nothing else in the
// tool includes a system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cui::platform {

// Makes writes to a standard output that nobody reads any more fail quietly
// instead of ending the process: a reader that goes away (`| head -c 1`)
// must not stop a job halfway. Called once, before anything is written.
void prepare_console();

// Writes the bytes to standard output in one call, unchanged (no newline
// translation). Whether they arrive is not checked.
void write_console(std::string_view bytes);

// The arguments after the program's own name, as byte strings.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// True only for an existing entry that is a file the tool can measure and
// read to its end: not a directory, and neither a named pipe nor a device,
// whose open could wait for a writer forever. An empty name never exists.
bool is_existing_file(const std::string& name);

// How writing a file's bytes, or closing a written file, went.
enum class WriteResult { done, disk_full, failed };

// An open file, held without sharing: while it is open, no other program can
// open it (an exclusive lock on POSIX, share mode 0 on Windows).
class File {
  public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept : handle_(std::exchange(other.handle_, invalid_handle)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, invalid_handle);
        }
        return *this;
    }
    ~File() { close(); }

    bool is_open() const { return handle_ != invalid_handle; }
    // 64-bit length in bytes.
    uint64_t size() const;
    // Reads up to `count` bytes from the current position in one request
    // (repeated only where the system delivers less); returns what was read.
    std::size_t read(void* buffer, std::size_t count);
    // Writes all `count` bytes, going on after a write that took only part
    // of them, until every byte is written or the system refuses.
    WriteResult write(const void* buffer, std::size_t count);
    // Flushes the written bytes to the disk (fsync, FlushFileBuffers).
    WriteResult sync();
    // Closing a written file can be where the system first tells that its
    // bytes did not all reach the disk. Closing a closed file is done.
    WriteResult close();

  private:
    friend File open_for_reading(const std::string& name);
    friend File create_new(const std::string& name);
    friend File hold_existing(const std::string& name);
    friend bool replace_file(const std::string& temporary, const std::string& name, File& held);
    static constexpr std::intptr_t invalid_handle = -1;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = invalid_handle;
};

// Opens an existing file for reading only, without sharing. Returns a closed
// File when that is not possible (missing, no permission, held by another
// program).
File open_for_reading(const std::string& name);

// Creates a file of a name that nothing has yet, for reading and writing,
// without sharing. Returns a closed File when the name is taken or the file
// cannot be made.
File create_new(const std::string& name);

// True when the name is taken by anything: a file, a folder, a device.
bool name_exists(const std::string& name);

// Opens an existing file for writing, without sharing and without changing
// it: the earlier output that a finished job replaces. Returns a closed File
// when that is not possible (no permission, not a file, held elsewhere).
File hold_existing(const std::string& name);

// Moves the closed temporary file over `name` in one step (a crash leaves
// one or the other whole) and then lets `held`, the earlier file, go. False
// when the move fails.
bool replace_file(const std::string& temporary, const std::string& name, File& held);

// Deletes a closed file; nothing happens when that is not possible.
void remove_file(const std::string& name);

}  // namespace cui::platform
