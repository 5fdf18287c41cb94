// The banner and usage text that every run writes first.
#pragma once

namespace cui {

// Writes the nine banner and usage texts, one message each.
void print_banner();

}  // namespace cui
