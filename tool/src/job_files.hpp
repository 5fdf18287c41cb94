// Opening the files of a run and finishing its output, where a failure is an
// unhandled error. An output is written to a temporary file beside it
// (".kvz-" and six letters in its folder), flushed to the disk, and moved
// over the name only once complete: a crash or a failed write keeps an
// earlier output as it was. The earlier output is held without sharing while
// the job runs, as the output itself was before.
#pragma once

#include <cstddef>
#include <string>

#include "platform.hpp"
#include "unhandled_error.hpp"

namespace cui {

// An existing file, for reading only, held without sharing.
platform::File open_input_file(const std::string& name, RaiseSite site);

// An output being written: the temporary file, and the earlier file of the
// name, if any.
struct OutputFile {
    std::string name;
    std::string temporary;
    platform::File file;
    platform::File earlier;
};

// The output's temporary file; an open error at `site` when an earlier file
// of the name cannot be held (held elsewhere, read-only) or the temporary
// file cannot be made.
OutputFile create_output_file(const std::string& name, RaiseSite site);

// Writes all the bytes to the output's temporary file; then flushes and
// closes it and moves it over the name. When any of it fails (a full disk, a
// failing device), the temporary file is removed before the write error is
// raised: a run never leaves an incomplete output behind, nor reports it as
// saved, and an earlier output keeps its bytes.
void write_output_file(OutputFile& output, const std::string& name, const void* bytes, std::size_t count,
                       RaiseSite site);
void close_output_file(OutputFile& output, const std::string& name, RaiseSite site);

}  // namespace cui
