// The output name rules: see output_names.hpp.
#include "output_names.hpp"

#include "offset_syntax.hpp"

namespace kolvanelz_cli {

namespace {

size_t last_part_start(const std::string& name) {
    const size_t separator = name.find_last_of("/\\:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// The name with `insert` put in front of the extension of its last part.
std::string with_infix(const std::string& name, const std::string& insert) {
    const size_t start = last_part_start(name);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < start) return name + insert;
    return name.substr(0, dot) + insert + name.substr(dot);
}

}  // namespace

std::string last_name_part(const std::string& name) {
    return name.substr(last_part_start(name));
}

std::string unpacked_name(const std::string& input, uint64_t offset) {
    std::string infix = ".";
    infix += hex_digits(offset, 4);
    return with_infix(input, infix);
}

std::string packed_name(const std::string& input) {
    return with_infix(input, ".cmp");
}

std::string block_file_name(uint64_t offset) {
    return hex_digits(offset, 6) + ".bin";
}

}  // namespace kolvanelz_cli
