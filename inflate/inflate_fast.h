// The fast loop, to which InflateCodes hands a block's data while the input block holds enough
// bytes that no symbol can reach its end and the window enough room that no symbol can fill it.
// It reads the input block directly, taking whole bytes ahead of the bits it uses, and gives back
// every byte it did not use when it returns. It is the loop of the 32-bit product, with a 32-bit
// bit buffer, and the one every build runs.
#pragma once

#include "inflate/huff_table.h"
#include "inflate/inflate_window.h"

#include <cstdint>

enum : int {
    FAST_GO_ON = -1, // the input block is nearly used up or the window nearly full
};

// What must wait in the input block before the fast loop decodes a symbol, and the window
// position below which it does: a symbol makes at most a match of 258 bytes, and the window stays
// short of full, which is the careful loop's to hand on.
enum : int32_t {
    FAST_LOOP_INPUT = 13,
};
enum : uint32_t {
    FAST_LOOP_WINDOW_END = WINDOW_SIZE - 258,
};

// Decodes symbols from and to the registers in InflateState while the input block holds enough
// bytes and the window enough room. Answers INFLATE_OK at the end of the block, INFLATE_BAD_DATA
// for an invalid code, or FAST_GO_ON when either runs low; InflateState and IoBuffers are up to
// date in every case that goes on.
int DecodeFast(const HuffEntry* literalTable, const HuffEntry* distanceTable, uint32_t literalMask,
               uint32_t distanceMask);
