// Errors that the tool does not handle: a file that exists but cannot be
// opened, an output that cannot be created or written in full, no memory for
// a buffer. Each one ends the run at once; main() writes the report and exits
// with status 217.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace cui {

inline constexpr int unhandled_error_exit_status = 217;

// Where an error was raised, shown as the report's code location. Fixed
// values, so that the same fault always gives the same report.
enum class RaiseSite : uint32_t {
    size_probe_open = 0x00401A2C,
    unpack_input_open = 0x00402B10,
    unpack_buffers = 0x00402B64,
    unpack_output_create = 0x00402BD8,
    unpack_output_write = 0x00402C34,
    unpack_output_close = 0x00402C68,
    pack_input_open = 0x00403C20,
    pack_buffers = 0x00403C74,
    pack_output_create = 0x00403D08,
    pack_output_write = 0x00403D5C,
    pack_output_close = 0x00403D90,
    tool_text = 0x00404E40,  // no memory for a string of the tool's own
};

enum class ErrorKind { file_open, file_write, out_of_memory };

class UnhandledError : public std::exception {
  public:
    UnhandledError(ErrorKind kind, std::string message, RaiseSite site)
        : kind_(kind), message_(std::move(message)), site_(site) {}

    const char* what() const noexcept override { return message_.c_str(); }
    ErrorKind kind() const { return kind_; }
    const std::string& message() const { return message_; }
    RaiseSite site() const { return site_; }

  private:
    ErrorKind kind_;
    std::string message_;
    RaiseSite site_;
};

// "Unable to open file \"<name>\"", with the whole name as given.
[[noreturn]] void raise_open_error(const std::string& name, RaiseSite site);

// "Unable to write file \"<name>\"", with the whole name as given and, when
// the system said so, " (disk full)".
[[noreturn]] void raise_write_error(const std::string& name, bool disk_full, RaiseSite site);

UnhandledError out_of_memory_error(RaiseSite site);
[[noreturn]] void raise_out_of_memory(RaiseSite site);

// The report on standard output: the code location, the error's kind and
// message, a trace line and an empty line, one message each.
void report_unhandled_error(const UnhandledError& error);

}  // namespace cui
