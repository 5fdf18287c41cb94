// The memory of a job: two buffers, taken at its start, given back at its end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "unhandled_error.hpp"

namespace cui {

// The size of each buffer of a job, whatever the file's size (the unpacking
// job takes a longer input buffer for a longer file).
inline constexpr std::size_t job_buffer_size = 0x200000;

// A zero-filled block of memory: the codec may read past the bytes that a job
// puts there (the unpacking job's blocks, the packing job's pad byte), and
// every such byte is then defined.
class JobBuffer {
  public:
    // Raises the out-of-memory error at `site` when the memory is not there.
    JobBuffer(std::size_t size, RaiseSite site);
    JobBuffer(const JobBuffer&) = delete;
    JobBuffer& operator=(const JobBuffer&) = delete;
    ~JobBuffer() { give_back(); }

    uint8_t* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    void give_back();

  private:
    uint8_t* bytes_;
    std::size_t size_;
};

}  // namespace cui
