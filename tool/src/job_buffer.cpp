// A job's buffer (job_buffer.hpp): zero-filled memory taken at the job's
// start (no memory ends the run as an unhandled error) and given back at
// its end.
#include "job_buffer.hpp"

#include <cstdlib>

namespace cui {

JobBuffer::JobBuffer(std::size_t size, RaiseSite site)
    : bytes_(static_cast<uint8_t*>(std::calloc(size, 1))), size_(size) {
    if (bytes_ == nullptr) raise_out_of_memory(site);
}

void JobBuffer::give_back() {
    std::free(bytes_);
    bytes_ = nullptr;
    size_ = 0;
}

}  // namespace cui
