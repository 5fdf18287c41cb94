// The file-name rules (file_names.hpp), on byte strings: the name part is
// what follows the last component separator; the extension starts at the
// last dot unless a separator follows it; output names put their tag (the
// offset, or ".cmp") in front of the old extension.
#include "file_names.hpp"

#include <cstddef>

#include "hex_offset.hpp"

namespace cui {
namespace {

constexpr std::string_view component_separators = "\\/:";

}  // namespace

std::string file_name_part(std::string_view name) {
    const std::size_t last_separator = name.find_last_of(component_separators);
    if (last_separator == std::string_view::npos) return std::string(name);
    return std::string(name.substr(last_separator + 1));
}

std::string_view file_extension(std::string_view name) {
    const std::size_t last_dot = name.find_last_of('.');
    if (last_dot == std::string_view::npos) return {};
    if (name.find_first_of(component_separators, last_dot) != std::string_view::npos) return {};
    return name.substr(last_dot);
}

std::string change_extension(std::string_view name, std::string_view new_extension) {
    std::string changed(name.substr(0, name.size() - file_extension(name).size()));
    changed.append(new_extension);
    return changed;
}

std::string unpacked_file_name(std::string_view input_name, uint32_t offset) {
    std::string extension(1, '.');
    extension.append(format_hex_offset(offset));
    extension.append(file_extension(input_name));
    return change_extension(input_name, extension);
}

std::string packed_file_name(std::string_view input_name) {
    std::string extension = ".cmp";
    extension.append(file_extension(input_name));
    return change_extension(input_name, extension);
}

}  // namespace cui
