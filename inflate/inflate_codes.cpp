#include "inflate/inflate_codes.h"

#include "base/bytes.h"

InflateStateData InflateState;

const uint16_t bitMasks[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F,
                               0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF,
                               0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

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
        entry = entry->next + (bitBuffer & bitMasks[e]);
        kind = entry->extra;
    }
    bitBuffer >>= entry->bits;
    bitCount -= entry->bits;
    return entry;
}

inline uint64_t Load8(const uint8_t* from) {
    uint64_t word;
    __builtin_memcpy(&word, from, 8);
    return word;
}

inline void Store8(uint8_t* to, uint64_t word) {
    __builtin_memcpy(to, &word, 8);
}

inline uint16_t Load2(const uint8_t* from) {
    uint16_t word;
    __builtin_memcpy(&word, from, 2);
    return word;
}

inline void Store2(uint8_t* to, uint16_t word) {
    __builtin_memcpy(to, &word, 2);
}

inline uint32_t Load4(const uint8_t* from) {
    uint32_t word;
    __builtin_memcpy(&word, from, 4);
    return word;
}

inline void Store4(uint8_t* to, uint32_t word) {
    __builtin_memcpy(to, &word, 4);
}

// Copies n bytes forward to a target at least 8 bytes after the source, with the result of a
// byte-at-a-time copy: no 8-byte piece reads a byte that the same piece writes, and every byte
// that a piece reads from the target has been written before, as in the byte loop. The last
// piece may overlap the one before: it rewrites the same values. Nothing is written past to + n,
// since the bytes beyond are history that later matches may still reach.
inline void CopyFar(uint8_t* to, const uint8_t* from, uint32_t n) {
    if (n >= 8) {
        uint8_t* const end = to + n;
        do {
            Store8(to, Load8(from));
            to += 8;
            from += 8;
            n -= 8;
        } while (n >= 8);
        if (n != 0) {
            Store8(end - 8, Load8(from + n - 8));
        }
    } else if (n >= 4) {
        // Source and target lie apart by more than the whole copy.
        const uint32_t head = Load4(from);
        const uint32_t tail = Load4(from + n - 4);
        Store4(to, head);
        Store4(to + n - 4, tail);
    } else if (n >= 2) {
        // Length 3 is the most common short match; two stores, no loop.
        const uint16_t head = Load2(from);
        const uint8_t last = from[n - 1];
        Store2(to, head);
        to[n - 1] = last;
    } else if (n != 0) {
        *to = *from;
    }
}

// The less common copies: a source within 8 bytes before the target, a source that wrapped to
// after the target, and a source that is the target itself. Kept out of line, so that the
// decoding loop keeps its registers.
__attribute__((noinline)) void CopyNear(uint8_t* to, const uint8_t* from, uint32_t n) {
    const intptr_t gap = to - from;
    if (gap > 0) {
        // A short distance repeats its bytes: once the first stride bytes (a multiple of the
        // distance, at least 8) are in place, the rest is a copy from stride bytes back.
        if (n >= 16) {
            const uint32_t step = static_cast<uint32_t>(gap);
            const uint32_t stride = step * ((8 + step - 1) / step);
            for (uint32_t i = 0; i < stride; ++i) {
                to[i] = from[i];
            }
            CopyFar(to + stride, to, n - stride);
            return;
        }
    } else if (gap < 0) {
        // The source lies after the target: each piece is read before it is written and before
        // any later piece writes over it.
        while (n >= 8) {
            Store8(to, Load8(from));
            to += 8;
            from += 8;
            n -= 8;
        }
    } else {
        // 32768 back is the very place: every byte stays as it is.
        return;
    }
    while (n != 0) {
        *to++ = *from++;
        --n;
    }
}

// Copies n bytes forward inside the window with the result of a byte-at-a-time copy.
inline void CopyMatch(uint8_t* to, const uint8_t* from, uint32_t n) {
    if (to - from >= 8) {
        CopyFar(to, from, n);
    } else {
        CopyNear(to, from, n);
    }
}

// A match that meets the window's end, in pieces that end where the source or the target
// reaches it, so that neither index wraps inside a piece. Stops as soon as the window has filled
// and answers 1, so that the caller hands the window on and calls again with what is left;
// answers 0 once the whole match is copied. A distance of 32768 copies every byte onto itself.
__attribute__((always_inline)) inline int CopyMatchToWindowEnd(uint8_t* window, uint32_t& pos,
                                                               uint32_t& source, uint32_t& length) {
    while (length != 0) {
        const uint32_t farther = source > pos ? source : pos;
        uint32_t piece = WINDOW_SIZE - farther;
        if (piece > length) {
            piece = length;
        }
        CopyMatch(window + pos, window + source, piece);
        pos += piece;
        source = (source + piece) & WINDOW_MASK;
        length -= piece;
        if (pos == WINDOW_SIZE) {
            return 1;
        }
    }
    return 0;
}

