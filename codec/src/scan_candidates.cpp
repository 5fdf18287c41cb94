// find_candidates(): one pass over the data. An offset is worth a walk only
// when the byte after it is a token method byte (and, by default, the byte
// itself is 0), which leaves about one offset in a hundred of typical ROM
// data; the walk then fails within a few tokens at almost all of them. The
// first two tests are made for 16 offsets at once (a bit mask of those that
// pass), and the walk goes only to the offsets in the mask.
//
// Periodic data is the walk's worst case: every period starts a credible
// block tens of KiB long, and walking each one costs as much as the data.
// A walk reads only the bytes of the block it accepts, so an offset whose
// next `packed_length` bytes equal those of a recent candidate with the same
// header is that candidate again, with the same length: comparing the two stretches
// replaces the walk. The comparison is kept across candidates: the data
// equals itself shifted by `delta` over [from, verified_end), so a run of
// candidates one period apart compares each byte of the data once, and is
// kept as one CandidateRun. Failed walks are remembered the same way, by
// the bytes they read (a walk that failed early read its header, control
// bytes and distances up to the token it stopped at; else its window): on
// periodic data a walk may fail only at its block's end, each period again.
// Where edits keep every window apart, the walks still run along the same
// tokens: the long ones are recorded (scan_chains.hpp), and a walk that
// starts on a recorded token, or runs into one, is answered from the record.
#include "scan_candidates.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "block_format.hpp"
#include "common_prefix.hpp"
#include "scan_chains.hpp"
#include "scan_walk.hpp"

namespace kolvanelz::scan {

namespace {

inline bool is_token_method_byte(uint8_t byte) {
    return static_cast<uint8_t>(byte - format::method_short) <= format::method_long - format::method_short;
}

inline uint64_t load64(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

#if !defined(__SSE2__)
constexpr uint64_t every_byte(uint8_t byte) {
    return 0x0101010101010101ull * byte;
}

// Nonzero where a byte of the word is 0. It may flag a byte above a true
// zero byte too, never misses one: a filter.
constexpr uint64_t zero_bytes(uint64_t word) {
    return (word - every_byte(0x01)) & ~word & every_byte(0x80);
}
#endif

// The offsets in a group that may start a block: their method byte is '1'
// or '2' and, when required, their zero byte is 0.
inline bool may_start_at(const uint8_t* p, bool require_zero_byte) {
    return is_token_method_byte(p[format::method_offset]) && (!require_zero_byte || p[format::zero_byte_offset] == 0);
}

// Offsets are tested 16 at a time: bit i of the mask for the offset at p + i,
// exactly (with SSE2, which every x86-64 has), or as a filter that lets a
// group through when any of its offsets may start a block.
inline constexpr uint64_t group_size = 16;
// A group reads this many bytes from its first offset.
inline constexpr uint64_t group_reach = group_size + format::method_offset;

inline uint32_t group_starts(const uint8_t* p, bool require_zero_byte) {
    static_assert(format::zero_byte_offset + 1 == format::method_offset);
#if defined(__SSE2__)
    const __m128i methods = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + format::method_offset));
    __m128i starts = _mm_or_si128(_mm_cmpeq_epi8(methods, _mm_set1_epi8(static_cast<char>(format::method_short))),
                                  _mm_cmpeq_epi8(methods, _mm_set1_epi8(static_cast<char>(format::method_long))));
    if (require_zero_byte) {
        const __m128i zeros = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + format::zero_byte_offset));
        starts = _mm_and_si128(starts, _mm_cmpeq_epi8(zeros, _mm_setzero_si128()));
    }
    return static_cast<uint32_t>(_mm_movemask_epi8(starts));
#else
    uint32_t mask = 0;
    for (uint64_t half = 0; half < group_size; half += 8) {
        const uint64_t methods = load64(p + half + format::method_offset);
        const uint64_t zeros = require_zero_byte ? load64(p + half + format::zero_byte_offset) : 0;
        if ((zero_bytes((methods ^ every_byte(format::method_short)) | zeros) |
             zero_bytes((methods ^ every_byte(format::method_long)) | zeros)) == 0) {
            continue;
        }
        for (uint64_t i = half; i < half + 8; ++i) {
            if (may_start_at(p + i, require_zero_byte)) mask |= uint32_t{1} << i;
        }
    }
    return mask;
#endif
}

// The last few candidates' periods: the data equals itself shifted by
// `delta` over [from, verified_end). More than one, so that offsets that
// pass the first tests between candidates do not lose the period.
class SameBytes {
  public:
    SameBytes(const uint8_t* data, uint64_t length) : data_(data), length_(length) {}

