// Opening the files of a run, where a failure is an unhandled error.
#pragma once

#include <string>

#include "platform.hpp"
#include "unhandled_error.hpp"

namespace cui {

// An existing file, for reading only, held without sharing.
platform::File open_input_file(const std::string& name, RaiseSite site);

// A new or emptied file, for reading and writing, held without sharing.
platform::File create_output_file(const std::string& name, RaiseSite site);

}  // namespace cui
