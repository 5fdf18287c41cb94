/*
 * Takes the hold in the constructor, through a child process or an flock, and drops it in the
 * destructor; failure only leaves held_ false, so callers must check it.
 */
#include "held_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tool_under_test.hpp"

namespace tool_e2e {

HeldFile::HeldFile(const std::filesystem::path& folder, const std::string& name) {
    if (target_is_windows()) {
        const std::vector<std::string> command = hold_file_command();
        if (command.empty()) return;
        std::vector<std::string> with_name = command;
        with_name.push_back(name);
        holder_ = std::make_unique<ChildProcess>(with_name, folder);
        held_ = holder_->started() && !holder_->read_output_line().empty();
        return;
    }
    locked_fd_ = ::open((folder / native_name(name)).c_str(), O_RDONLY | O_CLOEXEC);
    // LOCK_NB makes a file that is already locked fail at once instead of blocking the test.
    held_ = locked_fd_ >= 0 && ::flock(locked_fd_, LOCK_EX | LOCK_NB) == 0;
}

HeldFile::~HeldFile() {
    if (holder_) holder_->finish();  // closes its standard input: it lets go
    if (locked_fd_ >= 0) ::close(locked_fd_);
}

}  // namespace tool_e2e
