// The Mega Drive header: detection, the checksum as the console sums it (an
// odd last byte is a word's high byte), and storing the checksum and the
// ROM end address.
#include <gtest/gtest.h>

#include "edit_rom.hpp"
#include "kolvanelz_rom.h"

namespace {

// The size must be at least 0x104, since the four letters are written without a bounds check. The
// rest stays zero, so the stored checksum and both addresses read as 0 until a test or the library
// sets them.
std::vector<uint8_t> header_only(size_t size) {
    std::vector<uint8_t> bytes(size, 0);
    bytes[0x100] = 'S';
    bytes[0x101] = 'E';
    bytes[0x102] = 'G';
    bytes[0x103] = 'A';
    return bytes;
}

// EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void.
uint16_t computed(const std::vector<uint8_t>& bytes) {
    kolvanelz_rom_mega_drive header{};
    EXPECT_EQ(kolvanelz_rom_mega_drive_read(bytes.data(), bytes.size(), &header, nullptr), KOLVANELZ_ROM_OK);
    return header.computed_checksum;
}

TEST(MegaDrive, ReadsTheHeaderOfTheTestRom) {
    const std::vector<uint8_t>& bytes = edit_rom::rom().bytes;
    ASSERT_EQ(kolvanelz_rom_is_mega_drive(bytes.data(), bytes.size()), 1);
    kolvanelz_rom_mega_drive header{};
    ASSERT_EQ(kolvanelz_rom_mega_drive_read(bytes.data(), bytes.size(), &header, nullptr), KOLVANELZ_ROM_OK);
    // The expected sum comes from the tests' own checksum(), so a fault in the library's summing
    // cannot hide behind itself.
    EXPECT_EQ(header.stored_checksum, edit_rom::checksum(bytes));
    EXPECT_EQ(header.computed_checksum, header.stored_checksum);
    EXPECT_EQ(header.rom_start, 0u);
    EXPECT_EQ(header.rom_end, bytes.size() - 1);
}

TEST(MegaDrive, AnOddLastByteIsTheHighByteOfAWord) {
    struct Case {
        std::vector<uint8_t> tail;  // the bytes from 0x200
        uint16_t sum;
    };
    // The three-byte case gives 0x1234 + 0x5600 = 0x6834; 0xFFFF + 0x0002 = 0x10001 keeps 0x0001,
    // and 0xFFFF + 0x0100 = 0x100FF keeps 0x00FF.
    const Case cases[] = {
        {{}, 0x0000},
        {{0x12}, 0x1200},
        {{0x12, 0x34}, 0x1234},
        {{0x12, 0x34, 0x56}, 0x1234 + 0x5600},
        {{0xFF, 0xFF, 0x00, 0x02}, 0x0001},  // the sum wraps at 16 bits
        {{0xFF, 0xFF, 0x01}, 0x00FF},
    };
    for (const Case& c : cases) {
        // Exactly 0x200 bytes, so that the tail put after them begins where the summing begins.
        std::vector<uint8_t> bytes = header_only(0x200);
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(computed(bytes), c.sum) << c.tail.size();
        EXPECT_EQ(edit_rom::checksum(bytes), c.sum);
    }
}

TEST(MegaDrive, StoresTheChecksumAndTheRomEnd) {
    std::vector<uint8_t> bytes = header_only(0x301);
    // The last byte of 0x301, at an even offset and without a partner, so it counts as 0x4000.
    // Stored big-endian, that is the 0x40 and 0x00 expected at 0x18E and 0x18F.
    bytes[0x300] = 0x40;
    kolvanelz_rom_mega_drive after{};
    ASSERT_EQ(kolvanelz_rom_mega_drive_update(bytes.data(), bytes.size(), KOLVANELZ_ROM_MEGA_DRIVE_SET_CHECKSUM, &after,
                                              nullptr),
              KOLVANELZ_ROM_OK);
    EXPECT_EQ(bytes[0x18E], 0x40);
    EXPECT_EQ(bytes[0x18F], 0x00);
    EXPECT_EQ(after.rom_end, 0u);  // untouched without its flag
    ASSERT_EQ(kolvanelz_rom_mega_drive_update(bytes.data(), bytes.size(), KOLVANELZ_ROM_MEGA_DRIVE_SET_ROM_END, &after,
                                              nullptr),
              KOLVANELZ_ROM_OK);
    // The address of the last byte, not the size: 0x301 bytes end at 0x300.
    EXPECT_EQ(after.rom_end, 0x300u);
    EXPECT_EQ(after.stored_checksum, after.computed_checksum);  // the end address is not summed
}

TEST(MegaDrive, AnythingElseIsNoMegaDriveRom) {
    std::vector<uint8_t> bytes = header_only(0x200);
    bytes[0x103] = 'X';
    const std::vector<uint8_t> short_rom(0x1FF, 0);
    // The cast gives both pointers one type; a braced list of a const and a non-const pointer has
    // no type to deduce.
    for (const std::vector<uint8_t>* rom : {static_cast<const std::vector<uint8_t>*>(&bytes), &short_rom}) {
        EXPECT_EQ(kolvanelz_rom_is_mega_drive(rom->data(), rom->size()), 0);
        kolvanelz_rom_mega_drive header{};
        kolvanelz_rom_error error{};
        EXPECT_EQ(kolvanelz_rom_mega_drive_read(rom->data(), rom->size(), &header, &error),
                  KOLVANELZ_ROM_E_NOT_MEGA_DRIVE);
        EXPECT_STREQ(error.text, "no Mega Drive header (\"SEGA\" at 0x100)");
    }
    // A refused update must leave the ROM as it was, so the bytes are compared with a copy taken
    // before the call.
    const std::vector<uint8_t> before = bytes;
    EXPECT_EQ(kolvanelz_rom_mega_drive_update(bytes.data(), bytes.size(), KOLVANELZ_ROM_MEGA_DRIVE_SET_CHECKSUM,
                                              nullptr, nullptr),
              KOLVANELZ_ROM_E_NOT_MEGA_DRIVE);
    EXPECT_EQ(bytes, before);
}

}  // namespace
