// Packing the edits and choosing each one's block: the exact packer's
// (compress()) when it fits the space, which keeps an unchanged text's
// block byte for byte; else the smallest block when asked for and it fits;
// else a move to free space when asked for, in the form it would have
// taken; else a refusal that says what is needed and what would help.
// Edits are packed on up to options.threads threads, one compressor each.
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "editing_support.hpp"
#include "put_plan.hpp"

namespace kolvanelz_rom::editing {

namespace {

struct CompressorDeleter {
    void operator()(kolvanelz_compressor* c) const { kolvanelz_free_compressor(c); }
};
using Compressor = std::unique_ptr<kolvanelz_compressor, CompressorDeleter>;

// The block without its pad byte; empty when the packer's memory could not
// be had.
std::vector<uint8_t> pack(kolvanelz_compressor* compressor, const kolvanelz_rom_edit& edit, bool optimal) {
    const auto length = static_cast<int32_t>(edit.data_size);
    static const uint8_t nothing = 0;
    const uint8_t* input = edit.data_size > 0 ? edit.data : &nothing;
    std::vector<uint8_t> block(static_cast<size_t>(kolvanelz_compress_bound(length)), 0);
    const int32_t packed = optimal ? kolvanelz_compressor_compress_optimal(compressor, input, block.data(), length)
                                   : kolvanelz_compressor_compress(compressor, input, block.data(), length);
    if (packed <= 0) return {};
    block.resize(static_cast<size_t>(kolvanelz_compressed_size(block.data())));
    return block;
}

void choose(PutRun* run, kolvanelz_compressor* compressor, size_t index) {
    PlannedEdit& p = run->planned[index];
    const kolvanelz_rom_edit& edit = run->edits[index];
    p.exact = pack(compressor, edit, false);
    if (p.exact.empty()) {
        run->refuse(index, KOLVANELZ_ROM_E_PACK, run->label(index) + ": out of memory while packing");
        return;
    }
    if (p.exact.size() <= p.space) {
        p.chosen = &p.exact;
        return;
    }
    p.smallest = pack(compressor, edit, true);
    if (p.smallest.empty()) {
        run->refuse(index, KOLVANELZ_ROM_E_PACK, run->label(index) + ": out of memory while packing");
        return;
    }
    const bool optimal = run->has(KOLVANELZ_ROM_PUT_OPTIMAL);
    if (optimal && p.smallest.size() <= p.space) {
        p.chosen = &p.smallest;
        p.optimal = true;
        return;
    }
    if (run->has(KOLVANELZ_ROM_PUT_RELOCATE)) {
        p.chosen = optimal ? &p.smallest : &p.exact;
        p.optimal = optimal;
        p.moves = true;
        return;
    }
    std::string text = run->label(index) + ": " + run->data_name(index) + " packs to " +
                       std::to_string((optimal ? p.smallest : p.exact).size()) + " bytes; the block's space holds " +
                       std::to_string(p.space);
    std::string way = !optimal && p.smallest.size() <= p.space
                          ? "--optimal's block of " + std::to_string(p.smallest.size()) + " would fit"
                          : "--relocate moves it into free space";
    // A space taken from the block found there may be less than the block
    // had: an earlier insert of a shorter block leaves fill after it.
    if (run->edits[index].space == 0) {
        text += ", its packed length";
        way = "--space N gives it the room that an earlier, shorter block left after it; " + way;
    }
    text += " (" + way + ")";
    run->refuse(index, KOLVANELZ_ROM_E_DOES_NOT_FIT, text);
}

}  // namespace

int32_t pack_edits(PutRun* run, std::string* text) {
    const size_t count = run->planned.size();
    const size_t workers = std::max<size_t>(1, std::min<size_t>(std::max(1u, run->options.threads), count));
    std::vector<Compressor> compressors;
    for (size_t w = 0; w < workers; ++w) {
        compressors.emplace_back(kolvanelz_alloc_compressor());
        if (!compressors.back()) {
            *text = "out of memory for a compressor";
            return KOLVANELZ_ROM_E_NO_MEMORY;
        }
    }
    std::atomic<size_t> next{0};
    auto work = [&](size_t worker) {
        for (size_t index = next++; index < count; index = next++) {
            try {
                choose(run, compressors[worker].get(), index);
            } catch (const std::bad_alloc&) {
                run->refuse(index, KOLVANELZ_ROM_E_NO_MEMORY, run->label(index) + ": out of memory while packing");
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        for (size_t w = 1; w < workers; ++w) pool.emplace_back(work, w);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones running take every edit.
    }
    work(0);
    for (std::thread& thread : pool) thread.join();
    for (const PlannedEdit& p : run->planned) {
        if (p.status != KOLVANELZ_ROM_OK) {
            *text = p.text;
            return p.status;
        }
    }
    return KOLVANELZ_ROM_OK;
}

}  // namespace kolvanelz_rom::editing
