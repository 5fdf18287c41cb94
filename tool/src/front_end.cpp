// The run of the tool (front_end.hpp), one straight pass: banner, the input
// file's existence, the offset (0 when absent or unreadable), the offset
// against the file's size, then the job by the number of arguments; any
// other count shows the banner once more. Each refusal is a message, never
// an error status.
#include "front_end.hpp"

#include <cstddef>

#include "banner.hpp"
#include "console_line.hpp"
#include "file_names.hpp"
#include "hex_offset.hpp"
#include "job_files.hpp"
#include "pack_job.hpp"
#include "platform.hpp"
#include "unpack_job.hpp"

namespace cui {
namespace {

std::string argument(const std::vector<std::string>& arguments, std::size_t index) {
    return index < arguments.size() ? arguments[index] : std::string();
}

}  // namespace

uint64_t query_file_size(const std::string& name) {
    platform::File file = open_input_file(name, RaiseSite::size_probe_open);
    const uint64_t size = file.size();
    file.close();
    return size;
}

void run_front_end(const std::vector<std::string>& arguments) {
    print_banner();

    const std::string input_name = argument(arguments, 0);
    if (!platform::is_existing_file(input_name)) {
        write_line("File not found: \"" + file_name_part(input_name) + "\"\r\n");
        return;
    }

    const uint32_t offset = parse_hex_offset(argument(arguments, 1));
    const uint64_t file_size = query_file_size(input_name);
    if (offset >= file_size) {
        write_line("Specified offset is greater than size of packed data!\r\n");
        return;
    }

    switch (arguments.size()) {
        case 2:
            write_line("Decompressing \"" + file_name_part(input_name) + "\" from 0x" + format_hex_offset(offset) +
                       "...");
            unpack_file(input_name, offset);
            break;
        case 1:
            write_line("Compressing \"" + file_name_part(input_name) + "\"...");
            pack_file(input_name);
            break;
        default:
            print_banner();
            break;
    }
}

}  // namespace cui
