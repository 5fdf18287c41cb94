// Files as the commands need them. Names are UTF-8 (on Windows the command
// line arrives as UTF-8, see main.cpp); "-" is standard input or output
// where a command allows it.
//
// Inputs are memory-mapped read-only and shared (no lock of any kind), so
// many runs can read one ROM at once and a file of any size is read without
// copying. Outputs are written to a temporary file in the target's folder
// and renamed over the target only once complete: a failure leaves no file
// and an existing file keeps its content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kolvanelz_cli {

class MappedFile {
  public:
    // Throws a data error that names the file when it cannot be read.
    explicit MappedFile(const std::string& name);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    const uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    void* mapping_ = nullptr;  // the platform's handle of the view
};

// A whole file ("-": standard input) into memory; a data error naming it
// when it cannot be read.
std::vector<uint8_t> read_input(const std::string& name);

struct WriteOptions {
    bool force = false;         // replace an existing file
    bool keep_mode_of = false;  // give the new file the replaced file's mode
};

// Writes `bytes` to the file (or standard output for "-") as described
// above. Without force an existing target is refused with a data error that
// says -f replaces it.
void write_output(const std::string& name, const std::vector<uint8_t>& bytes, const WriteOptions& options);

// The refusal of write_output() for an existing target, made early: before
// any work for it is done.
void refuse_existing(const std::string& name, bool force);

bool file_exists(const std::string& name);
// Makes the folder and its parents when missing; a data error when it
// cannot.
void make_folder(const std::string& name);
// folder + "/" + file.
std::string in_folder(const std::string& folder, const std::string& file);

// Standard output in binary mode (Windows translates line ends otherwise).
void use_binary_standard_streams();

}  // namespace kolvanelz_cli
