// The names of the run's temporary files, kept where a signal handler can
// reach them: a fixed table of slots, each a name buffer and an atomic
// state, so that registering takes no lock and the handler neither
// allocates nor waits.
#pragma once

#include <string>

namespace kolvanelz_cli {

// The temporary names: ".kvz-" and six letters or digits.
inline constexpr const char* temporary_prefix = ".kvz-";
inline constexpr int temporary_random_letters = 6;

// Six random letters and digits for a temporary name.
std::string temporary_letters();

// Records a temporary file's name; the returned slot is handed to
// forget_temporary() once the file is renamed or removed. -1 when the name
// is too long for a slot or every slot is taken (the file is then just not
// removed by a signal).
int remember_temporary(const std::string& name);
void forget_temporary(int slot);

// Calls remove(name) for every remembered name: async-signal-safe when
// remove is.
void remove_remembered_temporaries(void (*remove)(const char* name));

// True once for each folder: the first writer into a folder looks there for
// temporary files that killed runs left.
bool first_write_into(const std::string& folder);

}  // namespace kolvanelz_cli
