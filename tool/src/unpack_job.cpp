// The unpacking job (unpack_job.hpp): the whole file read into a buffer with
// room past its end for any block's reach, the block at the offset measured
// and unpacked by the library, and every byte the decoder wrote written to
// the output name that carries the offset. A block that runs past the file
// or does not decode is refused before any output is created.
#include "unpack_job.hpp"

#include <kolvanelz.h>

#include <algorithm>
#include <cstddef>

#include "console_line.hpp"
#include "file_names.hpp"
#include "job_buffer.hpp"
#include "job_files.hpp"
#include "platform.hpp"

namespace cui {
namespace {

// How far past its first byte the decoder may read a block: after the
// header, no token costs more than two block bytes for each byte it produces
// (a literal run of one costs two), and a block produces at most its largest
// size plus the last token's overshoot. Zero bytes this far past the file's
// data keep a block at any offset inside the input buffer.
constexpr std::size_t max_block_reach =
    KOLVANELZ_HEADER_SIZE + 2 * (KOLVANELZ_MAX_UNPACKED_SIZE + KOLVANELZ_MAX_OVERSHOOT);

}  // namespace

void unpack_file(const std::string& input_name, uint32_t offset) {
    platform::File input = open_input_file(input_name, RaiseSite::unpack_input_open);
    const std::size_t file_size = static_cast<std::size_t>(input.size());

    // A ROM image is often longer than a job buffer; a block anywhere in it
    // must still unpack.
    JobBuffer input_buffer(std::max(job_buffer_size, file_size) + max_block_reach, RaiseSite::unpack_buffers);
    JobBuffer output_buffer(job_buffer_size, RaiseSite::unpack_buffers);
    const std::size_t data_length = input.read(input_buffer.data(), file_size);

    // Everything that can refuse the block is decided before the output is
    // created, so that a refusal leaves an existing output file as it was.
    const uint8_t* block = input_buffer.data() + offset;
    const int32_t packed_length = compressed_size(block);
    const char* refusal = nullptr;
    int32_t unpacked_length = 0;
    if (offset + static_cast<uint64_t>(packed_length) > data_length) {
        refusal = "Packed block runs past the end of the file, nothing was unpacked!\r\n";
    } else {
        unpacked_length = decompress(block, output_buffer.data());
        if (unpacked_length < 0) {
            refusal = "Packed block is damaged (a match reaches before its start), nothing was unpacked!\r\n";
        }
    }
    if (refusal != nullptr) {
        input.close();
        input_buffer.give_back();
        output_buffer.give_back();
        write_line(refusal);
        return;
    }

    const std::string output_name = unpacked_file_name(input_name, offset);
    OutputFile output = create_output_file(output_name, RaiseSite::unpack_output_create);
    write_output_file(output, output_name, output_buffer.data(), static_cast<std::size_t>(unpacked_length),
                      RaiseSite::unpack_output_write);
    input.close();
    close_output_file(output, output_name, RaiseSite::unpack_output_close);
    input_buffer.give_back();
    output_buffer.give_back();

    write_line("Decompressed file was save as: \"" + file_name_part(output_name) + "\";");
    write_line("Compressed size: " + std::to_string(packed_length) + " bytes");
    write_line("Decompressed size: " + std::to_string(unpacked_length) + " bytes.");
}

}  // namespace cui
