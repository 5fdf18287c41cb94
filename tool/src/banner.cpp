// The banner and usage text (banner.hpp): fixed lines, each one write of the
// console; the texts that end in their own CR LF are followed by an empty
// line, and the rule closes the usage.
#include "banner.hpp"

#include <string>
#include <string_view>

#include "console_line.hpp"

namespace cui {
namespace {

// The project's address, shown on the banner's sixth line.
constexpr std::string_view project_site = "kolvanelz.example.org";

constexpr std::string_view rule = "-----------------------------";

}  // namespace

void print_banner() {
    write_line("-= (SMD) Kolvane LZ Tool v1.0 [by Wexmoor] (08.03.2016) =-");
    write_line(rule);
    write_line("Compression type: LZ77");
    write_line("De/Compressor: Quillet");
    write_line("Coding: Quillet");
    write_line(std::string("Our site: ").append(project_site));
    write_line(
        "Info: This console tool allows you to compress and decompress\r\n"
        "      data, packed with Kolvane's LZ77 algo.\r\n");
    write_line(
        "USAGE FOR DECOMPRESSION:\r\n"
        "cui_kolvanelz.exe [Filename] [HexOffset]\r\n"
        "EXAMPLE:\r\n"
        "cui_kolvanelz.exe TOVA.bin 14A488\r\n");
    write_line(std::string("USAGE FOR COMPRESSION:\r\n"
                           "cui_kolvanelz.exe [InFilename]\r\n"
                           "EXAMPLE:\r\n"
                           "cui_kolvanelz.exe TOVA.14A488.bin\r\n")
                   .append(rule)
                   .append("\r\n"));
}

}  // namespace cui
