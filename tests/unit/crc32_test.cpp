/*
 * Checks the CRC-32 code against known check values, a bit-at-a-time reference and its own slice
 * tables. All of it runs through the shared CrcState. BuildCrcTable fills the tables and the
 * caller presets value to 0xFFFFFFFF. UpdateCrc then folds bytes into value and may be called
 * piece by piece, and the final inversion is left to the caller.
 */
#include "base/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Feeds the text in two calls cut at split, so the register carried between calls must give the
// one-pass result; "abc" at split 1 is "a" then "bc".
uint32_t Crc(const char* text, size_t split) {
    BuildCrcTable();
    CrcState.value = 0xFFFFFFFF;
    UpdateCrc(text, static_cast<uint32_t>(split));
    UpdateCrc(text + split, static_cast<uint32_t>(std::strlen(text) - split));
    CrcState.value ^= 0xFFFFFFFF;
    return CrcState.value;
}

} // namespace

TEST(Crc32, KnownVectorsInAnySplit) {
    struct Case {
        const char* text;
        uint32_t crc;
    } cases[] = {
        {"", 0},
        {"abc", 0x352441C2},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& c : cases) {
        // The bound is inclusive, so an empty first piece and an empty last piece are both tried;
        // the empty text has only split 0 and gives 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
        for (size_t split = 0; split <= std::strlen(c.text); ++split) {
            EXPECT_EQ(Crc(c.text, split), c.crc) << c.text << " split at " << split;
        }
    }
}

TEST(Crc32, TableEntriesAndEmptyUpdate) {
    BuildCrcTable();
    EXPECT_EQ(CrcState.table[0], 0u);
    EXPECT_EQ(CrcState.table[1], 0x77073096u);
    EXPECT_EQ(CrcState.table[128], 0xEDB88320u);
    EXPECT_EQ(CrcState.table[255], 0x2D02EF8Du);
    CrcState.value = 0x12345678;
    // A zero length leaves the register as it is, not reset to the preset.
    UpdateCrc("x", 0);
    EXPECT_EQ(CrcState.value, 0x12345678u);
}

namespace {

// The register after n bytes, one bit at a time as the polynomial defines it: no table at all.
uint32_t BitwiseCrc(uint32_t value, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        value ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        }
    }
    return value;
}

} // namespace

// UpdateCrc takes eight bytes a step and the rest one by one: every length around the step, at
// every alignment, gives what the definition gives.
TEST(Crc32, EightBytesAStepGiveTheBitwiseValueAtAnyLengthAndAlignment) {
    BuildCrcTable();
    uint8_t data[80];
    uint32_t seed = 7;
    for (uint8_t& byte : data) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 23);
    }
    for (size_t offset = 0; offset < 8; ++offset) {
        // Offsets 0 to 7 cover every position modulo eight, and lengths up to the end of the 80
        // bytes pass through several full steps with every remainder.
        for (size_t length = 0; length + offset <= sizeof data; ++length) {
            CrcState.value = 0xFFFFFFFFu;
            UpdateCrc(data + offset, static_cast<uint32_t>(length));
            EXPECT_EQ(CrcState.value, BitwiseCrc(0xFFFFFFFFu, data + offset, length))
                << "offset " << offset << " length " << length;
        }
    }
}

TEST(Crc32, EachSliceTableCarriesAByteThroughMoreZeroBytes) {
    BuildCrcTable();
    for (uint32_t n : {0u, 1u, 0x80u, 0xA5u, 0xFFu}) {
        // Byte n followed by zeros: entry n of slice table k must be the register, started at 0,
        // after n and k + 1 zero bytes, so table 0 covers one zero byte.
        uint8_t bytes[CRC_SLICES] = {static_cast<uint8_t>(n)};
        for (uint32_t k = 0; k + 1 < CRC_SLICES; ++k) {
            EXPECT_EQ(CrcState.sliceTable[k][n], BitwiseCrc(0, bytes, k + 2))
                << "table " << k + 1 << " entry " << n;
        }
    }
}
