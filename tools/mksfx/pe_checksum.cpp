#include "tools/mksfx/pe_checksum.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// What changing one byte of the CRC's stretch does to the CRC: for each of the byte's values, the
// bits it flips in the result. A CRC is linear, so the bits of a value add up by exclusive or.
struct ByteEffect {
    uint32_t flips[256];
};

uint32_t Crc(const Bytes& head, uint64_t start) {
    uLong value = crc32(0L, Z_NULL, 0);
    return static_cast<uint32_t>(crc32_z(value, head.data() + start, head.size() - start));
}

// `head` holds 0 at `at`; a byte before `start` is not hashed and changes nothing.
void MeasureEffect(Bytes& head, uint64_t start, uint64_t at, uint32_t base, ByteEffect& effect) {
    uint32_t bit[8] = {};
    if (at >= start) {
        for (int b = 0; b < 8; ++b) {
            head[at] = static_cast<uint8_t>(1u << b);
            bit[b] = Crc(head, start) ^ base;
        }
        head[at] = 0;
    }
    for (uint32_t v = 0; v < 256; ++v) {
        effect.flips[v] = 0;
        for (int b = 0; b < 8; ++b) {
            effect.flips[v] ^= (v >> b & 1) ? bit[b] : 0;
        }
    }
}

uint32_t FlipsOf(const ByteEffect* effects, uint32_t value, int width) {
    uint32_t flips = 0;
    for (int i = 0; i < width; ++i) {
        flips ^= effects[i].flips[value >> (8 * i) & 0xFF];
    }
    return flips;
}

// The WordSum of a little-endian value of `width` bytes at `at`.
uint64_t FieldSum(uint32_t value, int width, uint64_t at) {
    uint64_t sum = 0;
    for (int i = 0; i < width; ++i) {
        uint64_t byte = value >> (8 * i) & 0xFF;
        sum += ((at + static_cast<uint64_t>(i)) & 1) ? byte << 8 : byte;
    }
    return sum;
}

void PutField(Bytes& head, uint64_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        head[at + static_cast<uint64_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

// The sum runs over every byte of a payload of any size, so it goes eight bytes at a time: the
// four words of a 64-bit load are added in two 32-bit lanes, which cannot overflow within a run
// of 2^14 loads (each adds at most 2 * 0xFFFF to a lane). Bytes before an even file offset and
// after the last whole load go the careful way.
uint64_t WordSum(ByteView bytes, uint64_t at) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are loaded as they lie");
    const uint64_t LANES = 0x0000FFFF0000FFFFu, RUN = 1u << 14;
    const uint8_t* p = bytes.data;
    uint64_t n = bytes.size;
    uint64_t sum = 0;
    if (n > 0 && (at & 1) != 0) {
        sum += uint64_t{p[0]} << 8;
        ++p;
        --n;
    }
    while (n >= 8) {
        uint64_t loads = std::min(n / 8, RUN);
        uint64_t lanes = 0;
        for (uint64_t i = 0; i < loads; ++i) {
            uint64_t x;
            std::memcpy(&x, p + 8 * i, 8);
            lanes += (x & LANES) + (x >> 16 & LANES);
        }
        sum += (lanes & 0xFFFFFFFFu) + (lanes >> 32);
        p += 8 * loads;
        n -= 8 * loads;
    }
    for (uint64_t i = 0; i + 1 < n; i += 2) {
        sum += static_cast<uint64_t>(p[i] | p[i + 1] << 8);
    }
    if ((n & 1) != 0) {
        sum += p[n - 1];
    }
    return sum;
}

uint32_t FinishChecksum(uint64_t sum, uint64_t length) {
    while (sum >> 16 != 0) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint32_t>(sum + length);
}

// The checksum covers the CRC field and, unless the CRC starts after the headers, the CRC covers
// the checksum field: each value depends on the other. A checksum is the words' folded sum (16
// bits) plus the length, so only 65536 values can be true; each is tried with the CRC it would
// bring. About two times in three one of them agrees with itself; when none does, the free word
// is changed, which moves both, and the search is made again.
bool SealImageHead(Bytes& head, const HeadSeal& seal, uint64_t payloadSize, uint64_t payloadSum) {
    PutField(head, seal.checksumAt, 0, 4);
    PutField(head, seal.crcAt, 0, 4);
    PutField(head, seal.freeWordAt, 0, 2);
    uint32_t base = Crc(head, seal.crcStart);
    ByteEffect checksumEffect[4], freeEffect[2];
    for (int i = 0; i < 4; ++i) {
        MeasureEffect(head, seal.crcStart, seal.checksumAt + static_cast<uint64_t>(i), base,
                      checksumEffect[i]);
    }
    for (int i = 0; i < 2; ++i) {
        MeasureEffect(head, seal.crcStart, seal.freeWordAt + static_cast<uint64_t>(i), base,
                      freeEffect[i]);
    }
    const uint64_t length = head.size() + payloadSize;
    const uint64_t rest = WordSum(head, 0) + payloadSum;
    for (uint32_t free = 0; free <= 0xFFFF; ++free) {
        uint32_t crcWithFree = base ^ FlipsOf(freeEffect, free, 2);
        uint64_t sumWithFree = rest + FieldSum(free, 2, seal.freeWordAt);
        for (uint32_t folded = 0; folded <= 0xFFFF; ++folded) {
            uint32_t checksum = static_cast<uint32_t>(length + folded);
            uint32_t crc = crcWithFree ^ FlipsOf(checksumEffect, checksum, 4);
            if (FinishChecksum(sumWithFree + FieldSum(crc, 4, seal.crcAt), length) == checksum) {
                PutField(head, seal.checksumAt, checksum, 4);
                PutField(head, seal.crcAt, crc, 4);
                PutField(head, seal.freeWordAt, free, 2);
                return true;
            }
        }
    }
    return false;
}
