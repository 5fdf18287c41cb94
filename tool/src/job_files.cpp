// Opening and finishing the files of a job (job_files.hpp): an input or
// output that cannot be opened ends the run as an unhandled error; an
// output whose write or close fails is closed, removed and reported, so that
// no partial file is left under the output's name.
#include "job_files.hpp"

namespace cui {
namespace {

[[noreturn]] void remove_and_raise(platform::File& output, const std::string& name, platform::WriteResult result,
                                   RaiseSite site) {
    static_cast<void>(output.close());  // a file that is held cannot be removed on Windows
    platform::remove_file(name);
    raise_write_error(name, result == platform::WriteResult::disk_full, site);
}

}  // namespace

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

void write_output_file(platform::File& output, const std::string& name, const void* bytes, std::size_t count,
                       RaiseSite site) {
    const platform::WriteResult result = output.write(bytes, count);
    if (result != platform::WriteResult::done) remove_and_raise(output, name, result, site);
}

void close_output_file(platform::File& output, const std::string& name, RaiseSite site) {
    const platform::WriteResult result = output.close();
    if (result != platform::WriteResult::done) remove_and_raise(output, name, result, site);
}

}  // namespace cui