    // Whether data[first, first + count) equals data[second, ...), first < second.
    bool equal(uint64_t first, uint64_t second, uint64_t count) {
        if (second + count > length_) return false;
        const uint64_t delta = second - first;
        Period& period = find(delta, first);
        const uint64_t end = first + count;
        if (period.verified_end >= end) return true;
        uint64_t at = period.verified_end;
        // A mismatch already seen inside the stretch answers at once.
        if (period.mismatch >= first && period.mismatch < end) return false;
        at = agree_until(at, end, delta);
        period.verified_end = at;
        if (at < end) {
            period.mismatch = at;
            return false;
        }
        return true;
    }

  private:
    // The first index in [at, end) where the data and its shift by `delta`
    // differ, or `end`; eight bytes a step.
    uint64_t agree_until(uint64_t at, uint64_t end, uint64_t delta) const {
        while (at + 8 <= end) {
            const uint64_t x = load64(data_ + at);
            const uint64_t y = load64(data_ + at + delta);
            if (x != y) return at + static_cast<uint64_t>(first_differing_byte(x, y));
            at += 8;
        }
        while (at < end && data_[at] == data_[at + delta]) ++at;
        return at;
    }

    struct Period {
        uint64_t delta = 0;  // 0: unused
        uint64_t from = 0;
        uint64_t verified_end = 0;
        uint64_t mismatch = UINT64_MAX;
    };

    Period& find(uint64_t delta, uint64_t first) {
        for (Period& period : periods_) {
            if (period.delta == delta) {
                if (period.from <= first && period.verified_end >= first) return period;
                period = Period{delta, first, first, UINT64_MAX};
                return period;
            }
        }
        Period& slot = periods_[next_slot_];
        next_slot_ = (next_slot_ + 1) % periods_.size();
        slot = Period{delta, first, first, UINT64_MAX};
        return slot;
    }

    const uint8_t* data_;
    uint64_t length_;
    std::array<Period, 4> periods_{};
    std::size_t next_slot_ = 0;
};

// The last few walks, each with the header it started at: an offset with
// the same header and the same bytes as far as that walk could read gives
// the same answer. More than one, so that periods holding two headers (two
// kinds of block, or a block and a failed walk, in turn) are caught too.
class RecentWalks {
  public:
    RecentWalks(const uint8_t* data, uint64_t length)
        : data_(data), slots_{Slot(data, length), Slot(data, length), Slot(data, length), Slot(data, length)} {}

    static constexpr std::size_t failed = SIZE_MAX;

    // The run of a walk at an earlier offset that read the same bytes as a
    // walk at `offset` would, or `failed` for a failed one; false when none
    // is known. The walk found becomes the one at `offset`.
    bool find(uint64_t offset, uint64_t window, const std::vector<CandidateRun>& runs, std::size_t& run) {
        // Where edits keep every window apart, no offset finds one: after a
        // long row of offsets that found none, only every few offsets look,
        // until one finds one again (the others walk, which answers the same).
        if (found_none_ >= long_row && (++unlooked_ % look_every) != 0) return false;
        for (Slot& slot : slots_) {
            if (!slot.used || std::memcmp(data_ + slot.offset, data_ + offset, format::header_size) != 0) continue;
            const uint64_t reach =
                slot.run == failed ? slot.reach : static_cast<uint64_t>(runs[slot.run].packed_length);
            if (slot.run == failed && slot.window != window) continue;
            if (!slot.same_bytes.equal(slot.offset, offset, reach)) continue;
            slot.offset = offset;  // the next one compares with this one: one period on
            run = slot.run;
            found_none_ = 0;
            return true;
        }
        ++found_none_;
        return false;
    }

    // Remembers a walk at `offset`, which no slot holds (find() found none
    // there): its run, or `failed` with its window and the bytes from
    // `offset` on that it read.
    void remember(uint64_t offset, uint64_t window, std::size_t run, uint64_t reach = 0) {
        Slot& slot = slots_[next_];
        next_ = (next_ + 1) % slots_.size();
        slot.used = true;
        slot.offset = offset;
        slot.window = window;
        slot.run = run;
        slot.reach = reach;
    }

    // After find(): the run the walk at `offset` is now in.
    void moved(uint64_t offset, std::size_t run) {
        for (Slot& slot : slots_) {
            if (slot.used && slot.offset == offset) {
                slot.run = run;
                return;
            }
        }
        remember(offset, 0, run);
    }

