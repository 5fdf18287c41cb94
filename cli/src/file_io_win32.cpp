// file_io on Windows: file mapping for inputs (opened with every sharing
// flag, so no other program is locked out), CreateFileW(CREATE_NEW) +
// MoveFileExW for outputs. Names arrive as UTF-8 and are opened by their
// UTF-16 form.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "cli_error.hpp"
#include "file_io.hpp"
#include "file_io_platform.hpp"

namespace kolvanelz_cli {

namespace {

std::string system_text(DWORD error) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
        result.pop_back();
    return result;
}

}  // namespace

MappedFile::MappedFile(const std::string& name) : name_(name) {
    const std::wstring wide = platform::path_of(name).wstring();
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw data_error(name + ": cannot open: " + system_text(GetLastError()));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        throw data_error(name + ": cannot read: " + system_text(error));
    }
    size_ = static_cast<uint64_t>(size.QuadPart);
    if (size_ > 0) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (mapping == nullptr) throw data_error(name + ": cannot read: " + system_text(error));
        void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        const DWORD view_error = GetLastError();
        CloseHandle(mapping);
        if (view == nullptr) throw data_error(name + ": cannot read: " + system_text(view_error));
        mapping_ = view;
        data_ = static_cast<const uint8_t*>(view);
    } else {
        CloseHandle(file);
    }
}

MappedFile::~MappedFile() {
    if (mapping_ != nullptr) UnmapViewOfFile(mapping_);
}

void use_binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

namespace platform {

std::vector<uint8_t> read_whole_file(const std::string& name) {
    const MappedFile file(name);
    return std::vector<uint8_t>(file.data(), file.data() + file.size());
}

std::filesystem::path path_of(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

void write_atomically(const std::string& name, const std::vector<uint8_t>& bytes, bool /*keep_mode*/) {
    static std::atomic<unsigned> counter{0};
    const std::wstring target = path_of(name).wstring();
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target + L".kolvanelz-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(counter++) + L".tmp";
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) throw data_error(name + ": cannot write: " + system_text(GetLastError()));
    DWORD error = 0;
    size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr)) {
            error = GetLastError();
            break;
        }
        written += done;
    }
    if (!CloseHandle(file) && error == 0) error = GetLastError();
    if (error == 0 && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = GetLastError();
    }
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        throw data_error(name + ": cannot write: " + system_text(error));
    }
}

}  // namespace platform

}  // namespace kolvanelz_cli
