#include "inflate/inflate_codes.h"

#include "base/io_buffers.h"
#include "inflate/inflate_bits.h"
#include "inflate/inflate_fast.h"
#include "inflate/inflate_hooks.h"
#include "inflate/inflate_window.h"

// Length codes 257 to 287; 286 and 287 have no meaning and become invalid slots.
const uint16_t lengthBase[31] = {3,  4,   5,   6,   7,   8,   9,   10, 11, 13, 15,
                                 17, 19,  23,  27,  31,  35,  43,  51, 59, 67, 83,
                                 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint16_t lengthExtra[31] = {0,           0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2,           3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, HUFF_INVALID,
                                  HUFF_INVALID};
const uint16_t distanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint16_t distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

namespace {

// What a code without symbols becomes: a table whose one slot, looked up with no bits, is
// invalid. Both loops then meet it as any invalid code.
const HuffEntry kNoCode = {HUFF_INVALID, 0, 0, 0};

// The byte-by-byte way of TopUpBits, near and at the end of the input. Answers 0 when the input
// has run dry for longer than any valid stream can.
__attribute__((noinline)) int TopUpBitsByBytes(uint32_t n, uint32_t& bitBuffer,
                                               uint32_t& bitCount) {
    while (bitCount < n) {
        if (FetchByte(bitBuffer, bitCount) == 0 &&
            InflateState.emptyFetches > INFLATE_EMPTY_FETCH_LIMIT) {
            return 0;
        }
    }
    return 1;
}

// The working copy of NeedBits inside the block loop; answers 0 as TopUpBitsByBytes does.
// Speed: where the input block still holds a few bytes, the buffer is filled to 24 to 31 bits in
// one step instead of a hook call per byte. Only whole bytes of the stream are taken, so the
// bits are those the byte loop would fetch, and the end of the input is met byte by byte.
__attribute__((always_inline)) inline int TopUpBits(uint32_t n, uint32_t& bitBuffer,
                                                    uint32_t& bitCount) {
    if (bitCount >= n) {
        return 1;
    }
    const uint32_t count = (31 - bitCount) >> 3;
    uint32_t word;
    if (TakeInputBytes(count, &word)) {
        const uint32_t bits = count * 8;
        bitBuffer |= (word & ((1u << bits) - 1)) << bitCount;
        bitCount += bits;
        InflateState.fetchedByte = static_cast<uint16_t>((word >> (bits - 8)) & 0xFF);
        return 1;
    }
    return TopUpBitsByBytes(n, bitBuffer, bitCount);
}

// Ends a lookup begun at a first-level slot: follows links down the sub-tables and drops the bits
// of the slot found. Answers null for an invalid code, or when the input has run dry.
inline const HuffEntry* FinishLookup(const HuffEntry* entry, uint32_t& bitBuffer,
                                     uint32_t& bitCount) {
    uint32_t kind = entry->extra;
    while (kind > HUFF_LITERAL) {
        if (kind == HUFF_INVALID) {
            return nullptr;
        }
        bitBuffer >>= entry->bits;
        bitCount -= entry->bits;
        const uint32_t e = kind - HUFF_LINK_BASE;
        if (!TopUpBits(e, bitBuffer, bitCount)) {
            return nullptr;
        }
        entry = entry->SubTable() + (bitBuffer & bitMasks[e]);
        kind = entry->extra;
    }
    bitBuffer >>= entry->bits;
    bitCount -= entry->bits;
    return entry;
}

} // namespace

int InflateCodes(const HuffEntry* literalTable, const HuffEntry* distanceTable, int literalBits,
                 int distanceBits) {
    // No table: a code without symbols. A block may rightly give every distance code the length 0
    // when it holds literals only; only a length code in it is an error.
    if (literalTable == nullptr) {
        literalTable = &kNoCode;
        literalBits = 0;
    }
    if (distanceTable == nullptr) {
        distanceTable = &kNoCode;
        distanceBits = 0;
    }
    const uint32_t literalMask = bitMasks[literalBits];
    const uint32_t distanceMask = bitMasks[distanceBits];
    const uint32_t literalNeed = static_cast<uint32_t>(literalBits);
    const uint32_t distanceNeed = static_cast<uint32_t>(distanceBits);
    uint8_t* const window = IoBuffers.window;
    uint32_t bitBuffer = InflateState.bitBuffer;
    uint32_t bitCount = InflateState.bitCount;
    uint32_t windowPos = InflateState.windowPos;

    for (;;) {
        if (IoBuffers.inputLeft >= FAST_LOOP_INPUT && windowPos < FAST_LOOP_WINDOW_END) {
            InflateState.bitBuffer = bitBuffer;
            InflateState.bitCount = static_cast<uint16_t>(bitCount);
            InflateState.windowPos = static_cast<uint16_t>(windowPos);
            const int result = DecodeFast(literalTable, distanceTable, literalMask, distanceMask);
            if (result != FAST_GO_ON) {
                return result;
            }
            bitBuffer = InflateState.bitBuffer;
            bitCount = InflateState.bitCount;
            windowPos = InflateState.windowPos;
        }
        if (!TopUpBits(literalNeed, bitBuffer, bitCount)) {
            return INFLATE_BAD_DATA;
        }
        const HuffEntry* entry =
            FinishLookup(literalTable + (bitBuffer & literalMask), bitBuffer, bitCount);
        if (entry == nullptr) {
            return INFLATE_BAD_DATA;
        }
        uint32_t kind = entry->extra;
        if (kind == HUFF_LITERAL) {
            window[windowPos] = static_cast<uint8_t>(entry->base);
            windowPos = AdvanceWindow(windowPos, 1);
            continue;
        }
        if (kind == HUFF_END_BLOCK) {
            InflateState.bitBuffer = bitBuffer;
            InflateState.bitCount = static_cast<uint16_t>(bitCount);
            InflateState.windowPos = static_cast<uint16_t>(windowPos);
            return INFLATE_OK;
        }

        if (!TopUpBits(kind, bitBuffer, bitCount)) {
            return INFLATE_BAD_DATA;
        }
        const uint32_t length = entry->base + (bitBuffer & bitMasks[kind]);
        bitBuffer >>= kind;
        bitCount -= kind;

        if (!TopUpBits(distanceNeed, bitBuffer, bitCount)) {
            return INFLATE_BAD_DATA;
        }
        entry = FinishLookup(distanceTable + (bitBuffer & distanceMask), bitBuffer, bitCount);
        if (entry == nullptr) {
            return INFLATE_BAD_DATA;
        }
        kind = entry->extra;
        if (!TopUpBits(kind, bitBuffer, bitCount)) {
            return INFLATE_BAD_DATA;
        }
        const uint32_t distance = entry->base + (bitBuffer & bitMasks[kind]);
        bitBuffer >>= kind;
        bitCount -= kind;

        windowPos = CopyMatchInWindow(windowPos, distance, length);
    }
}