  private:
    struct Slot {
        explicit Slot(const uint8_t* data, uint64_t length) : same_bytes(data, length) {}
        bool used = false;
        uint64_t offset = 0;
        uint64_t window = 0;
        std::size_t run = failed;
        uint64_t reach = 0;
        SameBytes same_bytes;
    };
    const uint8_t* data_;
    std::array<Slot, 4> slots_;
    std::size_t next_ = 0;
    static constexpr uint64_t long_row = 256;
    static constexpr uint64_t look_every = 8;
    uint64_t found_none_ = 0;
    uint64_t unlooked_ = 0;
};

// Where walks fail within a few tokens (data of one byte repeated, say,
// makes every offset a candidate whose second literal run pairs with its
// first), a first walk of that many tokens answers for less than the look
// through the recent walks or the chains: it goes first, and where it
// finds no failure, the offsets after it skip it for a while, longer each
// time it finds none (on data of long walks it costs almost nothing).
class QuickWalks {
  public:
    static constexpr int32_t tokens = 4;

    // Whether the walk of the block at `block` fails within `tokens` tokens
    // and short of a walk that would be recorded (the scan's answer then
    // being that no block starts there); false also when it is not tried.
    bool fail(const uint8_t* block, int32_t size, uint64_t window) {
        if (skip_ != 0) {
            --skip_;
            return false;
        }
        const token::BoundedBlock bounds{block + window};
        PackerShapeFor shape{PackerShape{}, tokens};
        const token::WalkEnd end = token::walk_block_tokens(block, bounds, shape);
        if (end.error != paused && !(end.error == 0 && end.produced == size) &&
            end.next - block < TokenChains::long_walk) {
            backoff_ = 0;
            return true;
        }
        backoff_ = std::min(2 * backoff_ + 1, most_skipped);
        skip_ = backoff_;
        return false;
    }

  private:
    static constexpr uint32_t most_skipped = 63;
    uint32_t backoff_ = 0;
    uint32_t skip_ = 0;
};

}  // namespace

std::vector<CandidateRun> find_candidates(const uint8_t* data, uint64_t length, const CandidateRules& rules) {
    std::vector<CandidateRun> runs;
    if (length < static_cast<uint64_t>(format::header_size)) return runs;
    const uint64_t last = length - format::header_size;
    const int32_t min_size = rules.min_size;
    RecentWalks recent(data, length);
    TokenChains chains(data, length);
    QuickWalks quick;
    const bool require_zero_byte = rules.require_zero_byte;
    for (uint64_t group = 0; group <= last; group += group_size) {
        uint32_t starts = 0;
        if (group + group_reach <= length) {
            starts = group_starts(data + group, require_zero_byte);
            // The group's last offsets may lie past the last one that holds
            // a header: their bytes were tested, but no block starts there.
            if (last - group < group_size - 1) starts &= (uint32_t{1} << (last - group + 1)) - 1;
        } else {
            for (uint64_t i = 0; group + i <= last && i < group_size; ++i) {
                if (may_start_at(data + group + i, require_zero_byte)) starts |= uint32_t{1} << i;
            }
        }
        for (; starts != 0; starts &= starts - 1) {
            const uint64_t offset = group + static_cast<uint64_t>(std::countr_zero(starts));
            const int32_t size = format::unpacked_size(data + offset);
            // A size below the least fails on the header alone.
            if (size < min_size || size == 0) continue;
            // A walk reads nothing past its window: the data's end or the
            // stored block's length.
            const uint64_t window =
                std::min<uint64_t>(length - offset, static_cast<uint64_t>(format::stored_block_size(size)));
            if (quick.fail(data + offset, size, window)) continue;
            std::size_t same = RecentWalks::failed;
            if (recent.find(offset, window, runs, same)) {
                if (same == RecentWalks::failed) continue;
                CandidateRun& previous = runs[same];
                const uint64_t stride = offset - previous.last();
                if (previous.count == 1 && stride < static_cast<uint64_t>(previous.packed_length)) {
                    previous.stride = stride;
                    previous.count = 2;
                } else if (previous.count > 1 && stride == previous.stride) {
                    ++previous.count;
                } else {
                    CandidateRun run = previous;
                    run.offset = offset;
                    run.stride = 0;
                    run.count = 1;
                    runs.push_back(run);
                    recent.moved(offset, runs.size() - 1);
                }
                continue;
            }
            uint64_t read = window;
            const int32_t packed = chains.credible_length(offset, size, window, &read);
            if (packed == 0) {
                recent.remember(offset, window, RecentWalks::failed, read);
                continue;
            }
            CandidateRun run;
            run.offset = offset;
            run.packed_length = packed;
            run.unpacked_length = size;
            run.method = data[offset + format::method_offset];
            run.same_bytes_as = runs.size();
            runs.push_back(run);
            recent.remember(offset, window, runs.size() - 1);
        }
    }
    return runs;
}

}  // namespace kolvanelz::scan
