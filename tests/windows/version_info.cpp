// version_info <file>: prints the version resource of a program or DLL as
// Windows itself reads it (GetFileVersionInfo), one "key=value" line each:
//   file_version=a.b.c.d, product_version=a.b.c.d   (the numeric fields)
//   FileDescription=..., FileVersion=..., ProductVersion=...   (the strings
//   of the first translation). Exit status 1 when there is no resource.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // mingw-w64 libstdc++ defines it too
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void print_version(const char* key, DWORD high, DWORD low) {
    std::printf("%s=%lu.%lu.%lu.%lu\n", key, static_cast<unsigned long>(HIWORD(high)),
                static_cast<unsigned long>(LOWORD(high)), static_cast<unsigned long>(HIWORD(low)),
                static_cast<unsigned long>(LOWORD(low)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: version_info <file>\n");
        return 1;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        std::fprintf(stderr, "version_info: no version resource\n");
        return 1;
    }
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(argv[1], 0, size, data.data())) return 1;

    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        print_version("file_version", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        print_version("product_version", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    }

    struct Translation {
        WORD language;
        WORD code_page;
    };
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) || length < sizeof(Translation))
        return 1;
    const auto* translation = static_cast<const Translation*>(value);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", translation->language, translation->code_page);
    for (const char* key : {"FileDescription", "FileVersion", "ProductVersion"}) {
        const std::string path = std::string(prefix) + key;
        if (VerQueryValueA(data.data(), path.c_str(), &value, &length) && length > 0)
            std::printf("%s=%s\n", key, static_cast<const char*>(value));
    }
    return 0;
}
