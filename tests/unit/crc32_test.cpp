#include "engine/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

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
    UpdateCrc("x", 0);
    EXPECT_EQ(CrcState.value, 0x12345678u);
}
