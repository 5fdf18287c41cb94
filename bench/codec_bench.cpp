// Speed of the packers and the decoders on 64 KiB inputs, next to zlib,
// libdeflate and lz4, as a program that links the shared library sees them:
// every call goes through the library's exported functions, with the C
// library's allocator as it comes, one call after another as a user's loop
// makes them. Code and text are also packed in prefixes of 1, 4 and 16 KiB
// (`code.1k`, ...) and cut into blocks of those sizes, packed one after
// another (`code.pieces1k`, ...): a packer whose cost per byte grows with the
// input shows there.
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/bench/codec_bench --benchmark_filter=-reference
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// Each packer reports `packed` (its result in bytes) and `faults` (minor page
// faults per call: fresh memory the kernel had to hand out). The plain
// reference packer takes seconds an input; `--benchmark_filter=-reference`
// leaves it out.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_inputs.hpp"
#define KOLVANELZ_NO_SHORT_NAMES  // zlib, linked here too, exports a compress of its own
#include "kolvanelz.h"
#include "reference.hpp"
#include "yardsticks.hpp"

namespace {

using bench::Bytes;

// Bytes that start at a page boundary.
class PageAlignedBytes {
  public:
    explicit PageAlignedBytes(std::size_t size)
        : data_(static_cast<uint8_t*>(std::aligned_alloc(page, (size + page - 1) / page * page))) {}
    explicit PageAlignedBytes(const Bytes& bytes) : PageAlignedBytes(bytes.size()) {
        std::memcpy(data_.get(), bytes.data(), bytes.size());
    }
    uint8_t* data() { return data_.get(); }

  private:
    static constexpr std::size_t page = 4096;
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> data_;
};

int32_t length_of(const Bytes& input) {
    return static_cast<int32_t>(input.size());
}

Bytes kolvanelz_block(const Bytes& input) {
    Bytes out(static_cast<std::size_t>(kolvanelz_compress_bound(length_of(input))));
    out.resize(static_cast<std::size_t>(kolvanelz_compress(input.data(), out.data(), length_of(input))));
    return out;
}

// Minor page faults of this process so far.
double minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

void report(benchmark::State& state, const Bytes& input, std::size_t packed) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
    state.counters["packed"] = static_cast<double>(packed);
}

// A packer: input in, packed length out, into a buffer it is given.
using Packer = std::function<std::size_t(const Bytes&, Bytes&)>;

void register_packer(const std::string& name, const bench::Input& input, const Packer& packer, bool once) {
    auto* b =
        benchmark::RegisterBenchmark((name + "/" + input.name).c_str(), [&input, packer](benchmark::State& state) {
            // As large as the packers need, and zlib no more (its bound for
            // 64 KiB is a few dozen bytes larger).
            Bytes out(static_cast<std::size_t>(kolvanelz_compress_bound(length_of(input.bytes))) + 64);
            std::size_t packed = 0;
            const double faults_before = minor_faults();
            for (auto _ : state) {
                if (input.pieces.empty()) {
                    packed = packer(input.bytes, out);
                } else {
                    packed = 0;
                    for (const Bytes& piece : input.pieces) packed += packer(piece, out);
                }
                benchmark::DoNotOptimize(out.data());
            }
            state.counters["faults"] =
                benchmark::Counter(minor_faults() - faults_before, benchmark::Counter::kAvgIterations);
            report(state, input.bytes, packed);
        });
    b->Unit(benchmark::kMillisecond);
    if (once) b->Iterations(1);
}

// One compressor object for all the calls of a benchmark.
struct CompressorDeleter {
    void operator()(kolvanelz_compressor* c) const { kolvanelz_free_compressor(c); }
};
using Compressor = std::shared_ptr<kolvanelz_compressor>;

// A decoder: a block in, the unpacked bytes out, into a buffer it is given.
using Unpacker = std::function<void(const uint8_t* packed, std::size_t packed_size, uint8_t* out, std::size_t room)>;

void register_unpacker(const std::string& name, const bench::Input& input, const Bytes& packed,
                       const Unpacker& unpack) {
    benchmark::RegisterBenchmark((name + "/" + input.name).c_str(), [&input, packed, unpack](benchmark::State& state) {
        // Both buffers start a page apart: a bulk copy whose destination
        // lies a few bytes past its source modulo 4096 (the stored block's
        // body, 4 bytes into the block) runs many times slower on x86
        // (4K aliasing), which measures where malloc put them, not us.
        PageAlignedBytes block(packed);
        PageAlignedBytes out(input.bytes.size() + 256);
        for (auto _ : state) {
            unpack(block.data(), packed.size(), out.data(), input.bytes.size() + 256);
            benchmark::ClobberMemory();
        }
        report(state, input.bytes, packed.size());
    })->Unit(benchmark::kMicrosecond);
}

