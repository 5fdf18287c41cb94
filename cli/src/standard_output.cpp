// Standard output's checks: see standard_output.hpp. Both std::cout and C's
// stdout are checked, since the commands print through either (std::cout is
// synchronised with stdio, so both end in stdout's buffer).
#include "standard_output.hpp"

#include <cstdio>
#include <iostream>

#include "cli_error.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kolvanelz_cli {

void finish_standard_output() {
    std::cout.flush();
    // fflush() first: ferror() also keeps a failure of an earlier, implicit
    // write of a full buffer.
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed || std::ferror(stdout) != 0 || !std::cout.good()) {
        throw data_error("standard output: write failed");
    }
}

bool standard_output_is_terminal() {
#ifdef _WIN32
    // Not _isatty(), which is true for every character device, NUL
    // included: only a console has a console mode.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
    return ::isatty(STDOUT_FILENO) != 0;
#endif
}

void refuse_binary_to_terminal(const std::string& what, bool force) {
    if (force || !standard_output_is_terminal()) return;
    throw data_error("standard output is a terminal: binary data (" + what +
                     ") is not written there; redirect it (> FILE or | PROGRAM), name a file with -o, or use -f to "
                     "write it anyway");
}

}  // namespace kolvanelz_cli
