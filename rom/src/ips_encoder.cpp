// Making an IPS patch. The edited ROM is compared with the original byte by
// byte (every byte past the original's end counts as changed, so growth is
// always written out); changed bytes closer than a record header's size
// share one record, the equal bytes between written again. Inside such a
// stretch a run of one byte becomes a run record where that is smaller,
// counting the record that has to resume after it. Records are split at
// 65535 bytes, and one that would start at 0x454F46 (which reads as "EOF")
// starts a byte earlier, writing that byte again with its edited value. A
// shorter edited ROM ends the patch with the cut size.
#include <algorithm>
#include <cstring>

#include "ips_format.hpp"
#include "ips_patch.hpp"
#include "kolvanelz_rom.h"
#include "patch_error.hpp"

namespace kolvanelz_rom::patches::ips {

namespace {

// Equal bytes up to this many between two changes cost no more inside one
// record than a second record's header.
constexpr size_t merge_gap = record_header_size;

void put_be(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

class Writer {
  public:
    explicit Writer(std::span<const uint8_t> edited) : edited_(edited) { out_.assign(magic.begin(), magic.end()); }

    // edited[start, start + length) as plain records.
    void literal(size_t start, size_t length) {
        while (length > 0) {
            if (start == end_marker_offset) {
                --start;
                ++length;
            }
            const size_t size = std::min<size_t>(length, longest_record);
            put_be(out_, start, 3);
            put_be(out_, size, 2);
            out_.insert(out_.end(), edited_.begin() + static_cast<std::ptrdiff_t>(start),
                        edited_.begin() + static_cast<std::ptrdiff_t>(start + size));
            start += size;
            length -= size;
        }
    }

    // `length` copies of edited[start] as run records.
    void run(size_t start, size_t length) {
        const uint8_t value = edited_[start];
        while (length > 0) {
            if (start == end_marker_offset) {
                // The byte before and the run's first as one plain record.
                literal(start - 1, 2);
                ++start;
                --length;
                continue;
            }
            const size_t size = std::min<size_t>(length, longest_record);
            put_be(out_, start, 3);
            put_be(out_, 0, 2);
            put_be(out_, size, 2);
            out_.push_back(value);
            start += size;
            length -= size;
        }
    }

    std::vector<uint8_t> finish(bool cut, uint64_t size) {
        out_.insert(out_.end(), end_marker.begin(), end_marker.end());
        if (cut) put_be(out_, size, 3);
        return std::move(out_);
    }

  private:
    std::span<const uint8_t> edited_;
    std::vector<uint8_t> out_;
};

// The smallest run worth a run record (8 bytes), by what surrounds it in
// the stretch: as a stretch of its own it saves on 5 + length; at one end
// of the stretch it saves on its length and no record has to resume after
// it (or the record before it need not be one); inside, the plain record
// must resume after it with a header of 5.
size_t run_worth_a_record(bool starts_stretch, bool ends_stretch) {
    if (starts_stretch && ends_stretch) return run_record_size - record_header_size + 1;
    if (starts_stretch || ends_stretch) return run_record_size + 1;
    return run_record_size + record_header_size + 1;
}

// One stretch [start, end) of the edited ROM: runs where they pay, plain
// records between.
void write_stretch(Writer& writer, std::span<const uint8_t> edited, size_t start, size_t end) {
    size_t plain_start = start;
    for (size_t at = start; at < end;) {
        size_t run_end = at + 1;
        while (run_end < end && edited[run_end] == edited[at]) ++run_end;
        if (run_end - at >= run_worth_a_record(at == plain_start, run_end == end)) {
            writer.literal(plain_start, at - plain_start);
            writer.run(at, run_end - at);
            plain_start = run_end;
        }
        at = run_end;
    }
    writer.literal(plain_start, end - plain_start);
}

[[noreturn]] void refuse_offset(uint64_t offset) {
    fail(KOLVANELZ_ROM_E_PATCH_IPS_LIMIT,
         "IPS cannot hold a change at " + hex(offset) + ": its offsets stop below 16 MiB (0x1000000); BPS can hold it");
}

}  // namespace

std::vector<uint8_t> make(std::span<const uint8_t> original, std::span<const uint8_t> edited) {
    const auto changed = [&](size_t at) { return at >= original.size() || original[at] != edited[at]; };
    // Stretches never cross the limit, so the first change past it is named.
    const size_t limit = static_cast<size_t>(std::min<uint64_t>(edited.size(), offset_limit));
    Writer writer(edited);
    for (size_t at = 0; at < edited.size();) {
        if (!changed(at)) {
            ++at;
            continue;
        }
        if (at >= limit) refuse_offset(at);
        size_t end = at + 1;
        for (size_t next = end; next < limit;) {
            if (changed(next)) {
                end = ++next;
                continue;
            }
            size_t gap_end = next;
            while (gap_end < limit && !changed(gap_end) && gap_end - next <= merge_gap) ++gap_end;
            if (gap_end == limit || !changed(gap_end) || gap_end - next > merge_gap) break;
            next = gap_end;
        }
        write_stretch(writer, edited, at, end);
        at = end;
    }
    const bool cut = edited.size() < original.size();
    if (cut && edited.size() >= offset_limit) {
        fail(KOLVANELZ_ROM_E_PATCH_IPS_LIMIT, "IPS cannot cut a ROM to " + hex(edited.size()) +
                                                  " bytes: its cut size stops below 16 MiB (0x1000000); BPS can");
    }
    return writer.finish(cut, edited.size());
}

}  // namespace kolvanelz_rom::patches::ips
