// kolvanelz: the program's entry. On Windows the command line is read in
// its wide form and handed on as UTF-8, so that any file name reaches the
// commands; standard output is binary everywhere.
#include <string>
#include <vector>

#include "app.hpp"
#include "file_io.hpp"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace {

std::string utf8_of(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string text(static_cast<size_t>(length - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

int main() {
    kolvanelz_cli::use_binary_standard_streams();
    kolvanelz_cli::remove_temporaries_on_signals();
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_of(wide[i]));
    if (wide != nullptr) LocalFree(wide);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return kolvanelz_cli::run_command_line(count, argv.data());
}

#else

int main(int argc, char** argv) {
    kolvanelz_cli::use_binary_standard_streams();
    kolvanelz_cli::remove_temporaries_on_signals();
    return kolvanelz_cli::run_command_line(argc, argv);
}

#endif
