// The output name rules: see output_names.hpp. The name part and the
// extension are the console tool's own rules (tool/src/file_names.cpp), so
// that both programs name files alike; only the offset is wider here.
#include "output_names.hpp"

#include "file_names.hpp"
#include "offset_syntax.hpp"

namespace kolvanelz_cli {

namespace {

// The name with `infix` put in front of its extension.
// (Appended step by step: mingw's GCC warns falsely of overlapping copies
// in chains of operator+.)
std::string with_infix(const std::string& name, std::string infix) {
    infix.append(cui::file_extension(name));
    return cui::change_extension(name, infix);
}

}  // namespace

std::string last_name_part(const std::string& name) {
    return cui::file_name_part(name);
}

std::string unpacked_name(const std::string& input, uint64_t offset) {
    std::string infix(1, '.');
    infix.append(hex_digits(offset, 4));
    return with_infix(input, infix);
}

std::string packed_name(const std::string& input) {
    return with_infix(input, ".cmp");
}

std::string block_file_name(uint64_t offset) {
    return hex_digits(offset, 6) + ".bin";
}

}  // namespace kolvanelz_cli
