// The checks of putting blocks back, all made before anything is packed or
// written, so that a run refuses as early and as plainly as it can: the
// edits' own arguments, offsets listed twice or inside another edit's space
// (sorted once by offset, so that a duplicate or an overlap is a
// neighbour), the block at each offset and its space, their pointers, then
// the free ranges.
#include <algorithm>
#include <numeric>

#include "block_at.hpp"
#include "editing_support.hpp"
#include "mega_drive_header.hpp"
#include "put_plan.hpp"

namespace kolvanelz_rom::editing {

// The index is the edit's place in the caller's list, not its place in the offset order, so a text
// matches what the user wrote.
std::string PutRun::label(size_t index) const {
    const std::string offset = "offset " + hex(edits[index].offset);
    return edit_count > 1 ? "entry " + std::to_string(index) + " (" + offset + ")" : offset;
}

std::string PutRun::field(const char* name) const {
    std::string text;
    if (edit_count > 1) text += '"';
    text += name;
    if (edit_count > 1) text += '"';
    return text;
}

// A null name and an empty one both fall back to the general wording, so the texts built from this
// never have a gap.
std::string PutRun::data_name(size_t index) const {
    const char* name = edits[index].name;
    return name != nullptr && *name != '\0' ? std::string(name) : std::string("the data");
}

// planned must already hold an element for this index. Only that element is written, so the
// workers in pack_edits(), which each take different indices, can call this without a lock.
int32_t PutRun::refuse(size_t index, int32_t code, const std::string& refusal) {
    planned[index].status = code;
    planned[index].text = refusal;
    return code;
}

namespace {

// The edit whose space holds `at`, or -1 (spaces sorted by offset in `order`).
int64_t space_holding(const PutRun& run, const std::vector<size_t>& order, uint64_t at, uint64_t length) {
    // The last space starting before at + length, then the one before it
    // covers every case since spaces do not overlap.
    auto after = std::upper_bound(order.begin(), order.end(), at + length - 1,
                                  [&](uint64_t value, size_t i) { return value < run.edits[i].offset; });
    // No space starts at or before the range's last byte. Stepping back from begin() would be
    // invalid.
    if (after == order.begin()) return -1;
    const size_t i = *std::prev(after);
    const uint64_t start = run.edits[i].offset;
    const uint64_t end = start + run.planned[i].space;  // exclusive
    return at < end ? static_cast<int64_t>(i) : -1;
}

// The end is turned into the last byte for the reader: 0x10 bytes at 0x400 read as 0x400 to 0x40F.
// The callers name a space only after finding something in it, so it is not empty here.
std::string space_text(const PutRun& run, size_t i) {
    return "the space of " + run.label(i) + " (" + hex(run.edits[i].offset) + " to " +
           hex(run.edits[i].offset + run.planned[i].space - 1) + ")";
}

// The end of a space (exclusive), held at the largest offset where a
// space given through the API would run past it.
uint64_t space_end(const PutRun& run, size_t i) {
    const uint64_t offset = run.edits[i].offset;
    return run.planned[i].space > UINT64_MAX - offset ? UINT64_MAX : offset + run.planned[i].space;
}

// Looks at the edits in the caller's order and stops at the first fault. The later steps index
// pointers and hand data to the packer on the strength of these tests.
int32_t check_arguments(PutRun* run, std::string* text) {
    for (size_t i = 0; i < run->edit_count; ++i) {
        const kolvanelz_rom_edit& edit = run->edits[i];
        // Null data with size 0 is a valid empty block; pack() passes a stand-by byte as input for
        // it.
        if (edit.data == nullptr && edit.data_size > 0) {
            *text = run->label(i) + ": no data given";
            return run->refuse(i, KOLVANELZ_ROM_E_ARGUMENT, *text);
        }
        // pack() casts data_size to int32_t, so the limit has to be enforced before any packing
        // starts.
        if (edit.data_size > KOLVANELZ_MAX_UNPACKED_SIZE) {
            *text = run->label(i) + ": " + run->data_name(i) + " holds " + std::to_string(edit.data_size) +
                    " bytes; a block holds at most " + std::to_string(KOLVANELZ_MAX_UNPACKED_SIZE);
            return run->refuse(i, KOLVANELZ_ROM_E_TOO_LARGE, *text);
        }
        if (edit.pointers == nullptr && edit.pointer_count > 0) {
            *text = run->label(i) + ": no pointers given";
            return run->refuse(i, KOLVANELZ_ROM_E_ARGUMENT, *text);
        }
    }
    return KOLVANELZ_ROM_OK;
}

// The edits among themselves, before the ROM is asked: an offset listed
// twice, an offset inside another edit's space. Told first, since they are
// what is wrong (the header found inside another block tells nothing).
int32_t check_overlaps(PutRun* run, const std::vector<size_t>& order, std::string* text) {
    for (size_t k = 1; k < order.size(); ++k) {
        const size_t before = order[k - 1];
        const size_t i = order[k];
        const uint64_t offset = run->edits[i].offset;
        // Tested before the overlap, since a duplicate would otherwise be reported as lying inside
        // the other's space, or be missed where that space is 0.
        if (offset == run->edits[before].offset) {
            *text = run->label(i) + ": " + run->field("offset") + " " + hex(offset) + " is listed twice (entries " +
                    std::to_string(std::min(before, i)) + " and " + std::to_string(std::max(before, i)) + ")";
            return run->refuse(i, KOLVANELZ_ROM_E_BAD_EDIT, *text);
        }
        // The end is exclusive, so spaces may touch: after 0x10 bytes at 0x400, an edit at 0x410
        // passes and one at 0x40F is refused.
        if (offset < space_end(*run, before)) {
            *text = run->label(i) + ": " + run->field("offset") + " lies inside " + space_text(*run, before);
            return run->refuse(i, KOLVANELZ_ROM_E_BAD_EDIT, *text);
        }
    }
    return KOLVANELZ_ROM_OK;
}

// Each edit against the ROM: a block at its offset (by the scan's rules, or
// trusted), a space inside the ROM that holds at least that block. The
// spaces are set first (the block's length where none is given), so that
// the overlaps are checked before any of these refusals.
int32_t check_offsets_and_spaces(PutRun* run, const std::vector<size_t>& order, std::string* text) {
    std::vector<int32_t> found(run->edit_count);
    std::vector<std::string> why(run->edit_count);
    std::vector<uint64_t> lengths(run->edit_count);
    // Every offset is looked up and its result kept rather than refused at once, because
    // check_overlaps() needs all the spaces first. Where no block is found and no space was given,
    // the space is 0: that edit covers nothing, but its offset can still be found inside another's
    // space.
    for (size_t i = 0; i < run->edit_count; ++i) {
        const kolvanelz_rom_edit& edit = run->edits[i];
        kolvanelz_token_stats stats{};
        found[i] = find_block_at(run->rom, run->rom_size, edit.offset, edit.typed_offset, edit.flags, &stats, &why[i]);
        lengths[i] = found[i] == KOLVANELZ_ROM_OK ? static_cast<uint64_t>(stats.packed_length) : 0;
        run->planned[i].space = edit.space == 0 ? lengths[i] : edit.space;
    }
    if (int32_t result = check_overlaps(run, order, text); result != KOLVANELZ_ROM_OK) return result;
    // Refusals come in the caller's order here, not by offset, so the first faulty entry of the
    // list is the one reported.
    for (size_t i = 0; i < run->edit_count; ++i) {
        const kolvanelz_rom_edit& edit = run->edits[i];
        if (found[i] != KOLVANELZ_ROM_OK) {
            *text = run->edit_count > 1 ? "entry " + std::to_string(i) + ": " + why[i] : why[i];
            if (found[i] == KOLVANELZ_ROM_E_NOT_A_BLOCK) *text += " (the edits may have been made for another ROM)";
            return run->refuse(i, found[i], *text);
        }
        const uint64_t space = run->planned[i].space;
        // Written as a subtraction so that a huge space given by the caller cannot wrap the sum.
        // Once this passes, offset + space below stays within the ROM's size.
        if (space > run->rom_size - edit.offset) {
            *text = run->label(i) + ": " + run->field("space") + " " + std::to_string(space) +
                    " runs past the end of the ROM (" + std::to_string(run->rom_size) + " bytes)";
            return run->refuse(i, KOLVANELZ_ROM_E_PAST_END, *text);
        }
        // Two half-open ranges meet when each starts before the other ends. A space of 0x80 bytes
        // at 0x80 ends at 0x100 and passes; with 0x81 bytes it would take the header's first byte
        // and is refused.
        if (is_mega_drive(run->rom, run->rom_size) && edit.offset < mega_drive_header_end &&
            edit.offset + space > mega_drive_header_start) {
            *text = run->label(i) + ": " + run->field("space") + " " + std::to_string(space) +
                    " reaches into the Mega Drive header (0x100 to 0x1FF), whose checksum and ROM end are written";
            return run->refuse(i, KOLVANELZ_ROM_E_BAD_EDIT, *text);
        }
        // Can only hold for a space the caller gave, since one left at 0 took the block's own
        // length above.
        if (space < lengths[i]) {
            *text = run->label(i) + ": " + run->field("space") + " " + std::to_string(space) +
                    " is shorter than the block there (" + std::to_string(lengths[i]) +
                    " bytes), so the edits may have been made for another ROM";
            return run->refuse(i, KOLVANELZ_ROM_E_BAD_EDIT, *text);
        }
    }
    return KOLVANELZ_ROM_OK;
}

// A pointer as the user gave it: an entry's "pointers" member, or --pointer.
std::string pointer_text(const PutRun& run, uint64_t at) {
    return (run.edit_count > 1 ? run.field("pointers") + " " : std::string("the pointer at ")) + hex(at);
}

// Needs the spaces set and known to be disjoint, as space_holding() searches them. Each pointer is
// a 4-byte big-endian word that must lie in the ROM, outside the header and every edit's space,
// and hold its block's present offset.
int32_t check_pointers(PutRun* run, const std::vector<size_t>& order, std::string* text) {
    std::vector<uint64_t> all;
    for (size_t i = 0; i < run->edit_count; ++i) {
        const kolvanelz_rom_edit& edit = run->edits[i];
        for (uint64_t k = 0; k < edit.pointer_count; ++k) {
            const uint64_t at = edit.pointers[k];
            const std::string about = run->label(i) + ": " + pointer_text(*run, at);
            // The size is tested first because rom_size - 4 would wrap for a smaller ROM and let
            // any offset through. In a ROM of 0x1000 bytes the last valid pointer is at 0xFFC.
            if (run->rom_size < 4 || at > run->rom_size - 4) {
                *text = about + " lies past the end of the ROM (" + std::to_string(run->rom_size) + " bytes)";
                return run->refuse(i, KOLVANELZ_ROM_E_PAST_END, *text);
            }
            if (is_mega_drive(run->rom, run->rom_size) && at < mega_drive_header_end &&
                at + 4 > mega_drive_header_start) {
                *text = about + " lies inside the Mega Drive header (0x100 to 0x1FF)";
                return run->refuse(i, KOLVANELZ_ROM_E_BAD_EDIT, *text);
            }
            // All four bytes count, so a pointer that starts before a space and runs into it is
            // refused too. The search includes the space of the pointer's own edit.
            const int64_t holder = space_holding(*run, order, at, 4);
            if (holder >= 0) {
                *text = about + " lies inside " + space_text(*run, static_cast<size_t>(holder));
                return run->refuse(i, KOLVANELZ_ROM_E_BAD_EDIT, *text);
            }
            // Read only after the bounds test above. The 32-bit value is widened for the
            // comparison, so a block offset past 32 bits matches no pointer.
            const uint32_t value = read_be32(run->rom + at);
            if (value != edit.offset) {
                *text = about + " holds " + hex(value) +
                        ", not the block's offset (kolvanelz refs lists the places "
                        "that hold it)";
                return run->refuse(i, KOLVANELZ_ROM_E_BAD_EDIT, *text);
            }
            all.push_back(at);
        }
    }
    // Gathered over all edits, since pointers of different edits can share bytes as well. Once
    // sorted, a clash shows between neighbours: 0x300 and 0x303 are refused, 0x300 and 0x304 pass,
    // and a pointer listed twice fails the same test.
    std::sort(all.begin(), all.end());
    for (size_t k = 1; k < all.size(); ++k) {
        if (all[k] < all[k - 1] + 4) {
            *text = "pointers at " + hex(all[k - 1]) + " and " + hex(all[k]) + " share bytes";
            // The fault belongs to two pointers, perhaps of two edits, so no single edit is marked
            // through refuse().
            return KOLVANELZ_ROM_E_BAD_EDIT;
        }
    }
    return KOLVANELZ_ROM_OK;
}

// Ranges have an inclusive end, unlike the spaces. Accepted ones are appended to run->free, which
// may be left partly filled when a later range is refused.
int32_t check_free_ranges(PutRun* run, const std::vector<size_t>& order, std::string* text) {
    const kolvanelz_rom_put_options& options = run->options;
    if (options.free_ranges == nullptr && options.free_count > 0) {
        *text = "no free ranges given";
        return KOLVANELZ_ROM_E_ARGUMENT;
    }
    for (uint64_t k = 0; k < options.free_count; ++k) {
        // A copy, so the caller's array stays as it was; length and byte are worked out here,
        // whatever the caller put in them.
        kolvanelz_rom_range range = options.free_ranges[k];
        const std::string about = "free range " + hex(range.start) + "-" + hex(range.end);
        if (range.end < range.start) {
            *text = about + " ends before it starts";
            return KOLVANELZ_ROM_E_BAD_FREE_RANGE;
        }
        // Besides keeping the reads below inside the ROM, this bounds end, so that neither the
        // length nor the loop counter can wrap.
        if (range.end >= run->rom_size) {
            *text = about + " runs past the end of the ROM (" + std::to_string(run->rom_size) + " bytes)";
            return KOLVANELZ_ROM_E_PAST_END;
        }
        // The inclusive end adds one: 0x300 to 0x3FF is 0x100 bytes, and a range that starts and
        // ends at the same offset is 1.
        range.length = range.end - range.start + 1;
        const int64_t holder = space_holding(*run, order, range.start, range.length);
        if (holder >= 0) {
            *text = about + " overlaps " + space_text(*run, static_cast<size_t>(holder));
            return KOLVANELZ_ROM_E_BAD_FREE_RANGE;
        }
        if (is_mega_drive(run->rom, run->rom_size) && range.start < mega_drive_header_end &&
            range.end >= mega_drive_header_start) {
            *text = about + " reaches into the Mega Drive header (0x100 to 0x1FF)";
            return KOLVANELZ_ROM_E_BAD_FREE_RANGE;
        }
        // Free means one repeated byte of whatever value; the first byte sets it and the rest must
        // match.
        range.byte = run->rom[range.start];
        for (uint64_t at = range.start; at <= range.end; ++at) {
            if (run->rom[at] != range.byte) {
                *text = about + " is not free: " + hex(at) + " holds " + hex_byte(run->rom[at]) + " where " +
                        hex(range.start) + " holds " + hex_byte(range.byte) +
                        " (kolvanelz free lists the runs of one byte)";
                return KOLVANELZ_ROM_E_BAD_FREE_RANGE;
            }
        }
        run->free.push_back(range);
    }
    // Sorted by start so that the neighbour test below finds every overlap. Later steps receive
    // the ranges in this order.
    std::sort(run->free.begin(), run->free.end(),
              [](const kolvanelz_rom_range& a, const kolvanelz_rom_range& b) { return a.start < b.start; });
    for (size_t k = 1; k < run->free.size(); ++k) {
        // Inclusive ends make an equal offset a shared byte: 0x300-0x3FF and 0x3FF-0x4FF overlap,
        // while 0x400-0x4FF merely follows and stays a separate range.
        if (run->free[k].start <= run->free[k - 1].end) {
            *text = "free ranges " + hex(run->free[k - 1].start) + "-" + hex(run->free[k - 1].end) + " and " +
                    hex(run->free[k].start) + "-" + hex(run->free[k].end) + " overlap";
            return KOLVANELZ_ROM_E_BAD_FREE_RANGE;
        }
    }
    // A pointer inside a free range would be overwritten by a moved block.
    for (size_t i = 0; i < run->edit_count; ++i) {
        for (uint64_t k = 0; k < run->edits[i].pointer_count; ++k) {
            const uint64_t at = run->edits[i].pointers[k];
            for (const kolvanelz_rom_range& range : run->free) {
                // at + 3 is the pointer's last byte, so a partial overlap counts: a pointer at
                // 0x2FD reaches 0x300 and clashes with a range starting there.
                if (at <= range.end && at + 3 >= range.start) {
                    *text = run->label(i) + ": " + pointer_text(*run, at) + " lies inside free range " +
                            hex(range.start) + "-" + hex(range.end);
                    return run->refuse(i, KOLVANELZ_ROM_E_BAD_FREE_RANGE, *text);
                }
            }
        }
    }
    return KOLVANELZ_ROM_OK;
}

}  // namespace

// The order of the steps matters: the arguments make the arrays usable, the offsets step sets the
// spaces and proves them disjoint, and the last two search those spaces. planned must already have
// one element per edit, as nothing here sizes it.
int32_t check_edits(PutRun* run, std::string* text) {
    if (int32_t result = check_arguments(run, text); result != KOLVANELZ_ROM_OK) return result;
    std::vector<size_t> order(run->edit_count);
    std::iota(order.begin(), order.end(), size_t{0});
    // The index breaks ties, so edits at the same offset always sort the same way and a duplicate
    // is reported against the later entry.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return run->edits[a].offset != run->edits[b].offset ? run->edits[a].offset < run->edits[b].offset : a < b;
    });
    if (int32_t result = check_offsets_and_spaces(run, order, text); result != KOLVANELZ_ROM_OK) return result;
    if (int32_t result = check_pointers(run, order, text); result != KOLVANELZ_ROM_OK) return result;
    return check_free_ranges(run, order, text);
}

}  // namespace kolvanelz_rom::editing
