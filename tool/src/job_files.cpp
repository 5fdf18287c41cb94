// Opening and finishing the files of a job (job_files.hpp): an input or
// output that cannot be opened ends the run as an unhandled error; an
// output whose write or close fails is closed, removed and reported, so that
// no partial file is left under the output's name.
#include "job_files.hpp"

#include <chrono>
#include <random>

#include "file_names.hpp"

namespace cui {
namespace {

[[noreturn]] void remove_and_raise(OutputFile& output, const std::string& name, platform::WriteResult result,
                                   RaiseSite site) {
    static_cast<void>(output.file.close());  // a file that is held cannot be removed on Windows
    platform::remove_file(output.temporary);
    raise_write_error(name, result == platform::WriteResult::disk_full, site);
}

// ".kvz-" and six random letters or digits, in the folder of `name`.
std::string temporary_name_beside(const std::string& name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937_64 random(std::random_device{}() ^
                                  static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string temporary = name.substr(0, name.size() - file_name_part(name).size()) + ".kvz-";
    for (int i = 0; i < 6; ++i) temporary += letters[random() % (sizeof letters - 1)];
    return temporary;
}

}  // namespace

platform::File open_input_file(const std::string& name, RaiseSite site) {
    platform::File file = platform::open_for_reading(name);
    if (!file.is_open()) raise_open_error(name, site);
    return file;
}

OutputFile create_output_file(const std::string& name, RaiseSite site) {
    OutputFile output;
    output.name = name;
    // Reported as an open failure, as when the output itself was opened.
    if (platform::name_exists(name)) {
        output.earlier = platform::hold_existing(name);
        if (!output.earlier.is_open()) raise_open_error(name, site);
    }
    for (int attempt = 0; attempt < 100 && !output.file.is_open(); ++attempt) {
        output.temporary = temporary_name_beside(name);
        output.file = platform::create_new(output.temporary);
    }
    if (!output.file.is_open()) raise_open_error(name, site);
    return output;
}

void write_output_file(OutputFile& output, const std::string& name, const void* bytes, std::size_t count,
                       RaiseSite site) {
    const platform::WriteResult result = output.file.write(bytes, count);
    if (result != platform::WriteResult::done) remove_and_raise(output, name, result, site);
}

void close_output_file(OutputFile& output, const std::string& name, RaiseSite site) {
    platform::WriteResult result = output.file.sync();
    const platform::WriteResult closed = output.file.close();
    if (result == platform::WriteResult::done) result = closed;
    if (result != platform::WriteResult::done) remove_and_raise(output, name, result, site);
    if (!platform::replace_file(output.temporary, name, output.earlier)) {
        remove_and_raise(output, name, platform::WriteResult::failed, site);
    }
}

}  // namespace cui
