// Speed of the packers and the decoder on 64 KiB inputs, next to zlib.
//   cmake --preset bench && cmake --build --preset bench
//   build/bench/bench/codec_bench --benchmark_min_time=0.5
// The exhaustive packers (the library's fallback, which starts each scan at
// the window's edge, and the tests' plain reference, which scans from the
// first byte) take seconds an input; leave them out with
//   --benchmark_filter='-exhaustive|reference'

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_inputs.hpp"
#include "compress.hpp"
#include "kolvanelz.h"
#include "reference.hpp"
#include "zlib_yardstick.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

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

Bytes kolvanelz_block(const Bytes& input) {
    Bytes out(static_cast<std::size_t>(kolvanelz_compress_bound(static_cast<int32_t>(input.size()))));
    out.resize(static_cast<std::size_t>(compress(input.data(), out.data(), static_cast<int32_t>(input.size()))));
    return out;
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
            Bytes out(input.bytes.size() * 2 + 1024);
            std::size_t packed = 0;
            for (auto _ : state) {
                packed = packer(input.bytes, out);
                benchmark::DoNotOptimize(out.data());
            }
            report(state, input.bytes, packed);
        });
    b->Unit(benchmark::kMillisecond);
    if (once) b->Iterations(1);
}

void register_all(const std::vector<bench::Input>& inputs) {
    const auto length = [](const Bytes& in) { return static_cast<int32_t>(in.size()); };
    for (const bench::Input& input : inputs) {
        if (input.bytes.empty()) continue;  // its source file is not on this machine
        register_packer(
            "compress", input,
            [&](const Bytes& in, Bytes& out) {
                return static_cast<std::size_t>(compress(in.data(), out.data(), length(in)));
            },
            false);
        register_packer(
            "compress_optimal", input,
            [&](const Bytes& in, Bytes& out) {
                return static_cast<std::size_t>(kolvanelz_compress_optimal(in.data(), out.data(), length(in)));
            },
            false);
        for (const int level : {6, 9}) {
            register_packer(
                "zlib_level" + std::to_string(level), input,
                [level](const Bytes& in, Bytes& out) { return bench::zlib_deflate(in, out, level); }, false);
        }
        register_packer(
            "compress_exhaustive", input,
            [&](const Bytes& in, Bytes& out) {
                return static_cast<std::size_t>(kolvanelz::compress_exhaustive(in.data(), out.data(), length(in)));
            },
            true);
        register_packer(
            "compress_reference", input,
            [&](const Bytes& in, Bytes& out) {
                return static_cast<std::size_t>(reference::compress(in.data(), out.data(), length(in)));
            },
            true);

        const Bytes block = kolvanelz_block(input.bytes);
        benchmark::RegisterBenchmark(("decompress/" + input.name).c_str(), [&input, block](benchmark::State& state) {
            // Both buffers start a page apart: a bulk copy whose destination
            // lies a few bytes past its source modulo 4096 (the stored block's
            // body, 4 bytes into the block) runs many times slower on x86
            // (4K aliasing), which measures where malloc put them, not us.
            PageAlignedBytes packed(block);
            PageAlignedBytes out(input.bytes.size() + 256);
            for (auto _ : state) {
                benchmark::DoNotOptimize(decompress(packed.data(), out.data()));
                benchmark::ClobberMemory();
            }
            report(state, input.bytes, block.size());
        })->Unit(benchmark::kMicrosecond);

        Bytes deflated(input.bytes.size() * 2 + 1024);
        deflated.resize(bench::zlib_deflate(input.bytes, deflated, 6));
        benchmark::RegisterBenchmark(("zlib_inflate/" + input.name).c_str(), [&input,
                                                                              deflated](benchmark::State& state) {
            Bytes out(input.bytes.size());
            for (auto _ : state) {
                bench::zlib_inflate(deflated, out);
                benchmark::ClobberMemory();
            }
            report(state, input.bytes, deflated.size());
        })->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<bench::Input> inputs = bench::load_inputs();
    register_all(inputs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
