#include "console_line.hpp"

#include <string>

#include "platform.hpp"

namespace cui {

void write_line(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n");
    platform::write_console(line);
}

}  // namespace cui
