// Making a BPS patch: one greedy pass over the target. At each position the
// encoder weighs three ways to go on, each by the bytes it covers less the
// bytes its action costs:
//   - source read: the bytes equal to the source's at the same offset (an
//     edit in place leaves long such stretches);
//   - a copy: the longest match found from a 4-byte hash of the position,
//     in the source (bytes that moved, a block that shifted after a grown
//     one) or in the target before it (repeats, runs of one byte), and the
//     source just past the last source copy (a moved stretch that goes on
//     after a changed byte);
//   - a literal byte, gathered with its neighbours into one target read.
// The best of the first two is taken when it saves a few bytes over writing
// the bytes out, which also pays for splitting a target read around it.
// Each hash table holds the last position seen per hash: linear time, and
// memory that does not grow with the ROMs past a few MiB.
#include <algorithm>
#include <bit>
#include <cstring>

#include "bps_format.hpp"
#include "bps_patch.hpp"
#include "patch_crc32.hpp"

namespace kolvanelz_rom::patches::bps {

namespace {

constexpr size_t hashed_bytes = 4;
// An action must save this many bytes over writing its bytes out: a target
// read split around it costs a header of a byte or two more.
constexpr uint64_t smallest_saving = 3;
constexpr size_t none = SIZE_MAX;

class HashTable {
  public:
    explicit HashTable(size_t data_size) {
        const size_t wanted = std::clamp<size_t>(std::bit_ceil(std::max<size_t>(data_size, 1)), 1024, size_t{1} << 20);
        bits_ = static_cast<unsigned>(std::countr_zero(wanted));
        slots_.assign(wanted, none);
    }
    // The last position stored for the 4 bytes at `bytes`, or `none`.
    size_t find(const uint8_t* bytes) const { return slots_[slot(bytes)]; }
    void store(const uint8_t* bytes, size_t position) { slots_[slot(bytes)] = position; }

  private:
    size_t slot(const uint8_t* bytes) const {
        uint32_t word = 0;
        std::memcpy(&word, bytes, hashed_bytes);
        return (word * 2654435761u) >> (32 - bits_);
    }

    unsigned bits_ = 10;
    std::vector<size_t> slots_;
};

struct Choice {
    Action action = Action::target_read;
    size_t from = 0;    // a copy's start
    size_t length = 0;  // 0: nothing better than a literal byte
    uint64_t saving = 0;
};

class Encoder {
  public:
    Encoder(std::span<const uint8_t> source, std::span<const uint8_t> target)
        : source_(source), target_(target), source_hashes_(source.size()), target_hashes_(target.size()) {
        for (size_t at = 0; at + hashed_bytes <= source.size(); ++at) source_hashes_.store(source.data() + at, at);
    }

    std::vector<uint8_t> encode() {
        out_.assign(magic.begin(), magic.end());
        put_number(out_, source_.size());
        put_number(out_, target_.size());
        put_number(out_, 0);  // no metadata
        size_t at = 0;
        size_t literal_start = 0;
        while (at < target_.size()) {
            const Choice choice = best_at(at);
            if (choice.length == 0) {
                hash_target(at, 1);
                ++at;
                continue;
            }
            write_literals(literal_start, at);
            write(choice, at);
            hash_target(at, choice.length);
            at += choice.length;
            literal_start = at;
        }
        write_literals(literal_start, at);
        put_le32(out_, crc32_of(source_));
        put_le32(out_, crc32_of(target_));
        put_le32(out_, crc32_of(out_));
        return std::move(out_);
    }

  private:
    size_t match_length(std::span<const uint8_t> data, size_t from, size_t at) const {
        const size_t limit = std::min(data.size() - from, target_.size() - at);
        size_t length = 0;
        while (length < limit && data[from + length] == target_[at + length]) ++length;
        return length;
    }

    static uint64_t saving(size_t length, uint64_t cost) { return length > cost ? length - cost : 0; }

    void consider_copy(Choice& best, Action action, size_t from, size_t at) const {
        const bool in_source = action == Action::source_copy;
        if (from == none || (in_source ? from >= source_.size() : from >= at)) return;
        const size_t length = match_length(in_source ? source_ : target_, from, at);
        if (length == 0) return;
        const size_t offset = in_source ? source_offset_ : target_offset_;
        const int64_t delta = static_cast<int64_t>(from) - static_cast<int64_t>(offset);
        const uint64_t cost = number_size(action_word(action, length)) + number_size(signed_number(delta));
        const uint64_t gain = saving(length, cost);
        if (gain > best.saving) best = {action, from, length, gain};
    }

    Choice best_at(size_t at) const {
        Choice best;
        if (at < source_.size()) {
            const size_t same = match_length(source_, at, at);
            if (same > 0) {
                best = {Action::source_read, at, same,
                        saving(same, number_size(action_word(Action::source_read, same)))};
            }
        }
        if (at + hashed_bytes <= target_.size()) {
            consider_copy(best, Action::source_copy, source_hashes_.find(target_.data() + at), at);
            consider_copy(best, Action::target_copy, target_hashes_.find(target_.data() + at), at);
        }
        if (source_offset_ > 0) {
            consider_copy(best, Action::source_copy, source_offset_ + (at - last_source_copy_end_), at);
        }
        if (best.saving < smallest_saving) best.length = 0;
        return best;
    }

    void hash_target(size_t at, size_t length) {
        // The positions that have 4 bytes to hash.
        const size_t hashable = target_.size() >= hashed_bytes ? target_.size() - hashed_bytes + 1 : 0;
        for (size_t i = at; i < std::min(at + length, hashable); ++i) target_hashes_.store(target_.data() + i, i);
    }

    void write_literals(size_t start, size_t end) {
        if (start == end) return;
        put_number(out_, action_word(Action::target_read, end - start));
        out_.insert(out_.end(), target_.begin() + static_cast<std::ptrdiff_t>(start),
                    target_.begin() + static_cast<std::ptrdiff_t>(end));
    }

    void write(const Choice& choice, size_t at) {
        put_number(out_, action_word(choice.action, choice.length));
        if (choice.action == Action::source_copy) {
            put_number(out_, signed_number(static_cast<int64_t>(choice.from) - static_cast<int64_t>(source_offset_)));
            source_offset_ = choice.from + choice.length;
            last_source_copy_end_ = at + choice.length;
        } else if (choice.action == Action::target_copy) {
            put_number(out_, signed_number(static_cast<int64_t>(choice.from) - static_cast<int64_t>(target_offset_)));
            target_offset_ = choice.from + choice.length;
        }
    }

    std::span<const uint8_t> source_;
    std::span<const uint8_t> target_;
    HashTable source_hashes_;
    HashTable target_hashes_;
    std::vector<uint8_t> out_;
    // The decoder's relative offsets, as the actions so far leave them.
    size_t source_offset_ = 0;
    size_t target_offset_ = 0;
    size_t last_source_copy_end_ = 0;  // in the target
};

}  // namespace

std::vector<uint8_t> make(std::span<const uint8_t> source, std::span<const uint8_t> target) {
    return Encoder(source, target).encode();
}

}  // namespace kolvanelz_rom::patches::bps
