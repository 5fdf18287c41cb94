// kolvanelz's command line on arbitrary words (the input split at zero
// bytes): parsing never crashes and ends in a command to run, a usage fault
// (2) or help (0); and every offset text the parser accepts reads back the
// same from its own hexadecimal form.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.hpp"
#include "offset_syntax.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = {"kolvanelz"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 16; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    words.push_back(word);

    for (const std::string& text : words) {
        const std::optional<uint64_t> offset = kolvanelz_cli::parse_offset(text);
        if (offset && kolvanelz_cli::parse_offset("0x" + kolvanelz_cli::hex_digits(*offset, 1)) != offset) {
            std::abort();
        }
    }

    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    kolvanelz_cli::CommandLine line;
    const int status = kolvanelz_cli::parse_command_line(static_cast<int>(argv.size()), argv.data(), &line);
    if (status != kolvanelz_cli::parsed_to_run && status != 0 && status != 2) std::abort();
    if (status == kolvanelz_cli::parsed_to_run && line.command == kolvanelz_cli::Command::none) std::abort();
    return 0;
}
