// One message of the tool on the console.
#pragma once

#include <string_view>

namespace cui {

// Writes the text followed by CR LF, in one write, so that a message never
// reaches the console in pieces.
void write_line(std::string_view text);

}  // namespace cui
