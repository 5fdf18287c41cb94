// Applying a BPS patch. Before anything is applied: the patch's own CRC32
// (a damaged patch is never applied), its header, a target no larger than
// the library's limit, then the ROM's size and CRC32 against the source's.
// Each action is checked before it writes: its length against what is left
// of the target, reads against the source's end, the patch's actions area
// and the target written so far, and the relative offsets against both
// ends. The target grows as the actions write it rather than being
// allocated from the header's size, so a patch that lies about its size
// costs nothing. Last, the result's CRC32 against the target's.
#include <algorithm>

#include "bps_format.hpp"
#include "bps_patch.hpp"
#include "kolvanelz_rom.h"
#include "patch_crc32.hpp"
#include "patch_error.hpp"

namespace kolvanelz_rom::patches::bps {

namespace {

[[noreturn]] void malformed(const std::string& what) {
    fail(KOLVANELZ_ROM_E_PATCH_MALFORMED, "the BPS patch is malformed: " + what);
}

[[noreturn]] void bad_action(size_t at, const char* what) {
    malformed("its action at patch offset " + hex(at) + " " + what);
}

// Moves a copy's offset by the signed number `encoded`; false when it would
// leave [0, end).
bool move_offset(uint64_t& offset, uint64_t encoded, uint64_t end) {
    const uint64_t magnitude = encoded >> 1;
    if ((encoded & 1) != 0) {
        if (magnitude > offset) return false;
        offset -= magnitude;
    } else {
        if (magnitude > end - offset) return false;
        offset += magnitude;
    }
    return offset < end;
}

}  // namespace

std::vector<uint8_t> apply(std::span<const uint8_t> source, std::span<const uint8_t> patch, bool ignore_crc) {
    if (patch.size() < smallest_patch) {
        malformed("it is cut short (" + std::to_string(patch.size()) + " bytes; the shortest patch has " +
                  std::to_string(smallest_patch) + ")");
    }
    const size_t actions_end = patch.size() - footer_size;
    const uint32_t source_crc = get_le32(patch.data() + actions_end);
    const uint32_t target_crc = get_le32(patch.data() + actions_end + 4);
    const uint32_t patch_crc = get_le32(patch.data() + actions_end + 8);
    const uint32_t patch_bytes_crc = crc32_of(patch.first(patch.size() - 4));
    if (patch_crc != patch_bytes_crc) {
        fail(KOLVANELZ_ROM_E_PATCH_DAMAGED, "the BPS patch is damaged: it carries the CRC32 " + hex_crc(patch_crc) +
                                                ", its bytes give " + hex_crc(patch_bytes_crc));
    }

    const std::span<const uint8_t> actions = patch.first(actions_end);
    size_t at = magic.size();
    uint64_t source_size = 0;
    uint64_t target_size = 0;
    uint64_t metadata_size = 0;
    if (!get_number(actions, at, &source_size) || !get_number(actions, at, &target_size) ||
        !get_number(actions, at, &metadata_size)) {
        malformed("its header is cut short or holds a number past 64 bits");
    }
    if (metadata_size > actions_end - at) malformed("its metadata runs past its end");
    at += static_cast<size_t>(metadata_size);
    if (target_size > KOLVANELZ_ROM_PATCH_MAX_SIZE) {
        fail(KOLVANELZ_ROM_E_PATCH_TOO_LARGE, "the BPS patch's result would be " + std::to_string(target_size) +
                                                  " bytes, past the 1 GiB that patches are applied to");
    }

    bool is_source = true;
    if (source_size != source.size()) {
        if (!ignore_crc) {
            fail(KOLVANELZ_ROM_E_PATCH_SOURCE_SIZE, "the patch was made for a ROM of " + std::to_string(source_size) +
                                                        " bytes; this ROM has " + std::to_string(source.size()));
        }
        is_source = false;
    } else if (const uint32_t rom_crc = crc32_of(source); rom_crc != source_crc) {
        if (!ignore_crc) {
            fail(KOLVANELZ_ROM_E_PATCH_SOURCE_CRC, "the patch was made for another ROM: its source CRC32 is " +
                                                       hex_crc(source_crc) + ", this ROM's is " + hex_crc(rom_crc));
        }
        is_source = false;
    }

    std::vector<uint8_t> target;
    target.reserve(static_cast<size_t>(std::min<uint64_t>(target_size, source.size() + patch.size())));
    uint64_t source_offset = 0;
    uint64_t target_offset = 0;
    while (at < actions_end) {
        const size_t action_at = at;
        uint64_t word = 0;
        if (!get_number(actions, at, &word)) bad_action(action_at, "is cut short");
        const auto action = static_cast<Action>(word & 3);
        const uint64_t length = (word >> 2) + 1;
        const uint64_t written = target.size();
        if (length > target_size - written) bad_action(action_at, "writes past the target's end");
        switch (action) {
            case Action::source_read:
                if (written + length > source.size()) bad_action(action_at, "reads past the source's end");
                target.insert(target.end(), source.begin() + static_cast<std::ptrdiff_t>(written),
                              source.begin() + static_cast<std::ptrdiff_t>(written + length));
                break;
            case Action::target_read:
                if (length > actions_end - at) bad_action(action_at, "runs past its actions");
                target.insert(target.end(), actions.begin() + static_cast<std::ptrdiff_t>(at),
                              actions.begin() + static_cast<std::ptrdiff_t>(at + length));
                at += static_cast<size_t>(length);
                break;
            case Action::source_copy: {
                uint64_t delta = 0;
                if (!get_number(actions, at, &delta)) bad_action(action_at, "is cut short");
                if (!move_offset(source_offset, delta, source.size()) || length > source.size() - source_offset) {
                    bad_action(action_at, "copies from outside the source");
                }
                const auto from = source.begin() + static_cast<std::ptrdiff_t>(source_offset);
                target.insert(target.end(), from, from + static_cast<std::ptrdiff_t>(length));
                source_offset += length;
                break;
            }
            case Action::target_copy: {
                uint64_t delta = 0;
                if (!get_number(actions, at, &delta)) bad_action(action_at, "is cut short");
                // Each byte read must be written already: the copy starts
                // before the end of what is written.
                if (!move_offset(target_offset, delta, written)) {
                    bad_action(action_at, "copies from outside the target written so far");
                }
                target.resize(static_cast<size_t>(written + length));
                uint8_t* bytes = target.data();
                for (uint64_t i = 0; i < length; ++i) {
                    bytes[static_cast<size_t>(written + i)] = bytes[static_cast<size_t>(target_offset + i)];
                }
                target_offset += length;
                break;
            }
        }
    }
    if (target.size() != target_size) {
        malformed("its actions give " + std::to_string(target.size()) + " bytes; its header says " +
                  std::to_string(target_size));
    }
    if (is_source) {
        if (const uint32_t result_crc = crc32_of(target); result_crc != target_crc) {
            fail(KOLVANELZ_ROM_E_PATCH_TARGET_CRC, "the patched ROM is not the patch's target: its CRC32 is " +
                                                       hex_crc(result_crc) + ", the target's is " +
                                                       hex_crc(target_crc));
        }
    }
    return target;
}

}  // namespace kolvanelz_rom::patches::bps
