// The unpacking job: one packed block of a file, written to a file of its own.
#pragma once

#include <cstdint>
#include <string>

namespace cui {

// Unpacks the block that starts at `offset` of the file (below its size) into
// the file that unpacked_file_name() gives, and reports both lengths. A block
// that reaches past the file's data or that does not decode is refused with a
// message, and no file is written.
void unpack_file(const std::string& input_name, uint32_t offset);

}  // namespace cui
