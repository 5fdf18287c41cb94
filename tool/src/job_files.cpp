#include "job_files.hpp"

namespace cui {

platform::File open_input_file(const std::string& name, RaiseSite site) {
    platform::File file = platform::open_for_reading(name);
    if (!file.is_open()) raise_open_error(name, site);
    return file;
}

platform::File create_output_file(const std::string& name, RaiseSite site) {
    platform::File file = platform::create_for_writing(name);
    // Reported as an open failure too: the message says "open", not "create".
    if (!file.is_open()) raise_open_error(name, site);
    return file;
}

}  // namespace cui
