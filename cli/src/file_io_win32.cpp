// file_io on Windows. Inputs: CreateFileW with every sharing flag (no other
// program is locked out), a check that the handle is a file on a disk (NUL,
// CON and the other devices are refused as /dev/null is elsewhere), then
// ReadFile of exactly the size found (a file too large for memory, a disc
// image, is mapped instead). Outputs: a ".kvz-XXXXXX" file made
// with CREATE_NEW and held without sharing while it lives, FlushFileBuffers,
// then MoveFileExW with MOVEFILE_WRITE_THROUGH (and MOVEFILE_REPLACE_EXISTING
// only with force). In-place edits: a lock on one byte far past the end of
// the ROM (a lock on real bytes would stop readers' ReadFile), held over the
// whole edit, and a check of volume, file index, size and write time before
// the move. Names arrive as UTF-8 and are opened by their UTF-16 form.
//
// A living writer holds its temporary file without sharing, so a later run
// can delete only the leftovers of killed runs.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "cli_error.hpp"
#include "file_io.hpp"
#include "file_io_platform.hpp"
#include "temporary_files.hpp"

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

std::string size_refusal(const std::string& name, uint64_t size, const std::string& too_large) {
    return name + ": " + std::to_string(size) + " bytes; " + too_large;
}

// NUL, CON, PRN, AUX, COM1..9, LPT1..9, CONIN$ and CONOUT$ name devices in
// every folder and with any extension ("nul.bin"); \\.\ names devices too.
bool is_device_name(const std::wstring& name) {
    if (name.rfind(L"\\\\.\\", 0) == 0) return true;
    const size_t slash = name.find_last_of(L"\\/:");
    std::wstring last = name.substr(slash == std::wstring::npos ? 0 : slash + 1);
    last = last.substr(0, last.find(L'.'));
    while (!last.empty() && (last.back() == L' ')) last.pop_back();
    for (wchar_t& c : last) c = static_cast<wchar_t>(std::towupper(c));
    if (last == L"NUL" || last == L"CON" || last == L"PRN" || last == L"AUX" || last == L"CONIN$" || last == L"CONOUT$")
        return true;
    return last.size() == 4 && (last.rfind(L"COM", 0) == 0 || last.rfind(L"LPT", 0) == 0) && last[3] >= L'1' &&
           last[3] <= L'9';
}

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// Opens an existing regular file; a data error naming it otherwise.
HANDLE open_regular_file(const std::string& name, DWORD access, uint64_t* size) {
    const std::wstring wide = platform::path_of(name).wstring();
    if (is_device_name(wide)) throw data_error(name + ": cannot read: not a regular file");
    HANDLE file = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (access & GENERIC_WRITE && error == ERROR_ACCESS_DENIED) {
            throw data_error(name + ": cannot be written (" + system_text(error) +
                             "); --in-place needs a ROM you may write; -o OUT writes the edit elsewhere");
        }
        throw data_error(name + ": cannot open: " + system_text(error));
    }
    HandleCloser closer{file};
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
        throw data_error(name + ": cannot read: not a regular file");
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw data_error(name + ": cannot read: is a folder");
    *size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    closer.handle = INVALID_HANDLE_VALUE;
    return file;
}

// Exactly `size` bytes from the start; fewer mean that another program
// shortened the file meanwhile.
std::vector<uint8_t> read_exactly(HANDLE file, const std::string& name, uint64_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + done, chunk, &got, nullptr)) {
            throw data_error(name + ": cannot read: " + system_text(GetLastError()));
        }
        if (got == 0) throw data_error(name + ": the file changed while it was read");
        done += got;
    }
    return bytes;
}

std::wstring folder_of(const std::wstring& name) {
    const size_t slash = name.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return name.size() >= 2 && name[1] == L':' ? name.substr(0, 2) : L".";
    return name.substr(0, slash + 1 == name.size() ? slash + 1 : slash);
}

std::wstring in_wide_folder(const std::wstring& folder, const std::wstring& file) {
    if (folder.empty()) return file;
    const wchar_t last = folder.back();
    return last == L'\\' || last == L'/' || last == L':' ? folder + file : folder + L"\\" + file;
}