#if UINTPTR_MAX > 0xFFFFFFFFu
// Where registers are 64 bits wide, the block loop decodes from a 64-bit bit buffer while the
// input block still holds 8 bytes: one refill per symbol then carries a length code, its extra
// bits, a distance code and its extra bits (at most 48 bits), so the match path needs no refill
// and keeps few values alive. Elsewhere the 32-bit loop below does all the work.
enum : int {
    WIDE_GO_ON = -1, // the input block is nearly used up: the 32-bit loop takes over
};

// Whole input bytes the fast loop took but did not use go back to the input block, so that the
// decoder's registers keep their 32-bit form and the end of the input is met byte by byte as
// before. Only bytes of the current block are ever given back.
inline void GiveBackInput(const uint8_t* in, const uint8_t* inEnd, const uint8_t* entryIn,
                          uint64_t bits, uint32_t count, uint32_t& bitBuffer, uint32_t& bitCount) {
    const uint32_t taken = static_cast<uint32_t>(in - entryIn);
    uint32_t back = count >> 3;
    if (back > taken) {
        back = taken;
    }
    in -= back;
    count -= back * 8;
    if (in != entryIn) {
        InflateState.fetchedByte = in[-1];
    }
    IoBuffers.inputNext = in;
    IoBuffers.inputLeft = static_cast<int32_t>(inEnd - in);
    bitBuffer = static_cast<uint32_t>(bits & ((uint64_t{1} << count) - 1));
    bitCount = count;
}

// Hands the full window to the output. The fast loop's input position and bits go back to the
// decoder's registers first, so the output side sees the input as the 32-bit loop leaves it.
__attribute__((noinline)) void GiveBackAndFlush(const uint8_t* in, const uint8_t* inEnd,
                                                const uint8_t* entryIn, uint64_t bits,
                                                uint32_t count, uint32_t& bitBuffer,
                                                uint32_t& bitCount) {
    GiveBackInput(in, inEnd, entryIn, bits, count, bitBuffer, bitCount);
    FlushWindow(WINDOW_SIZE);
}

// The fast loop's side of GiveBackAndFlush: takes the input and the bits up again after. Inline,
// so that the loop's values keep their registers instead of living in memory for the call.
__attribute__((always_inline)) inline void FlushWindowWide(const uint8_t*& in,
                                                           const uint8_t*& inEnd,
                                                           const uint8_t*& entryIn, uint64_t& bits,
                                                           uint32_t& count) {
    uint32_t bitBuffer;
    uint32_t bitCount;
    GiveBackAndFlush(in, inEnd, entryIn, bits, count, bitBuffer, bitCount);
    in = IoBuffers.inputNext;
    inEnd = in + IoBuffers.inputLeft;
    entryIn = in;
    bits = bitBuffer;
    count = bitCount;
}

