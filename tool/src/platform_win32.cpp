// The tool's platform layer on the Win32 API. Names are ANSI byte strings
// throughout (the ...A functions), as the command line delivers them; the
// console gets raw bytes through WriteFile, so no C runtime text mode can
// turn "\r\n" into "\r\r\n".
#include "platform.hpp"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // mingw-w64 libstdc++ defines it too
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <utility>

namespace cui::platform {

namespace {

// ReadFile and WriteFile take a 32-bit count; larger requests go in pieces.
constexpr std::size_t max_request = 0x40000000;

HANDLE to_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t from_handle(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// What a failed WriteFile or CloseHandle leaves in GetLastError, in the
// tool's terms.
WriteResult failure_from_last_error() {
    const DWORD error = GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? WriteResult::disk_full : WriteResult::failed;
}

// Writes all bytes, going on after a write that took only part of them,
// until every byte is written or the system refuses.
WriteResult write_all(HANDLE handle, const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const auto piece = static_cast<DWORD>(std::min(count - done, max_request));
        DWORD written = 0;
        if (!WriteFile(handle, bytes + done, piece, &written, nullptr)) return failure_from_last_error();
        if (written == 0) return WriteResult::failed;  // no progress and no reason: never loop on it
        done += written;
    }
    return WriteResult::done;
}

// NUL, CON, PRN, AUX, COM1..9, LPT1..9, CONIN$ and CONOUT$ name devices in
// every folder and with any extension ("nul.bin"); \\.\ names devices too.
bool is_device_name(const std::string& name) {
    if (name.rfind("\\\\.\\", 0) == 0) return true;
    const std::size_t separator = name.find_last_of("\\/:");
    std::string last = name.substr(separator == std::string::npos ? 0 : separator + 1);
    last = last.substr(0, last.find('.'));
    while (!last.empty() && last.back() == ' ') last.pop_back();
    for (char& c : last) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (last == "NUL" || last == "CON" || last == "PRN" || last == "AUX" || last == "CONIN$" || last == "CONOUT$") {
        return true;
    }
    return last.size() == 4 && (last.rfind("COM", 0) == 0 || last.rfind("LPT", 0) == 0) && last[3] >= '1' &&
           last[3] <= '9';
}

}  // namespace

// A console pipe whose reader has gone only makes WriteFile fail: nothing
// to prepare.
void prepare_console() {}

void write_console(std::string_view bytes) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    static_cast<void>(write_all(out, bytes.data(), bytes.size()));
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

bool is_existing_file(const std::string& name) {
    if (name.empty()) return false;
    if (is_device_name(name)) return false;  // as /dev/null is no file elsewhere
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

uint64_t File::size() const {
    LARGE_INTEGER size{};
    if (!is_open() || !GetFileSizeEx(to_handle(handle_), &size)) return 0;
    return static_cast<uint64_t>(size.QuadPart);
}

std::size_t File::read(void* buffer, std::size_t count) {
    if (!is_open()) return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const auto piece = static_cast<DWORD>(std::min(count - done, max_request));
        DWORD got = 0;
        // A read of 0 bytes that succeeds is the end of the file.
        if (!ReadFile(to_handle(handle_), bytes + done, piece, &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

WriteResult File::write(const void* buffer, std::size_t count) {
    if (!is_open()) return WriteResult::failed;
    return write_all(to_handle(handle_), buffer, count);
}

WriteResult File::sync() {
    if (!is_open()) return WriteResult::failed;
    return FlushFileBuffers(to_handle(handle_)) ? WriteResult::done : failure_from_last_error();
}

WriteResult File::close() {
    if (!is_open()) return WriteResult::done;
    if (CloseHandle(to_handle(std::exchange(handle_, invalid_handle)))) return WriteResult::done;
    return failure_from_last_error();
}

File open_for_reading(const std::string& name) {
    // Share mode 0: while we hold the file, every other open of it fails,
    // and we get it only when nobody else holds it.
    return File(from_handle(
        CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

File create_new(const std::string& name) {
    if (is_device_name(name)) return File();
    return File(from_handle(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr)));
}

bool name_exists(const std::string& name) {
    return !name.empty() && (is_device_name(name) || GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES);
}

File hold_existing(const std::string& name) {
    if (is_device_name(name)) return File();
    // Shared for deletion only: no other program opens it meanwhile, and the
    // finished output can still be moved over it.
    File file(from_handle(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (file.is_open() && GetFileType(to_handle(file.handle_)) != FILE_TYPE_DISK) file.close();
    return file;
}

bool replace_file(const std::string& temporary, const std::string& name, File& held) {
    // An open file cannot be replaced on every Windows: let it go first.
    static_cast<void>(held.close());
    return MoveFileExA(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void remove_file(const std::string& name) {
    DeleteFileA(name.c_str());
}

}  // namespace cui::platform
