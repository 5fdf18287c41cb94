// The tool's file-name rules. A name may carry a drive and folders; a
// backslash, a slash or a colon ends a component on every system, so that a
// name shows and changes the same way wherever the tool runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cui {

// The text after the last backslash, slash or colon; the whole name when it
// holds none. Every message that names a file shows this part only.
std::string file_name_part(std::string_view name);

// From the last dot to the end, dot included, unless a component separator
// follows that dot (a dot in a folder name is no extension); else empty.
std::string_view file_extension(std::string_view name);

// The name cut before its extension, then the new extension appended: the
// result always lies in the name's own folder.
std::string change_extension(std::string_view name, std::string_view new_extension);

// The unpacking job's output: the offset in hexadecimal put in front of the
// old extension (TOVA.bin at 14A488 gives TOVA.14A488.bin).
std::string unpacked_file_name(std::string_view input_name, uint32_t offset);

// The packing job's output: ".cmp" put in front of the old extension
// (TOVA.bin gives TOVA.cmp.bin).
std::string packed_file_name(std::string_view input_name);

}  // namespace cui
