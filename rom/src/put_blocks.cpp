// Putting blocks back: kolvanelz_rom_put_blocks(). After the checks and the
// packing (put_checks.cpp, put_packing.cpp) the blocks are placed in a copy
// of the ROM:
//   1. every block that fits is written from its offset, the rest of its
//      space filled (never a byte past the space: an odd block's following
//      byte may belong to what comes next);
//   2. every space of a moving block is filled and joins the free ranges;
//   3. the moving blocks, largest first (lower old offset first among equal
//      lengths), each take the first even offset of the free range of the
//      lowest start that holds them, the range keeping the rest from the
//      next even offset; with APPEND a block that no range holds goes to the
//      next even offset past the ROM's end;
//   4. the pointers of every moved block are rewritten, and on a Mega Drive
//      ROM the end address (when it grew) and the checksum are stored.
// The order makes the placement the same on every run for the same input.
#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "editing_support.hpp"
#include "mega_drive_header.hpp"
#include "put_plan.hpp"

namespace kolvanelz_rom::editing {

namespace {

// A vector's elements copied into memory the caller frees with std::free().
template <class T>
T* copy_out(const std::vector<T>& items) {
    // An empty vector gives null, so a null pointer in the result goes with a count of 0; a failed
    // allocation throws instead.
    if (items.empty()) return nullptr;
    T* copy = static_cast<T*>(std::malloc(items.size() * sizeof(T)));
    // Caught in kolvanelz_rom_put_blocks(), which frees the copies already stored in the result.
    if (copy == nullptr) throw std::bad_alloc();
    std::copy(items.begin(), items.end(), copy);
    return copy;
}

// Overwrites and never lengthens the ROM: the caller makes sure that the whole block lies inside
// it.
void write_block(std::vector<uint8_t>* rom, uint64_t at, const std::vector<uint8_t>& block) {
    std::copy(block.begin(), block.end(), rom->begin() + static_cast<std::ptrdiff_t>(at));
}

// `to` is one past the last byte filled, so a block that takes up its whole space (from == to)
// gets no filling.
void fill(std::vector<uint8_t>* rom, uint64_t from, uint64_t to, uint8_t byte) {
    std::fill(rom->begin() + static_cast<std::ptrdiff_t>(from), rom->begin() + static_cast<std::ptrdiff_t>(to), byte);
}

// Steps 3: the free range for a block of `length` bytes, or false.
bool take_free(std::vector<kolvanelz_rom_range>* pool, uint64_t length, uint64_t* at, uint64_t* space) {
    // The first range that is large enough wins. It is the one of the lowest start only because
    // place() has sorted the pool.
    for (kolvanelz_rom_range& range : *pool) {
        if (range.length == 0) continue;
        const uint64_t start = round_up_even(range.start);
        // The first test guards the subtraction: a range of the single byte 0x101 has its even
        // start at 0x102, past its end, and the unsigned difference would wrap to a huge length.
        if (start > range.end || range.end - start + 1 < length) continue;
        *at = start;
        // The byte after an odd block stays with it, unless the range ends there.
        *space = std::min(round_up_even(length), range.end - start + 1);
        // For the range 0x101-0x10A and a block of 5 bytes: start 0x102, space 6, rest 0x108, and
        // 3 bytes stay free (0x108-0x10A). A range used up keeps its place in the pool with length
        // 0, which later searches skip.
        const uint64_t rest = start + *space;
        range.length = rest > range.end ? 0 : range.end - rest + 1;
        range.start = rest;
        return true;
    }
    return false;
}

// Measures from the even start as take_free() does, so the number in the refusal is one that a
// block could really have used. It is 0 when nothing is left.
uint64_t largest_free(const std::vector<kolvanelz_rom_range>& pool) {
    uint64_t largest = 0;
    for (const kolvanelz_rom_range& range : pool) {
        if (range.length == 0) continue;
        const uint64_t start = round_up_even(range.start);
        if (start <= range.end) largest = std::max(largest, range.end - start + 1);
    }
    return largest;
}

// Works on the copy `out` alone. A refused block doesn't stop the loop: each gets its own refusal
// through run->refuse(), while the return value and *text carry the first one. After any refusal
// `out` is half done and must be thrown away, as put_blocks() does.
int32_t place(PutRun* run, std::vector<uint8_t>* out, std::vector<kolvanelz_rom_range>* pool,
              std::vector<kolvanelz_rom_pointer_change>* changes, std::string* text) {
    const uint8_t fill_byte = run->options.fill;
    std::vector<size_t> moving;
    for (PlannedEdit& p : run->planned) {
        const uint64_t offset = p.edit->offset;
        if (p.moves) {
            moving.push_back(p.index);
            continue;
        }
        write_block(out, offset, *p.chosen);
        // The remains of the old block are overwritten up to the end of its space and no further.
        fill(out, offset + p.chosen->size(), offset + p.space, fill_byte);
        p.new_offset = offset;
        p.new_space = p.space;
    }
    *pool = run->free;
    // All the old spaces are released before the first block is placed, so a block can land where
    // another one was. Ranges that touch are not joined: 0x100-0x1FF and 0x200-0x2FF together do
    // not take a block of 0x180 bytes.
    for (size_t index : moving) {
        const PlannedEdit& p = run->planned[index];
        fill(out, p.edit->offset, p.edit->offset + p.space, fill_byte);
        // A range's end is its last byte, hence the -1: offset 0x200 with space 0x40 ends at
        // 0x23F.
        pool->push_back(kolvanelz_rom_range{p.edit->offset, p.edit->offset + p.space - 1, p.space, fill_byte});
    }
    // One sort is enough: taking from a range moves its start only forward within that range.
    std::sort(pool->begin(), pool->end(),
              [](const kolvanelz_rom_range& a, const kolvanelz_rom_range& b) { return a.start < b.start; });
    // std::sort does not keep the order of equal elements, so the offset decides between equal
    // lengths. Lengths 0x300 at 0x8000, 0x300 at 0x4000 and 0x500 at 0x9000 are placed in the
    // order 0x9000, 0x4000, 0x8000.
    std::sort(moving.begin(), moving.end(), [&](size_t a, size_t b) {
        const size_t la = run->planned[a].chosen->size();
        const size_t lb = run->planned[b].chosen->size();
        return la != lb ? la > lb : run->edits[a].offset < run->edits[b].offset;
    });
    // The first refusal in placing order, which is by size and not by the order of the edits.
    int32_t first = KOLVANELZ_ROM_OK;
    for (size_t index : moving) {
        PlannedEdit& p = run->planned[index];
        const uint64_t length = p.chosen->size();
        if (!take_free(pool, length, &p.new_offset, &p.new_space)) {
            if (!run->has(KOLVANELZ_ROM_PUT_APPEND)) {
                const uint64_t largest = largest_free(*pool);
                std::string refusal = run->label(index) + ": " + run->data_name(index) + " packs to " +
                                      std::to_string(length) + " bytes; the block's space holds " +
                                      std::to_string(p.space) + ", and no free range holds it (";
                refusal += pool->empty() ? "none was given: --free START-END, or --append after the ROM's end)"
                                         : "the largest left holds " + std::to_string(largest) +
                                               " from an even offset; --append puts it after the ROM's end)";
                run->refuse(index, KOLVANELZ_ROM_E_DOES_NOT_FIT, refusal);
                if (first == KOLVANELZ_ROM_OK) first = KOLVANELZ_ROM_E_DOES_NOT_FIT, *text = refusal;
                continue;
            }
            // Counted from the copy's present size, as earlier blocks may have been appended
            // already. With 0x10001 bytes and a block of 5, it goes to 0x10002 with space 6 and
            // the ROM grows to 0x10008; resize() also puts the fill byte into the gap at 0x10001.
            p.new_offset = round_up_even(out->size());
            p.new_space = round_up_even(length);
            out->resize(p.new_offset + p.new_space, fill_byte);
        }
        write_block(out, p.new_offset, *p.chosen);
        // Tested after the block has its place, so that the refusal can name the new offset. The
        // place stays taken for the blocks that follow.
        if (p.edit->pointer_count == 0) {
            const std::string refusal = run->label(index) + ": the block would move to " + hex(p.new_offset) +
                                        ", but no pointer to it was given: kolvanelz refs lists the candidates";
            run->refuse(index, KOLVANELZ_ROM_E_NO_POINTER, refusal);
            if (first == KOLVANELZ_ROM_OK) first = KOLVANELZ_ROM_E_NO_POINTER, *text = refusal;
        } else if (p.new_offset > UINT32_MAX) {
            const std::string refusal = run->label(index) + ": the block would move to " + hex(p.new_offset) +
                                        ", past what a 32-bit pointer reaches";
            run->refuse(index, KOLVANELZ_ROM_E_TOO_LARGE, refusal);
            if (first == KOLVANELZ_ROM_OK) first = KOLVANELZ_ROM_E_TOO_LARGE, *text = refusal;
        }
    }
    // Pointers are touched only when every moving block has found a place and can be pointed to.
    if (first != KOLVANELZ_ROM_OK) return first;
    // Pointers in the order of the edits, as the result promises.
    std::sort(moving.begin(), moving.end());
    for (size_t index : moving) {
        const PlannedEdit& p = run->planned[index];
        for (uint64_t k = 0; k < p.edit->pointer_count; ++k) {
            const uint64_t at = p.edit->pointers[k];
            // Read before the write below, since the result reports both the old and the new
            // value.
            const uint32_t old_value = read_be32(out->data() + at);
            write_be32(out->data() + at, static_cast<uint32_t>(p.new_offset));
            changes->push_back(kolvanelz_rom_pointer_change{at, old_value, static_cast<uint32_t>(p.new_offset)});
        }
    }
    // The used-up ranges were kept until now with length 0; the caller gets only those with bytes
    // left.
    pool->erase(std::remove_if(pool->begin(), pool->end(), [](const kolvanelz_rom_range& r) { return r.length == 0; }),
                pool->end());
    return KOLVANELZ_ROM_OK;
}

// Also called after a failure, then with an empty `out`, so that the caller can see the status and
// text of each block. A refused block is reported at its old offset with its old space.
void record_blocks(const PutRun& run, const std::vector<uint8_t>& out, kolvanelz_rom_put_result* result) {
    std::vector<kolvanelz_rom_placed> blocks(run.planned.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const PlannedEdit& p = run.planned[i];
        kolvanelz_rom_placed& b = blocks[i];
        b = kolvanelz_rom_placed{};
        b.status = p.status;
        b.old_offset = run.edits[i].offset;
        b.offset = p.status == KOLVANELZ_ROM_OK ? p.new_offset : run.edits[i].offset;
        b.space = p.status == KOLVANELZ_ROM_OK ? p.new_space : p.space;
        if (p.chosen != nullptr) {
            b.packed_length = static_cast<int32_t>(p.chosen->size());
            // The method is the packed block's second byte, so a chosen block must have at least
            // two.
            b.method = (*p.chosen)[1];
        }
        b.optimal = p.optimal ? 1 : 0;
        b.moved = p.moves ? 1 : 0;
        if (p.status == KOLVANELZ_ROM_OK && !out.empty()) {
            // The test of p.moves has to come first: an appended block lies past the end of
            // run.rom, and comparing there would read outside it. For a block that stays, the
            // whole space is compared, so a change in the filling alone counts too.
            b.changed = p.moves || !std::equal(out.begin() + static_cast<std::ptrdiff_t>(b.offset),
                                               out.begin() + static_cast<std::ptrdiff_t>(b.offset + b.space),
                                               run.rom + b.offset)
                            ? 1
                            : 0;
        }
        copy_text(b.text, p.text);
    }
    result->blocks = copy_out(blocks);
    result->block_count = blocks.size();
}

// Each step runs only if those before it succeeded, but a failure does not return at once: it goes
// on to record_blocks(), which fills result->blocks either way.
int32_t put_blocks(PutRun* run, kolvanelz_rom_put_result* result, std::string* text) {
    int32_t status = check_edits(run, text);
    if (status == KOLVANELZ_ROM_OK) status = pack_edits(run, text);
    std::vector<uint8_t> out;
    std::vector<kolvanelz_rom_range> pool;
    std::vector<kolvanelz_rom_pointer_change> changes;
    if (status == KOLVANELZ_ROM_OK) {
        // The caller's ROM is only read; everything from here on is written to this copy.
        out.assign(run->rom, run->rom + run->rom_size);
        status = place(run, &out, &pool, &changes, text);
    }
    // An empty `out` is how the steps below see that there is no new ROM to compare or measure.
    if (status != KOLVANELZ_ROM_OK) out.clear();
    if (status == KOLVANELZ_ROM_OK && out.size() > run->rom_size && (out.size() & 1) != 0) {
        out.push_back(run->options.fill);  // an even ROM: the console reads words
    }
    if (status == KOLVANELZ_ROM_OK && is_mega_drive(run->rom, run->rom_size)) {
        result->mega_drive = 1;
        result->header_before = read_mega_drive(run->rom, run->rom_size);
        uint32_t flags = 0;
        // A ROM that did not grow keeps the end address in its header, even one that does not
        // match its size.
        if (out.size() > run->rom_size) flags |= KOLVANELZ_ROM_MEGA_DRIVE_SET_ROM_END;
        if (!run->has(KOLVANELZ_ROM_PUT_KEEP_CHECKSUM)) flags |= KOLVANELZ_ROM_MEGA_DRIVE_SET_CHECKSUM;
        kolvanelz_rom_error error{};
        // Has to come after the last change to the ROM's bytes, as the checksum covers them, the
        // rewritten pointers and appended blocks included. With no flags set it writes nothing to
        // the ROM but still fills header_after.
        status = kolvanelz_rom_mega_drive_update(out.data(), out.size(), flags, &result->header_after, &error);
        if (status != KOLVANELZ_ROM_OK) {
            *text = error.text;
            out.clear();
        } else {
            result->rom_end_updated = (flags & KOLVANELZ_ROM_MEGA_DRIVE_SET_ROM_END) != 0 ? 1 : 0;
            result->checksum_updated = (flags & KOLVANELZ_ROM_MEGA_DRIVE_SET_CHECKSUM) != 0 ? 1 : 0;
        }
    }
    result->past_mapped_size = out.size() > KOLVANELZ_ROM_MEGA_DRIVE_MAPPED_SIZE ? 1 : 0;
    record_blocks(*run, out, result);
    // After a failure the ROM, the pointers and the free ranges stay null with counts of 0; only
    // the blocks are reported.
    if (status != KOLVANELZ_ROM_OK) return status;
    result->pointers = copy_out(changes);
    result->pointer_count = changes.size();
    result->free_left = copy_out(pool);
    result->free_left_count = pool.size();
    result->rom.data = copy_out(out);
    result->rom.size = out.size();
    if (result->rom.data == nullptr && !out.empty()) throw std::bad_alloc();
    return KOLVANELZ_ROM_OK;
}

}  // namespace

}  // namespace kolvanelz_rom::editing

