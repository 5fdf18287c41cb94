// One message on the console (console_line.hpp): the text and CR LF made
// into one buffer, so that each message is a single write.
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
