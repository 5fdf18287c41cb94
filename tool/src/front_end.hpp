// The run of the tool: banner and usage, the checks of the command line, and
// the choice of the job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cui {

// The file's length in bytes. Opens the file for reading only and closes it
// again; an open failure is an unhandled error.
uint64_t query_file_size(const std::string& name);

// One run over the arguments after the program's name. Returns when the run
// has reached its end; an unhandled error leaves it as an UnhandledError.
void run_front_end(const std::vector<std::string>& arguments);

}  // namespace cui