using namespace kolvanelz_rom::editing;

extern "C" KOLVANELZ_ROM_API int32_t kolvanelz_rom_put_blocks(const uint8_t* rom, uint64_t rom_size,
                                                              const kolvanelz_rom_edit* edits, uint64_t edit_count,
                                                              const kolvanelz_rom_put_options* options,
                                                              kolvanelz_rom_put_result* result,
                                                              kolvanelz_rom_error* error) {
    // Past this check the result is reset first, so it can be given to
    // kolvanelz_rom_put_result_free() after any outcome. What it held before is overwritten and
    // not freed: free a used result before passing it again.
    if (result == nullptr) return fail(error, KOLVANELZ_ROM_E_ARGUMENT, "no result struct given");
    *result = kolvanelz_rom_put_result{};
    if ((rom == nullptr && rom_size > 0) || (edits == nullptr && edit_count > 0)) {
        return fail(error, KOLVANELZ_ROM_E_ARGUMENT, "a null pointer where data is required");
    }
    // Checked before memory is reserved for the edits, so that an absurd count is refused and not
    // allocated.
    if (edit_count > KOLVANELZ_ROM_MAX_EDITS) {
        return fail(error, KOLVANELZ_ROM_E_TOO_LARGE,
                    std::to_string(edit_count) + " blocks; one run puts back at most " +
                        std::to_string(KOLVANELZ_ROM_MAX_EDITS));
    }
    try {
        PutRun run;
        run.rom = rom;
        run.rom_size = rom_size;
        run.edits = edits;
        run.edit_count = edit_count;
        // Without options the defaults of PutRun hold.
        if (options != nullptr) run.options = *options;
        run.planned.resize(static_cast<size_t>(edit_count));
        for (size_t i = 0; i < run.planned.size(); ++i) {
            // Points into the caller's array, which has to stay in place during the call; the
            // index leads back from a sorted list to the edit.
            run.planned[i].edit = &edits[i];
            run.planned[i].index = i;
        }
        std::string text;
        const int32_t status = put_blocks(&run, result, &text);
        return status == KOLVANELZ_ROM_OK ? succeed(error) : fail(error, status, text);
    } catch (const std::bad_alloc&) {
        // Some copies may be in the result already, such as the blocks when the ROM's copy failed;
        // they are freed here and the result is empty again.
        kolvanelz_rom_put_result_free(result);
        return fail(error, KOLVANELZ_ROM_E_NO_MEMORY, "out of memory");
    }
}

// Takes null, and a result that was reset or only partly filled, as std::free() ignores null. The
// reset at the end drops the freed pointers, so a second call does not free them again.
extern "C" KOLVANELZ_ROM_API void kolvanelz_rom_put_result_free(kolvanelz_rom_put_result* result) {
    if (result == nullptr) return;
    kolvanelz_rom_bytes_free(&result->rom);
    std::free(result->blocks);
    std::free(result->pointers);
    std::free(result->free_left);
    *result = kolvanelz_rom_put_result{};
}
