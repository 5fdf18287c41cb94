// The commands of kolvanelz, each in its own file (command_*.cpp), with the
// options that app.cpp parses for it. Each returns the exit status or throws
// a CliError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kolvanelz_cli {

struct ScanOptions {
    std::string rom;
    bool json = false;
    int min_size = 0;
    unsigned threads = 1;
};

struct UnpackOptions {
    std::string rom;
    std::string offset;  // as typed; empty with --all
    bool trust_offset = false;
    std::string output;  // -o; empty: the name rule
    bool all = false;
    std::string folder;  // -d, with --all
    bool force = false;
    int min_size = 0;
    unsigned threads = 1;
};

struct PackOptions {
    std::vector<std::string> inputs;
    std::string output;  // -o, one input only
    std::string folder;  // -d: every input into it
    bool optimal = false;
    bool force = false;
    unsigned threads = 1;
};

struct InsertOptions {
    std::string rom;
    std::string offset;
    std::string input;
    bool trust_offset = false;
    uint64_t space = 0;                 // --space; 0: the block's packed length
    bool relocate = false;              // --relocate
    std::vector<std::string> free;      // --free START-END, as typed
    bool append = false;                // --append
    std::vector<std::string> pointers;  // --pointer AT, as typed
    bool json = false;
    std::string output;  // -o
    bool in_place = false;
    std::string patch;  // --patch: NAME.ips or NAME.bps
    bool all = false;
    std::string folder;  // -d, with --all
    bool optimal = false;
    std::string fill = "0";
    bool keep_checksum = false;
    bool force = false;
    unsigned threads = 1;
};

struct InfoOptions {
    std::string rom;
    std::string offset;
    bool trust_offset = false;
    bool json = false;
};

struct FreeOptions {
    std::string rom;
    uint64_t min_size = 0;
    bool json = false;
};

struct RefsOptions {
    std::string rom;
    std::string offset;
    bool json = false;
};

struct TilesOptions {
    std::string input;   // "-": standard input
    std::string output;  // -o
    bool import = false;
    std::optional<uint32_t> width;  // tiles to a row; 16 when not given
    std::string palette;            // FILE@OFFSET; empty: the grey ramp
    std::string sprite;             // WxH; empty: the plain layout
    bool force = false;
};

struct PatchOptions {
    std::string original;
    std::string edited;
    std::string output;  // -o: NAME.ips or NAME.bps
    bool force = false;
};

struct ApplyOptions {
    std::string rom;
    std::string patch;
    std::string output;  // -o
    bool ignore_crc = false;
    bool force = false;
};

int run_scan(const ScanOptions& options);
int run_unpack(const UnpackOptions& options);
int run_pack(const PackOptions& options);
int run_insert(const InsertOptions& options);
int run_info(const InfoOptions& options);
int run_free(const FreeOptions& options);
int run_refs(const RefsOptions& options);
int run_tiles(const TilesOptions& options);
int run_patch(const PatchOptions& options);
int run_apply(const ApplyOptions& options);

// The offset argument, or a usage error that names the text.
uint64_t offset_argument(const std::string& text);

}  // namespace kolvanelz_cli
