// The packing job: a whole file packed into one block, written beside it.
#pragma once

#include <string>

namespace cui {

// Packs the file (not empty) into the file that packed_file_name() gives and
// reports both lengths. A file longer than one block can describe is refused
// with a message, and no file is written.
void pack_file(const std::string& input_name);

}  // namespace cui