// The packers on one input: ours, each yardstick, and the reference.
void register_packers(const bench::Input& input, bool full) {
    register_packer(
        "compress", input,
        [](const Bytes& in, Bytes& out) {
            return static_cast<std::size_t>(kolvanelz_compress(in.data(), out.data(), length_of(in)));
        },
        false);
    register_packer(
        "zlib_level1", input, [](const Bytes& in, Bytes& out) { return bench::zlib_deflate(in, out, 1); }, false);
    register_packer(
        "libdeflate_level1", input, [](const Bytes& in, Bytes& out) { return bench::libdeflate_deflate(in, out, 1); },
        false);
    register_packer(
        "lz4", input, [](const Bytes& in, Bytes& out) { return bench::lz4_compress(in, out); }, false);
    if (!full) return;
    const Compressor compressor(kolvanelz_alloc_compressor(), CompressorDeleter{});
    register_packer(
        "compressor", input,
        [compressor](const Bytes& in, Bytes& out) {
            return static_cast<std::size_t>(
                kolvanelz_compressor_compress(compressor.get(), in.data(), out.data(), length_of(in)));
        },
        false);
    register_packer(
        "compress_optimal", input,
        [](const Bytes& in, Bytes& out) {
            return static_cast<std::size_t>(kolvanelz_compress_optimal(in.data(), out.data(), length_of(in)));
        },
        false);
    register_packer(
        "compressor_optimal", input,
        [compressor](const Bytes& in, Bytes& out) {
            return static_cast<std::size_t>(
                kolvanelz_compressor_compress_optimal(compressor.get(), in.data(), out.data(), length_of(in)));
        },
        false);
    for (const int level : {6, 9}) {
        register_packer(
            "zlib_level" + std::to_string(level), input,
            [level](const Bytes& in, Bytes& out) { return bench::zlib_deflate(in, out, level); }, false);
    }
    register_packer(
        "libdeflate_level12", input, [](const Bytes& in, Bytes& out) { return bench::libdeflate_deflate(in, out, 12); },
        false);
    register_packer(
        "compress_reference", input,
        [](const Bytes& in, Bytes& out) {
            return static_cast<std::size_t>(reference::compress(in.data(), out.data(), length_of(in)));
        },
        true);
}

void register_unpackers(const bench::Input& input) {
    Bytes room(static_cast<std::size_t>(kolvanelz_compress_bound(length_of(input.bytes))) + 64);
    const Bytes block = kolvanelz_block(input.bytes);
    register_unpacker("decompress", input, block, [](const uint8_t* packed, std::size_t, uint8_t* out, std::size_t) {
        benchmark::DoNotOptimize(kolvanelz_decompress(packed, out));
    });
    register_unpacker("decompress_bounded", input, block,
                      [](const uint8_t* packed, std::size_t packed_size, uint8_t* out, std::size_t capacity) {
                          benchmark::DoNotOptimize(kolvanelz_decompress_bounded(
                              packed, static_cast<int32_t>(packed_size), out, static_cast<int32_t>(capacity)));
                      });
    const std::size_t size = input.bytes.size();
    Bytes deflated(room.size());
    deflated.resize(bench::zlib_deflate(input.bytes, deflated, 6));
    register_unpacker("zlib_inflate", input, deflated,
                      [size](const uint8_t* packed, std::size_t packed_size, uint8_t* out, std::size_t) {
                          bench::zlib_inflate(packed, packed_size, out, size);
                      });
    Bytes raw_deflated(room.size());
    raw_deflated.resize(bench::libdeflate_deflate(input.bytes, raw_deflated, 6));
    register_unpacker("libdeflate_inflate", input, raw_deflated,
                      [size](const uint8_t* packed, std::size_t packed_size, uint8_t* out, std::size_t) {
                          bench::libdeflate_inflate(packed, packed_size, out, size);
                      });
    Bytes lz4_block(room.size());
    lz4_block.resize(bench::lz4_compress(input.bytes, lz4_block));
    register_unpacker("lz4_decompress", input, lz4_block,
                      [size](const uint8_t* packed, std::size_t packed_size, uint8_t* out, std::size_t) {
                          bench::lz4_decompress(packed, packed_size, out, size);
                      });
}

void register_all(const std::vector<bench::Input>& inputs) {
    for (const bench::Input& input : inputs) {
        if (input.bytes.empty()) continue;  // its source file is not on this machine
        const bool full = input.name.find('.') == std::string::npos;
        register_packers(input, full);
        if (full) register_unpackers(input);
    }
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<bench::Input> inputs = bench::with_pieces(bench::with_prefixes(bench::load_inputs()));
    register_all(inputs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
