// The fast loops to which InflateCodes hands a block's data while the input block holds enough
// bytes that no symbol can reach its end. They read the input block directly, taking whole bytes
// ahead of the bits they use, and give back every byte they did not use before anything else
// sees the input: the careful loop, the output side or the caller.
//
// The 32-bit loop (DecodeFast) is the one the program ships. Where pointers are 64 bits wide the
// 64-bit loop (DecodeWide) takes its place unless the build turns it off (KOLBEX_WIDE_LOOP=0),
// so that the shipped loop can be tested and measured on a 64-bit host too.
#pragma once

#include "inflate/huff_table.h"
#include "inflate/inflate_codes.h"

#include <cstdint>

#ifndef KOLBEX_WIDE_LOOP
#define KOLBEX_WIDE_LOOP 1
#endif
#if KOLBEX_WIDE_LOOP && UINTPTR_MAX > 0xFFFFFFFFu
#define INFLATE_WIDE_LOOP 1
#else
#define INFLATE_WIDE_LOOP 0
#endif

enum : int {
    FAST_GO_ON = -1, // the input block is nearly used up: the careful loop takes over
};

// Bytes that must wait in the input block before a fast loop decodes a symbol.
enum : int32_t {
    WIDE_LOOP_INPUT = 8,
    FAST_LOOP_INPUT = 13,
};

// Decode symbols from and to the registers in InflateState while the input block holds enough
// bytes. Answer INFLATE_OK at the end of the block, INFLATE_BAD_DATA for an invalid code, or
// FAST_GO_ON when the input block runs low; InflateState and IoBuffers are up to date in every case
// that goes on.
int DecodeWide(const HuffEntry* literalTable, const HuffEntry* distanceTable, uint32_t literalMask,
               uint32_t distanceMask);
int DecodeFast(const HuffEntry* literalTable, const HuffEntry* distanceTable, uint32_t literalMask,
               uint32_t distanceMask);

// This build's fast loop, and the bytes that must wait in the input block before it starts.
#if INFLATE_WIDE_LOOP
enum : int32_t { FAST_LOOP_START = WIDE_LOOP_INPUT };
inline int RunFastLoop(const HuffEntry* literalTable, const HuffEntry* distanceTable,
                       uint32_t literalMask, uint32_t distanceMask) {
    return DecodeWide(literalTable, distanceTable, literalMask, distanceMask);
}
#else
enum : int32_t { FAST_LOOP_START = FAST_LOOP_INPUT };
inline int RunFastLoop(const HuffEntry* literalTable, const HuffEntry* distanceTable,
                       uint32_t literalMask, uint32_t distanceMask) {
    return DecodeFast(literalTable, distanceTable, literalMask, distanceMask);
}
#endif

// Ends a lookup that a fast loop began at a first-level slot: follows links down the sub-tables
// and drops the bits of the slot found, which it answers (an invalid slot too: the caller checks
// its kind). A code has at most 15 bits and a fast loop looks codes up right after a refill, so
// the walk needs none. Bits is the loop's bit buffer, 32 or 64 bits wide.
template <typename Bits>
__attribute__((always_inline)) inline const HuffEntry*
FollowLinks(const HuffEntry* entry, Bits& bits, uint32_t& count) {
    uint32_t kind = entry->extra;
    // Links are the kinds 17 to 32.
    while (kind - (HUFF_LINK_BASE + 1) < HUFF_MAX_BITS) {
        bits >>= entry->bits;
        count -= entry->bits;
        entry = entry->SubTable() + (bits & bitMasks[kind - HUFF_LINK_BASE]);
        kind = entry->extra;
    }
    bits >>= entry->bits;
    count -= entry->bits;
    return entry;
}

// A fast loop's exit: of the bytes it took from IoBuffers.inputNext up to in, those whose bits it
// did not use go back to the input block, and the count bits left (the low ones of bits) become
// the bit buffer. The registers keep their 32-bit form and the end of the input is met byte by
// byte, as without the fast loop.
void GiveBackInput(const uint8_t* in, uint32_t bits, uint32_t count);

// GiveBackInput, then the full window goes to the output, which sees the input as the careful
// loop would leave it. The loop then takes the input up again from IoBuffers and InflateState.
void GiveBackAndFlush(const uint8_t* in, uint32_t bits, uint32_t count);
