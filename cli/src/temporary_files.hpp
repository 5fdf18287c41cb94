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

// The making of a temporary file, from its name's registration to the open
// that creates it (or fails): a handler that ends the run on one thread
// waits for those another thread is making, as a file created after its look
// at the table would outlive the run. begin_making_temporary() is false once
// the run is ending: the caller then makes nothing and waits for the end.
// The making thread holds the ending signals off meanwhile, or a handler run
// on it would wait for itself.
bool begin_making_temporary();
void end_making_temporary();

// For a handler that ends the run: no temporary is made from now on; waits
// for those being made, then calls remove(name) for every remembered name.
// Async-signal-safe when remove is.
void remove_temporaries_at_the_end(void (*remove)(const char* name));

// True once a handler has begun to end the run: a file operation that failed
// then may have lost its temporary to the handler, and the run is the
// signal's to end, not the failure's.
bool run_is_ending();

// True once for each folder: the first writer into a folder looks there for
// temporary files that killed runs left.
bool first_write_into(const std::string& folder);

}  // namespace kolvanelz_cli
