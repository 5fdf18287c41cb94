// A plain caller of the shared library: packs one of the benchmark's inputs
// again and again, as a user's tool packs block after block, so that
// `perf stat` can count what each call costs the process (page faults,
// cycles) without a benchmark harness in between.
//   perf stat -e page-faults,task-clock build/bench/bench/pack_loop tile_sheet 1000
//   build/bench/bench/pack_loop --list
// Usage: pack_loop <input> <calls> [compress|optimal|compressor|compressor_optimal]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_inputs.hpp"
#include "kolvanelz.h"

int main(int argc, char** argv) {
    const std::vector<bench::Input> inputs = bench::with_prefixes(bench::load_inputs());
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const bench::Input& input : inputs) std::printf("%s\n", input.name.c_str());
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <input> <calls> [compress|optimal|compressor|compressor_optimal]\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const long calls = std::strtol(argv[2], nullptr, 10);
    const std::string packer = argc > 3 ? argv[3] : "compress";
    const bench::Input* chosen = nullptr;
    for (const bench::Input& input : inputs) {
        if (input.name == name && !input.bytes.empty()) chosen = &input;
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "no input named %s on this machine\n", name.c_str());
        return 2;
    }
    const auto length = static_cast<int32_t>(chosen->bytes.size());
    std::vector<uint8_t> out(static_cast<std::size_t>(kolvanelz_compress_bound(length)));
    kolvanelz_compressor* compressor = kolvanelz_alloc_compressor();
    int32_t packed = 0;
    for (long i = 0; i < calls; ++i) {
        if (packer == "compress") {
            packed = kolvanelz_compress(chosen->bytes.data(), out.data(), length);
        } else if (packer == "optimal") {
            packed = kolvanelz_compress_optimal(chosen->bytes.data(), out.data(), length);
        } else if (packer == "compressor") {
            packed = kolvanelz_compressor_compress(compressor, chosen->bytes.data(), out.data(), length);
        } else if (packer == "compressor_optimal") {
            packed = kolvanelz_compressor_compress_optimal(compressor, chosen->bytes.data(), out.data(), length);
        } else {
            std::fprintf(stderr, "unknown packer %s\n", packer.c_str());
            return 2;
        }
    }
    kolvanelz_free_compressor(compressor);
    std::printf("%s %s: %d bytes packed to %d, %ld calls\n", packer.c_str(), name.c_str(), length, packed, calls);
    return 0;
}
