// Writes the scan benchmark's synthetic ROM to a file, for measuring the
// installed program on it (bench/cli_scan.sh):
//   synthetic_rom_writer OUT [MiB]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "synthetic_rom.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: synthetic_rom_writer OUT [MiB]\n");
        return 2;
    }
    const uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 8;
    std::ifstream in(KOLVANELZ_SAMPLES_DIR "/sample_text.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const synthetic_rom::Rom rom = synthetic_rom::make_rom(mib << 20, 1, text.str(), static_cast<int>(25 * mib));
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(rom.bytes.data()), static_cast<std::streamsize>(rom.bytes.size()));
    return out ? 0 : 1;
}
