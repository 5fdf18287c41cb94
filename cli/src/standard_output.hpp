// Standard output as the commands use it: results go there, and a result
// that did not all arrive is a failure. Output is buffered, so a full disk
// or a closed reader shows only when the buffer is written out: every
// command ends with finish_standard_output(), which writes it out and
// reports any write that failed, early or late.
#pragma once

#include <string>

namespace kolvanelz_cli {

// Writes out std::cout and stdout; a data error "standard output: write
// failed" when anything written to standard output during the run was lost.
void finish_standard_output();

// Whether standard output is a terminal (on Windows a console, not NUL or
// another character device).
bool standard_output_is_terminal();

// Refuses, before any work, to write `what` (binary data, e.g. "the packed
// block") to a terminal, where it would garble the screen and help nobody;
// `force` (-f) writes it anyway.
void refuse_binary_to_terminal(const std::string& what, bool force);

}  // namespace kolvanelz_cli
