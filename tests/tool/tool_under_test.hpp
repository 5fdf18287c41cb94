// Which program the end-to-end tests run, and for which system it was built,
// as the environment tells:
//   KOLVANELZ_TOOL         the program (required)
//   KOLVANELZ_TOOL_RUNNER  a command put in front of it, such as "wine"
//   KOLVANELZ_TOOL_TARGET  "posix" (the default) or "windows"
//   KOLVANELZ_HOLD_FILE    windows only: the program that holds a file open
//                          without sharing (see held_file.hpp)
#pragma once

#include <string>
#include <vector>

namespace tool_e2e {

// The runner's words, then the tool's absolute path; empty when
// KOLVANELZ_TOOL is not set.
std::vector<std::string> tool_command();

// The runner's words, then the hold program's absolute path.
std::vector<std::string> hold_file_command();

bool target_is_windows();

// A name of the case folder as the file system holds it: on Windows a
// backslash separates folders, elsewhere it is a byte of the name.
std::string native_name(std::string name);

}  // namespace tool_e2e
