/*
 * Builds the reflected CRC-32 byte table, which UpdateCrc needs before its first call, and feeds
 * bytes through CrcState.value.
 */
#include "engine/crc32.h"

CrcStateData CrcState;

uint32_t MakeCrcEntry(uint32_t n) {
    uint32_t r = 0;
    for (int s = 0; s < 8; ++s) {
        // Bit s of n, lowest first, meets r's low bit; a 1 shifts r right and xors in the
        // polynomial.
        r = ((r ^ (n >> s)) & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    }
    return r;
}

void BuildCrcTable() {
    for (uint32_t n = 0; n < 256; ++n) {
        CrcState.table[n] = MakeCrcEntry(n);
    }
}

void UpdateCrc(const void* data, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t value = CrcState.value;
    while (n-- != 0) {
        value = CrcState.table[(value ^ *p++) & 0xFF] ^ (value >> 8);
    }
    CrcState.value = value;
}
