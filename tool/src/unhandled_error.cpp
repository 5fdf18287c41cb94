// The unhandled errors (unhandled_error.hpp): thrown where they happen with
// the site that raised them, and written by main() as the three report
// lines (the site as an eight-digit code location, the kind and the
// message, the site again) before the run ends.
#include "unhandled_error.hpp"

#include <cstdio>

#include "console_line.hpp"

namespace cui {
namespace {

std::string code_location(RaiseSite site) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(site));
    return text;
}

const char* kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::file_open:
            return "FileOpenError";
        case ErrorKind::file_write:
            return "FileWriteError";
        case ErrorKind::out_of_memory:
            return "OutOfMemoryError";
    }
    return "UnknownError";
}

}  // namespace

void raise_open_error(const std::string& name, RaiseSite site) {
    throw UnhandledError(ErrorKind::file_open, "Unable to open file \"" + name + "\"", site);
}

void raise_write_error(const std::string& name, bool disk_full, RaiseSite site) {
    throw UnhandledError(ErrorKind::file_write,
                         "Unable to write file \"" + name + "\"" + (disk_full ? " (disk full)" : ""), site);
}

UnhandledError out_of_memory_error(RaiseSite site) {
    return UnhandledError(ErrorKind::out_of_memory, "Out of memory", site);
}

void raise_out_of_memory(RaiseSite site) {
    throw out_of_memory_error(site);
}

void report_unhandled_error(const UnhandledError& error) {
    const std::string location = code_location(error.site());
    write_line("An unhandled exception occurred at $" + location + " :");
    write_line(std::string(kind_name(error.kind())) + " : " + error.message());
    write_line("  $" + location);
    write_line("");
}

}  // namespace cui
