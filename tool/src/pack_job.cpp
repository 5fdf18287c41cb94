// The packing job (pack_job.hpp): the whole file read into a job buffer,
// packed by the library's compress() into the other (zero-filled, so the pad
// byte is defined), and exactly the even length it returns written to the
// ".cmp" name beside the input; then the three report lines.
#include "pack_job.hpp"

#include <kolvanelz.h>

#include <algorithm>
#include <cstddef>

#include "console_line.hpp"
#include "file_names.hpp"
#include "job_buffer.hpp"
#include "job_files.hpp"
#include "platform.hpp"

namespace cui {

void pack_file(const std::string& input_name) {
    platform::File input = open_input_file(input_name, RaiseSite::pack_input_open);
    const uint64_t file_size = input.size();
    // The block header holds the unpacked size in 16 bits: a longer file would
    // give a block that does not unpack to it.
    if (file_size > KOLVANELZ_MAX_UNPACKED_SIZE) {
        input.close();
        write_line("File is too large to be packed in one block (" + std::to_string(KOLVANELZ_MAX_UNPACKED_SIZE) +
                   " bytes at most)!\r\n");
        return;
    }

    // The output buffer is zero-filled, so the pad byte that may follow the
    // block always holds a defined value.
    JobBuffer input_buffer(job_buffer_size, RaiseSite::pack_buffers);
    JobBuffer output_buffer(job_buffer_size, RaiseSite::pack_buffers);
    const auto input_length =
        static_cast<int32_t>(input.read(input_buffer.data(), static_cast<std::size_t>(file_size)));
    const int32_t packed_length = compress(input_buffer.data(), output_buffer.data(), input_length);

    const std::string output_name = packed_file_name(input_name);
    OutputFile output = create_output_file(output_name, RaiseSite::pack_output_create);
    write_output_file(output, output_name, output_buffer.data(), static_cast<std::size_t>(std::max(packed_length, 0)),
                      RaiseSite::pack_output_write);
    close_output_file(output, output_name, RaiseSite::pack_output_close);

    write_line("Compressed file was save as: \"" + file_name_part(output_name) + "\";");
    write_line("Decompressed size: " + std::to_string(input_length) + " bytes;");
    write_line("Compressed size: " + std::to_string(packed_length) + " bytes.");

    output_buffer.give_back();
    input_buffer.give_back();
    input.close();
}

}  // namespace cui
