// Opening the files of a run and finishing its output, where a failure is an
// unhandled error.
#pragma once

#include <cstddef>
#include <string>

#include "platform.hpp"
#include "unhandled_error.hpp"

namespace cui {

// An existing file, for reading only, held without sharing.
platform::File open_input_file(const std::string& name, RaiseSite site);

// A new or emptied file, for reading and writing, held without sharing.
platform::File create_output_file(const std::string& name, RaiseSite site);

// Writes all the bytes to the output file, then closes it. When either fails
// (a full disk, a failing device), the cut-short file is closed and removed
// before the write error is raised: a run never leaves an incomplete output
// behind, nor reports it as saved.
void write_output_file(platform::File& output, const std::string& name, const void* bytes, std::size_t count,
                       RaiseSite site);
void close_output_file(platform::File& output, const std::string& name, RaiseSite site);

}  // namespace cui