// Decodes symbols while at least 8 input bytes wait in the input block, from and to the
// registers in InflateState (the loop's own values stay in machine registers meanwhile). Answers
// INFLATE_OK at the end of the block, INFLATE_BAD_DATA for an invalid code, or WIDE_GO_ON when the
// input block runs low; InflateState is up to date in every case that goes on.
__attribute__((noinline)) int DecodeWide(const HuffEntry* literalTable,
                                         const HuffEntry* distanceTable, uint32_t literalMask,
                                         uint32_t distanceMask) {
    const uint8_t* in = IoBuffers.inputNext;
    const uint8_t* inEnd = in + IoBuffers.inputLeft;
    const uint8_t* entryIn = in;
    uint8_t* const window = IoBuffers.window;
    uint64_t bits = InflateState.bitBuffer;
    uint32_t count = InflateState.bitCount;
    uint32_t pos = InflateState.windowPos;
    int result = WIDE_GO_ON;

    // Takes whole bytes up to 56 to 63 bits. The part of a byte that does not fit lies above
    // count; the next refill puts the same bits there again, and the exit drops them. The
    // caller has made sure of the first 8 bytes.
    bits |= Load8(in) << count;
    in += (63 - count) >> 3;
    count |= 56;
    const HuffEntry* entry = literalTable + (bits & literalMask);
    for (;;) {
        uint32_t kind = entry->extra;
        if (kind == HUFF_LITERAL) {
            // A literal leaves at least 41 bits: room for a second one without a refill.
            bits >>= entry->bits;
            count -= entry->bits;
            window[pos] = static_cast<uint8_t>(entry->base);
            if (++pos == WINDOW_SIZE) {
                FlushWindowWide(in, inEnd, entryIn, bits, count);
                pos = 0;
                goto next;
            }
            entry = literalTable + (bits & literalMask);
            if (entry->extra == HUFF_LITERAL) {
                bits >>= entry->bits;
                count -= entry->bits;
                window[pos] = static_cast<uint8_t>(entry->base);
                if (++pos == WINDOW_SIZE) {
                    FlushWindowWide(in, inEnd, entryIn, bits, count);
                    pos = 0;
                }
            }
            goto next;
        }
        while (kind > HUFF_LITERAL) {
            if (kind == HUFF_INVALID) {
                return INFLATE_BAD_DATA;
            }
            bits >>= entry->bits;
            count -= entry->bits;
            entry = entry->next + (bits & bitMasks[kind - HUFF_LINK_BASE]);
            kind = entry->extra;
        }
        bits >>= entry->bits;
        count -= entry->bits;
        if (kind == HUFF_LITERAL) {
            window[pos] = static_cast<uint8_t>(entry->base);
            if (++pos == WINDOW_SIZE) {
                FlushWindowWide(in, inEnd, entryIn, bits, count);
                pos = 0;
            }
            goto next;
        }
        if (kind == HUFF_END_BLOCK) {
            result = INFLATE_OK;
            break;
        }
        {
            uint32_t length = entry->base + (static_cast<uint32_t>(bits) & bitMasks[kind]);
            bits >>= kind;
            count -= kind;

            if (distanceTable == nullptr) {
                return INFLATE_BAD_DATA;
            }
            entry = distanceTable + (bits & distanceMask);
            kind = entry->extra;
            while (kind > HUFF_LITERAL) {
                if (kind == HUFF_INVALID) {
                    return INFLATE_BAD_DATA;
                }
                bits >>= entry->bits;
                count -= entry->bits;
                entry = entry->next + (bits & bitMasks[kind - HUFF_LINK_BASE]);
                kind = entry->extra;
            }
            bits >>= entry->bits;
            count -= entry->bits;
            const uint32_t distance = entry->base + (static_cast<uint32_t>(bits) & bitMasks[kind]);
            bits >>= kind;
            count -= kind;

            uint32_t source = (pos - distance) & WINDOW_MASK;
            if (pos + length < WINDOW_SIZE && source + length <= WINDOW_SIZE) {
                // The usual case. The next symbol's refill and first lookup go ahead of the copy,
                // so that their loads overlap with it.
                if (inEnd - in < 8) {
                    CopyMatch(window + pos, window + source, length);
                    pos += length;
                    break;
                }
                bits |= Load8(in) << count;
                in += (63 - count) >> 3;
                count |= 56;
                entry = literalTable + (bits & literalMask);
                CopyMatch(window + pos, window + source, length);
                pos += length;
                continue;
            }
            while (CopyMatchToWindowEnd(window, pos, source, length)) {
                FlushWindowWide(in, inEnd, entryIn, bits, count);
                pos = 0;
            }
        }
    next:
        if (inEnd - in < 8) {
            break;
        }
        bits |= Load8(in) << count;
        in += (63 - count) >> 3;
        count |= 56;
        entry = literalTable + (bits & literalMask);
    }
    uint32_t bitBuffer;
    uint32_t bitCount;
    GiveBackInput(in, inEnd, entryIn, bits, count, bitBuffer, bitCount);
    InflateState.bitBuffer = bitBuffer;
    InflateState.bitCount = static_cast<uint16_t>(bitCount);
    InflateState.windowPos = static_cast<uint16_t>(pos);
    return result;
}
#endif

} // namespace

void FlushWindow(uint16_t count) {
    const uint8_t* source = IoBuffers.window;
    uint32_t left = count;
    while (left != 0) {
        uint32_t piece = IO_BLOCK_SIZE - IoBuffers.outputCount;
        if (piece > left) {
            piece = left;
        }
        // Bytes at or past the host's limit (the end of a target in memory) are dropped but still
        // counted, so that the output blocks keep their boundaries.
        uint8_t* next = IoBuffers.outputNext;
        const uintptr_t limit = reinterpret_cast<uintptr_t>(IoBuffers.outputLimit);
        const uintptr_t at = reinterpret_cast<uintptr_t>(next);
        uint32_t copied = 0;
        if (limit > at) {
            copied = limit - at < piece ? static_cast<uint32_t>(limit - at) : piece;
            CopyBytes(next, source, copied);
        }
        IoBuffers.outputNext = next + copied;
        IoBuffers.outputCount += piece;
        if (IoBuffers.outputCount == IO_BLOCK_SIZE) {
            FlushOutputBlock();
        }
        left -= piece;
        source += piece;
    }
}

