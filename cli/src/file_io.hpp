// Files as the commands need them. Names are UTF-8 (on Windows the command
// line arrives as UTF-8, see main.cpp); "-" is standard input or output
// where a command allows it.
//
// Inputs are read into memory with plain reads (no mapping: a file that
// another program shortens while it is read gives a message, not a bus
// error), after their size has been checked against what the command can
// take. Readers take no lock, so many runs can read one ROM at once.
//
// Outputs are written to a temporary file in the target's folder, flushed to
// disk, and renamed over the target only once complete; the folder is
// flushed after the rename. A failure leaves no file and an existing file
// keeps its content. Without force the rename itself refuses a file that
// appeared meanwhile. Temporary names are short (".kvz-" and six letters in
// the target's folder), so any name the system allows can be written; a
// signal that ends the run removes them, and one that a killed run left
// behind is removed by a later run writing into that folder.
//
// An in-place edit (InPlaceEdit) locks the ROM for its whole
// read-modify-write, so that a second writer is refused instead of one edit
// being lost, and checks before the rename that the ROM is still the file it
// read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kolvanelz_cli {

// The largest file read into memory, and the largest ROM that insert edits:
// far above any cartridge (a Mega Drive ROM is a few MiB), low enough that
// holding one in memory is safe.
inline constexpr uint64_t max_rom_size = uint64_t{1} << 30;

// A whole input file for reading: up to max_rom_size read into memory, a
// larger one (a disc image) mapped. Should another program shorten a mapped
// file while it is read, the run ends with "NAME: the file changed while it
// was read" and status 1 (on POSIX systems) instead of a bus error.
class InputFile {
  public:
    // Throws a data error that names the file when it cannot be read, is not
    // a regular file, or changes size while read.
    explicit InputFile(const std::string& name);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    const uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    std::vector<uint8_t> bytes_;  // when read
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    void* mapping_ = nullptr;  // when mapped: the platform's handle of the view
};

// The former name of InputFile, from when every input was mapped.
using MappedFile = InputFile;

// A ROM to edit, whole, into memory; refused by its size (before reading)
// above max_rom_size.
std::vector<uint8_t> read_rom_to_edit(const std::string& name);

// A whole file ("-": standard input) into memory; a data error naming it
// when it cannot be read or holds more than `limit` bytes (then the message
// ends with `too_large`, e.g. "a block holds at most 65535"). Standard input
// is read only up to limit + 1 bytes.
std::vector<uint8_t> read_input(const std::string& name, uint64_t limit = max_rom_size,
                                const std::string& too_large = "");

struct WriteOptions {
    bool force = false;         // replace an existing file
    bool keep_mode_of = false;  // give the new file the replaced file's mode
    // A new file's folder is flushed by the caller, with flush_folder(),
    // once every output into it is written and before success is told: a
    // batch then flushes its folder once rather than once a file.
    bool folder_flushed_later = false;
};

// Writes `bytes` to the file (or standard output for "-") as described
// above. Without force an existing target is refused with a data error that
// says -f replaces it, also when it appears while the file is written.
void write_output(const std::string& name, const std::vector<uint8_t>& bytes, const WriteOptions& options);

// Flushes the folder to disk, so that the files linked into it stay there;
// a note when that fails.
void flush_folder(const std::string& folder);

// New files of a batch, written as a group to share the disk's work: each
// file is written without a name (where the system allows) in its target's
// folder and its writing to the disk started; once the group holds
// `capacity` files, and at settle(), each is flushed and only then linked in
// under its name, which is refused when it exists (also when it appeared
// meanwhile). A file system that makes its flushes journal commits commits
// once for the group's files rather than once a file. The folder is
// the caller's to flush, with flush_folder(), once its groups are settled.
// Files not yet named have nothing to remove on a signal or a failure.
// Each thread of a batch has a group of its own; the `groups` of a run hold
// at most a quarter of the files the process may have open, so that its
// inputs and other threads can still open theirs (a group then holds fewer
// than `capacity`, one at least).
class NewFileGroup {
  public:
    NewFileGroup(size_t capacity, size_t groups);
    NewFileGroup(NewFileGroup&&) noexcept;
    NewFileGroup& operator=(NewFileGroup&&) noexcept;
    ~NewFileGroup();

    // Writes `bytes` for the new file `name`, the caller's job `job`; false,
    // with nothing written, where no file without a name can be made
    // (write_output() is then the way). A data error naming the file when
    // the bytes cannot be written.
    bool add(size_t job, const std::string& name, const std::vector<uint8_t>& bytes);

    // Flushes and names the files added since the group was last settled,
    // and gives the jobs that failed, each with its message, since the
    // group was made.
    std::vector<std::pair<size_t, std::string>> settle();

    struct State;  // the platform's handles

  private:
    std::unique_ptr<State> state_;
};

// The refusal of write_output() for an existing target, made early: before
// any work for it is done.
void refuse_existing(const std::string& name, bool force);

// The refusal of write_output() for a file whose folder may not be written
// (a temporary file is made there and removed again), made early: before
// any work for it is done.
void refuse_unwritable_folder(const std::string& name);

// Refuses (a data error, whatever -f says) an output that is one of the
// inputs: the same file through any name or link. Inputs named "-" and an
// output that does not exist yet pass.
void refuse_same_file(const std::string& output, const std::vector<std::string>& inputs);

// refuse_existing() then refuse_same_file(), from one look at the output
// when it does not exist (as in a fresh folder).
void refuse_existing_or_input(const std::string& output, const std::vector<std::string>& inputs, bool force);

// The read-modify-write of a ROM in place. The constructor follows a
// symbolic link to the file it names, refuses with a data error a file that
// the user may not write, that has other names (hard links, which a rename
// would part from the edited ROM), that is larger than max_rom_size, or that
// another writer holds, then takes an exclusive advisory lock on it, reads
// it, and makes the temporary file beside it. commit() writes the new bytes
// there with the ROM's mode and (where permitted) owner, flushes it, checks
// that the ROM is still the file that was read, and renames it over the
// ROM. Dropping the object without commit() leaves the ROM as it was.
class InPlaceEdit {
  public:
    explicit InPlaceEdit(const std::string& name);
    InPlaceEdit(const InPlaceEdit&) = delete;
    InPlaceEdit& operator=(const InPlaceEdit&) = delete;
    ~InPlaceEdit();

    const std::vector<uint8_t>& bytes() const;
    void commit(const std::vector<uint8_t>& bytes);

    struct State;  // the platform's handles

  private:
    std::unique_ptr<State> state_;
};

bool file_exists(const std::string& name);
// Makes the folder and its parents when missing; a data error when it
// cannot. True when this call made the folder itself (it was empty then).
bool make_folder(const std::string& name);
// folder + "/" + file.
std::string in_folder(const std::string& folder, const std::string& file);

// Standard output in binary mode (Windows translates line ends otherwise).
void use_binary_standard_streams();

// From then on SIGINT, SIGTERM and SIGHUP (on Windows the console's Ctrl+C
// and close events) remove the run's temporary files before the program
// ends as the signal ends it (status 130, 143 and 129 in a shell).
void remove_temporaries_on_signals();

}  // namespace kolvanelz_cli