std::string utf8_of(const std::wstring& wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string text(static_cast<size_t>(length - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    return text;
}

std::wstring wide_of(const char* utf8) {
    wchar_t buffer[4096];
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, buffer, 4096);
    return length > 0 ? std::wstring(buffer) : std::wstring();
}

// Deletes the ".kvz-XXXXXX" files of killed runs, a minute old: a living
// writer holds its own without sharing, so its delete fails.
void remove_stale_temporaries(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = in_wide_folder(folder, wide_of(temporary_prefix) + L"??????");
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME now_time{};
    GetSystemTimeAsFileTime(&now_time);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (ticks(now_time) - ticks(found.ftLastWriteTime) < 60ull * 10000000ull) continue;
        DeleteFileW(in_wide_folder(folder, found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A temporary file of the run, remembered for the console's Ctrl+C handler;
// deleted by the destructor unless it was moved.
class Temporary {
  public:
    Temporary(const std::string& target, const std::wstring& folder) : target_(target) {
        if (first_write_into(utf8_of(folder))) remove_stale_temporaries(folder);
        for (int attempt = 0; attempt < 100 && file_ == INVALID_HANDLE_VALUE; ++attempt) {
            path_ = in_wide_folder(folder, wide_of(temporary_prefix) + wide_of(temporary_letters().c_str()));
            slot_ = remember_temporary(utf8_of(path_));
            file_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file_ == INVALID_HANDLE_VALUE) {
                const DWORD error = GetLastError();
                forget_temporary(slot_);
                if (error != ERROR_FILE_EXISTS) throw data_error(target + ": cannot write: " + system_text(error));
            }
        }
        if (file_ == INVALID_HANDLE_VALUE) throw data_error(target + ": cannot write: no free temporary name");
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        if (!moved_) DeleteFileW(path_.c_str());
        forget_temporary(slot_);
    }

    const std::wstring& path() const { return path_; }

    void finish(const std::vector<uint8_t>& bytes) {
        DWORD error = 0;
        size_t written = 0;
        while (written < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
            DWORD done = 0;
            if (!WriteFile(file_, bytes.data() + written, chunk, &done, nullptr)) {
                error = GetLastError();
                break;
            }
            written += done;
        }
        if (error == 0 && !FlushFileBuffers(file_)) error = GetLastError();
        if (!CloseHandle(file_) && error == 0) error = GetLastError();
        file_ = INVALID_HANDLE_VALUE;
        if (error != 0) throw data_error(target_ + ": cannot write: " + system_text(error));
    }

    void moved() {
        moved_ = true;
        forget_temporary(slot_);
        slot_ = -1;
    }

  private:
    std::string target_;
    std::wstring path_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    int slot_ = -1;
    bool moved_ = false;
};

// The byte that in-place edits lock: past any file's end, so that readers'
// ReadFile is never refused.
constexpr DWORD lock_offset_high = 0x7FFFFFFF;
constexpr DWORD lock_offset_low = 0xFFFFFFF0;

}  // namespace

InputFile::InputFile(const std::string& name) : name_(name) {
    HANDLE file = open_regular_file(name, GENERIC_READ, &size_);
    const HandleCloser closer{file};
    if (size_ <= max_rom_size) {
        bytes_ = read_exactly(file, name, size_);
        data_ = bytes_.data();
        return;
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) throw data_error(name + ": cannot read: " + system_text(GetLastError()));
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    const DWORD view_error = GetLastError();
    CloseHandle(mapping);
    if (view == nullptr) throw data_error(name + ": cannot read: " + system_text(view_error));
    mapping_ = view;
    data_ = static_cast<const uint8_t*>(view);
}

InputFile::~InputFile() {
    if (mapping_ != nullptr) UnmapViewOfFile(mapping_);
}

void use_binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

struct InPlaceEdit::State {
    std::string name;
    std::wstring target;  // the file the name leads to, links followed
    HANDLE rom = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION read_information{};
    std::vector<uint8_t> bytes;
    std::unique_ptr<Temporary> temporary;

    ~State() {
        temporary.reset();
        if (rom != INVALID_HANDLE_VALUE) CloseHandle(rom);  // and with it the lock
    }
};

InPlaceEdit::InPlaceEdit(const std::string& name) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.name = name;
    uint64_t size = 0;
    s.rom = open_regular_file(name, GENERIC_READ | GENERIC_WRITE, &size);
    GetFileInformationByHandle(s.rom, &s.read_information);
    if (s.read_information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        throw data_error(name +
                         ": is read-only; clear its read-only attribute first, or write the edit elsewhere "
                         "with -o OUT");
    }
    if (s.read_information.nNumberOfLinks > 1) {
        throw data_error(name + ": has " + std::to_string(s.read_information.nNumberOfLinks) +
                         " names (hard links), which replacing it would part from the edited ROM; "
                         "write the edit with -o OUT and copy it over the ROM");
    }
    if (size > max_rom_size) {
        throw data_error(size_refusal(name, size, edit_limit_text()));
    }
    OVERLAPPED where{};
    where.Offset = lock_offset_low;
    where.OffsetHigh = lock_offset_high;
    if (!LockFileEx(s.rom, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
        throw data_error(name +
                         ": another program is editing it (it holds the ROM's lock); nothing written; "
                         "run the edit again once that one has ended");
    }
    wchar_t final_name[32768];
    const DWORD length = GetFinalPathNameByHandleW(s.rom, final_name, 32768, FILE_NAME_NORMALIZED);
    s.target = length > 0 && length < 32768 ? std::wstring(final_name, length) : platform::path_of(name).wstring();
    s.bytes = read_exactly(s.rom, name, size);
    s.temporary = std::make_unique<Temporary>(name, folder_of(s.target));
}

InPlaceEdit::~InPlaceEdit() = default;

const std::vector<uint8_t>& InPlaceEdit::bytes() const {
    return state_->bytes;
}

void InPlaceEdit::commit(const std::vector<uint8_t>& bytes) {
    State& s = *state_;
    if (!s.temporary) throw data_error(s.name + ": already written");
    s.temporary->finish(bytes);
    const BY_HANDLE_FILE_INFORMATION& before = s.read_information;
    BY_HANDLE_FILE_INFORMATION now{};
    bool same = GetFileInformationByHandle(s.rom, &now) && now.nFileSizeHigh == before.nFileSizeHigh &&
                now.nFileSizeLow == before.nFileSizeLow &&
                CompareFileTime(&now.ftLastWriteTime, &before.ftLastWriteTime) == 0;
    platform::FileIdentity named;
    same = same && platform::identity_of(utf8_of(s.target), &named) && named.device == before.dwVolumeSerialNumber &&
           named.file == ((static_cast<uint64_t>(before.nFileIndexHigh) << 32) | before.nFileIndexLow);
    if (!same) {
        throw data_error(s.name +
                         ": another program changed or replaced it while it was edited; nothing written; "
                         "run the edit again");
    }
    // An open file cannot be replaced on every Windows: the lock ends here.
    // A writer that takes it now still sees the replacement in its own check.
    CloseHandle(s.rom);
    s.rom = INVALID_HANDLE_VALUE;
    if (!MoveFileExW(s.temporary->path().c_str(), s.target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw data_error(s.name + ": cannot write: " + system_text(GetLastError()));
    }
    s.temporary->moved();
    s.temporary.reset();
}

void remove_temporaries_on_signals() {
    SetConsoleCtrlHandler(
        [](DWORD) -> BOOL {
            remove_remembered_temporaries([](const char* name) { DeleteFileW(wide_of(name).c_str()); });
            return FALSE;  // and the default handler ends the process
        },
        TRUE);
}

// No file without a name: every new file of a batch is written on its own.
struct NewFileGroup::State {};
NewFileGroup::NewFileGroup(size_t, size_t) : state_(std::make_unique<State>()) {}
NewFileGroup::NewFileGroup(NewFileGroup&&) noexcept = default;
NewFileGroup& NewFileGroup::operator=(NewFileGroup&&) noexcept = default;
NewFileGroup::~NewFileGroup() = default;
bool NewFileGroup::add(size_t, const std::string&, const std::vector<uint8_t>&) {
    return false;
}
std::vector<std::pair<size_t, std::string>> NewFileGroup::settle() {
    return {};
}

namespace platform {

std::vector<uint8_t> read_whole_file(const std::string& name, uint64_t limit, const std::string& too_large) {
    uint64_t size = 0;
    HANDLE file = open_regular_file(name, GENERIC_READ, &size);
    const HandleCloser closer{file};
    if (size > limit) throw data_error(size_refusal(name, size, too_large));
    return read_exactly(file, name, size);
}

std::filesystem::path path_of(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

bool write_new(const std::string&, const std::vector<uint8_t>&, bool) {
    return false;  // no file without a name: the temporary file and the rename
}

void flush_folder(const std::string&, const std::string&) {}  // the moves write through

void write_atomically(const std::string& name, const std::vector<uint8_t>& bytes, bool /*keep_mode*/, bool replace,
                      bool /*flush_folder_later: the moves write through*/) {
    const std::wstring target = path_of(name).wstring();
    if (is_device_name(target)) throw data_error(name + ": cannot write: not a regular file");
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw data_error(name + ": cannot write: is a folder");
    }
    Temporary temporary(name, folder_of(target));
    temporary.finish(bytes);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(temporary.path().c_str(), target.c_str(), flags)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            throw data_error(name + ": already exists; -f (--force) replaces it");
        }
        throw data_error(name + ": cannot write: " + system_text(error));
    }
    temporary.moved();
}

void try_temporary_beside(const std::string& name) {
    const Temporary temporary(name, folder_of(path_of(name).wstring()));
}

bool identity_of(const std::string& name, FileIdentity* identity) {
    const std::wstring wide = path_of(name).wstring();
    if (is_device_name(wide)) return false;
    HANDLE file =
        CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const HandleCloser closer{file};
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) return false;
    identity->device = information.dwVolumeSerialNumber;
    identity->file = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

}  // namespace platform

}  // namespace kolvanelz_cli