int InflateCodes(const HuffEntry* literalTable, const HuffEntry* distanceTable, int literalBits,
                 int distanceBits) {
    // A code without symbols: any lookup in it is an invalid code.
    if (literalTable == nullptr) {
        return INFLATE_BAD_DATA;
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
#if UINTPTR_MAX > 0xFFFFFFFFu
        if (IoBuffers.inputLeft >= 8) {
            InflateState.bitBuffer = bitBuffer;
            InflateState.bitCount = static_cast<uint16_t>(bitCount);
            InflateState.windowPos = static_cast<uint16_t>(windowPos);
            const int result = DecodeWide(literalTable, distanceTable, literalMask, distanceMask);
            if (result != WIDE_GO_ON) {
                return result;
            }
            bitBuffer = InflateState.bitBuffer;
            bitCount = InflateState.bitCount;
            windowPos = InflateState.windowPos;
        }
#endif
        if (!TopUpBits(literalNeed, bitBuffer, bitCount)) {
            return INFLATE_BAD_DATA;
        }
        const HuffEntry* entry = literalTable + (bitBuffer & literalMask);
        uint32_t kind = entry->extra;
        if (kind == HUFF_LITERAL) {
            // Most codes are literals found at the first level.
            bitBuffer >>= entry->bits;
            bitCount -= entry->bits;
            window[windowPos] = static_cast<uint8_t>(entry->base);
            if (++windowPos == WINDOW_SIZE) {
                FlushWindow(WINDOW_SIZE);
                windowPos = 0;
            }
            continue;
        }
        entry = FinishLookup(entry, bitBuffer, bitCount);
        if (entry == nullptr) {
            return INFLATE_BAD_DATA;
        }
        kind = entry->extra;
        if (kind == HUFF_LITERAL) {
            window[windowPos] = static_cast<uint8_t>(entry->base);
            if (++windowPos == WINDOW_SIZE) {
                FlushWindow(WINDOW_SIZE);
                windowPos = 0;
            }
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
        uint32_t length = entry->base + (bitBuffer & bitMasks[kind]);
        bitBuffer >>= kind;
        bitCount -= kind;

        // All distance lengths 0 is right for a block of literals only; a length code then has
        // nothing to pair with.
        if (distanceTable == nullptr) {
            return INFLATE_BAD_DATA;
        }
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

        uint32_t source = (windowPos - distance) & WINDOW_MASK;
        if (windowPos + length < WINDOW_SIZE && source + length <= WINDOW_SIZE) {
            // The usual case: one piece, and the window does not fill.
            CopyMatch(window + windowPos, window + source, length);
            windowPos += length;
            continue;
        }
        while (CopyMatchToWindowEnd(window, windowPos, source, length)) {
            FlushWindow(WINDOW_SIZE);
            windowPos = 0;
        }
    }
}

int InflateFixed() {
    uint16_t lengths[HUFF_MAX_SYMBOLS];
    uint32_t s = 0;
    for (; s < 144; ++s) {
        lengths[s] = 8;
    }
    for (; s < 256; ++s) {
        lengths[s] = 9;
    }
    for (; s < 280; ++s) {
        lengths[s] = 7;
    }
    for (; s < 288; ++s) {
        lengths[s] = 8;
    }
    HuffEntry* literalTable = nullptr;
    int literalBits = 7;
    BuildHuffTable(lengths, 288, 257, lengthBase, lengthExtra, &literalTable, &literalBits);

    // 30 codes of the 32 five-bit patterns: always incomplete, and the two left over (distance
    // codes 30 and 31) are invalid slots.
    for (s = 0; s < 30; ++s) {
        lengths[s] = 5;
    }
    HuffEntry* distanceTable = nullptr;
    int distanceBits = 5;
    BuildHuffTable(lengths, 30, 0, distanceBase, distanceExtra, &distanceTable, &distanceBits);

    const int result = InflateCodes(literalTable, distanceTable, literalBits, distanceBits);
    FreeHuffTable(literalTable);
    FreeHuffTable(distanceTable);
    return result == INFLATE_BAD_DATA ? INFLATE_BAD_DATA : INFLATE_OK;
}
