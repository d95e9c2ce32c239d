#include "base/crc32.h"

CrcStateData CrcState;

namespace {

uint32_t MakeCrcEntry(uint32_t n) {
    uint32_t r = 0;
    for (int s = 0; s < 8; ++s) {
        r = ((r ^ (n >> s)) & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    }
    return r;
}

// One byte through the register, as the format defines the CRC.
uint32_t CrcByte(uint32_t value, uint8_t byte) {
    return CrcState.table[(value ^ byte) & 0xFF] ^ (value >> 8);
}

} // namespace

void BuildCrcTable() {
    for (uint32_t n = 0; n < 256; ++n) {
        CrcState.table[n] = MakeCrcEntry(n);
    }
    // Each slice table is the one before it carried through one more zero byte. They are made
    // here rather than stored, so that the image carries none of their 7 KB.
    const uint32_t* previous = CrcState.table;
    for (uint32_t k = 0; k < CRC_SLICES - 1; ++k) {
        for (uint32_t n = 0; n < 256; ++n) {
            CrcState.sliceTable[k][n] = CrcByte(previous[n], 0);
        }
        previous = CrcState.sliceTable[k];
    }
}

void UpdateCrc(const void* data, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint32_t(*slice)[256] = CrcState.sliceTable;
    uint32_t value = CrcState.value;
    // Eight bytes a step: the register takes in the first four, and each of the eight bytes is
    // looked up in the table that carries it past the bytes that follow it in the step.
    for (; n >= CRC_SLICES; n -= CRC_SLICES, p += CRC_SLICES) {
        value ^= static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        value = slice[6][value & 0xFF] ^ slice[5][(value >> 8) & 0xFF] ^
                slice[4][(value >> 16) & 0xFF] ^ slice[3][value >> 24] ^ slice[2][p[4]] ^
                slice[1][p[5]] ^ slice[0][p[6]] ^ CrcState.table[p[7]];
    }
    while (n-- != 0) {
        value = CrcByte(value, *p++);
    }
    CrcState.value = value;
}
