// hold_file <name>: holds a file open without sharing, for the tool's
// end-to-end case "input held open by another program".
//
// Protocol, for the test that runs it (under wine on Linux):
//   - Start it with its standard input on a pipe that the test keeps open.
//   - It opens <name> for reading with share mode 0, as the tool does, and
//     then writes exactly the line "ready\n" to standard output. From then
//     on, every other open of <name> fails until the holder ends.
//   - It ends, closing the file, when its standard input reaches its end:
//     the test closes its end of the pipe (or kills it) and waits for it.
//   - Exit status 0 after holding the file; 1, with "hold_file: ..." on
//     standard error and no "ready" line, when <name> cannot be opened or
//     no name was given.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // mingw-w64 libstdc++ defines it too
#define NOMINMAX
#endif
#include <windows.h>

#include <string_view>

namespace {

void write_to(DWORD which, std::string_view text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Returns at the end of standard input or when it cannot be read.
void wait_for_end_of_input() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got != 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        write_to(STD_ERROR_HANDLE, "hold_file: usage: hold_file <name>\n");
        return 1;
    }
    const HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        write_to(STD_ERROR_HANDLE, "hold_file: cannot open the file\n");
        return 1;
    }
    write_to(STD_OUTPUT_HANDLE, "ready\n");
    wait_for_end_of_input();
    CloseHandle(file);
    return 0;
}
