// What the tool writes to standard output, spelled out byte for byte: every
// message is its text and CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tool_e2e {

// Text that itself ends in CR LF comes out followed by an empty line: "x\r\n" becomes "x\r\n\r\n".
// Breaks inside the text are kept as given, so they must be spelled \r\n too.
inline std::string line(std::string_view text) {
    return std::string(text) + "\r\n";
}

// The nine banner and usage texts.
inline const std::string banner = line("-= (SMD) Kolvane LZ Tool v1.0 [by Wexmoor] (08.03.2016) =-") +
                                  line("-----------------------------") + line("Compression type: LZ77") +
                                  line("De/Compressor: Quillet") + line("Coding: Quillet") +
                                  line("Our site: kolvanelz.example.org") +
                                  line(
                                      "Info: This console tool allows you to compress and decompress\r\n"
                                      "      data, packed with Kolvane's LZ77 algo.\r\n") +
                                  line(
                                      "USAGE FOR DECOMPRESSION:\r\n"
                                      "cui_kolvanelz.exe [Filename] [HexOffset]\r\n"
                                      "EXAMPLE:\r\n"
                                      "cui_kolvanelz.exe TOVA.bin 14A488\r\n") +
                                  line(
                                      "USAGE FOR COMPRESSION:\r\n"
                                      "cui_kolvanelz.exe [InFilename]\r\n"
                                      "EXAMPLE:\r\n"
                                      "cui_kolvanelz.exe TOVA.14A488.bin\r\n"
                                      "-----------------------------\r\n");

// The tests pass only the name part, "NOPE.bin" for roms/NOPE.bin, and an empty string for a run
// without arguments, which still prints the two quotes.
inline std::string not_found(std::string_view shown) {
    return line("File not found: \"" + std::string(shown) + "\"\r\n");
}

// Expected for an offset equal to the size as well, such as hex 40 on the 64-byte file, and for an
// empty file in either job.
inline const std::string offset_refused = line("Specified offset is greater than size of packed data!\r\n");

// The offset is inserted as given, so pass it in upper case and padded to at least four digits:
// the argument 2a is announced as 002A.
inline std::string unpacking(std::string_view shown, std::string_view hex_offset) {
    return line("Decompressing \"" + std::string(shown) + "\" from 0x" + std::string(hex_offset) + "...");
}

// packed_length counts the block's header but no pad byte. unpacked_length is the number of bytes
// written, which can exceed the size in the header: a header size of 3 followed by one literal run
// of 5 gives 10 (4 + 1 + 5) and 5.
inline std::string unpacked(std::string_view shown_output, int64_t packed_length, int64_t unpacked_length) {
    return line("Decompressed file was save as: \"" + std::string(shown_output) + "\";") +
           line("Compressed size: " + std::to_string(packed_length) + " bytes") +
           line("Decompressed size: " + std::to_string(unpacked_length) + " bytes.");
}

inline std::string packing(std::string_view shown) {
    return line("Compressing \"" + std::string(shown) + "\"...");
}

// The sizes come in the opposite order to unpacked(). packed_length is that of the whole file
// written, pad byte included: packing the single byte "A" gives 1 and 6.
inline std::string packed(std::string_view shown_output, int64_t input_length, int64_t packed_length) {
    return line("Compressed file was save as: \"" + std::string(shown_output) + "\";") +
           line("Decompressed size: " + std::to_string(input_length) + " bytes;") +
           line("Compressed size: " + std::to_string(packed_length) + " bytes.");
}

// The tool's own refusals.
inline const std::string block_past_end = line("Packed block runs past the end of the file, nothing was unpacked!\r\n");
inline const std::string block_damaged =
    line("Packed block is damaged (a match reaches before its start), nothing was unpacked!\r\n");
// A block's header holds the unpacked size in two bytes, so 0xFFFF is the most it can state;
// 0x10000 bytes are refused.
inline const std::string too_large_to_pack =
    line("File is too large to be packed in one block (65535 bytes at most)!\r\n");

// Where each unhandled error is raised; the report gives it as the code
// location.
inline constexpr std::string_view at_size_probe = "00401A2C";
inline constexpr std::string_view at_unpack_output = "00402BD8";
inline constexpr std::string_view at_unpack_write = "00402C34";
inline constexpr std::string_view at_pack_output = "00403D08";
inline constexpr std::string_view at_pack_write = "00403D5C";

// The location appears twice, after the dollar sign in the first line and again in the third, and
// an empty line closes the report.
inline std::string unhandled_error(std::string_view location, std::string_view kind_and_message) {
    return line("An unhandled exception occurred at $" + std::string(location) + " :") + line(kind_and_message) +
           line("  $" + std::string(location)) + line("");
}

// The report of an unhandled open failure, with the whole name.
inline std::string open_failure(std::string_view location, std::string_view whole_name) {
    return unhandled_error(location, "FileOpenError : Unable to open file \"" + std::string(whole_name) + "\"");
}

// The report of an output that did not fit on the disk, with the whole name.
inline std::string disk_full(std::string_view location, std::string_view whole_name) {
    return unhandled_error(location,
                           "FileWriteError : Unable to write file \"" + std::string(whole_name) + "\" (disk full)");
}

}  // namespace tool_e2e
