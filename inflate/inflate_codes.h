// The decoder's registers and its bit input, and the careful loop that decodes a Huffman-coded
// block's data while little input waits in the input block, handing the block to a fast loop
// (inflate_fast.h) whenever enough does. The careful loop meets the end of the input byte by byte.
//
// Input comes only through NextInputByte (and TakeInputBytes), which may unwind to the recovery
// point instead of returning: a read failure, a disk the user refuses. So may FlushOutputBlock,
// which FlushWindow calls: a write failure, the user's abort. The decoder keeps nothing for that
// path but its tables, which the next stream releases (ReleaseHuffTables); the registers start
// afresh.
#pragma once

#include "inflate/huff_table.h"
#include "inflate/inflate_hooks.h"
#include "inflate/inflate_window.h"

#include <cstdint>

// A valid stream meets at most two fetches that the input hook answers with 0 (look-ahead bits
// that are never used). Once the input has answered 0 more often than this, the stream is cut or
// damaged and its decoding ends with INFLATE_BAD_DATA.
enum : uint32_t {
    INFLATE_EMPTY_FETCH_LIMIT = 2,
};

struct InflateStateData {
    uint16_t fetchedByte; // the byte NextInputByte last delivered; the destination of every fetch
    uint32_t bitBuffer;   // next bit of the stream in bit 0; zeros above bitCount
    uint16_t bitCount;
    uint16_t windowPos;    // where the next decoded byte goes
    uint32_t emptyFetches; // fetches of this stream that the input hook answered with 0
};
extern InflateStateData InflateState;

extern const uint16_t bitMasks[17];
extern const uint16_t lengthBase[31];
extern const uint16_t lengthExtra[31];
extern const uint16_t distanceBase[30];
extern const uint16_t distanceExtra[30];

// FetchByte, NeedBits and DropBits are inline even where the build asks for small code: block
// headers and the careful loop read through them field by field, and a call costs more than the
// code it would save.

// One fetch into the bit buffer. The 8 bits are counted whatever the hook answers: after an answer
// of 0 they are those of the unchanged fetched byte.
__attribute__((always_inline)) inline int FetchByte(uint32_t& bitBuffer, uint32_t& bitCount) {
    const int answer = NextInputByte(&InflateState.fetchedByte);
    if (answer == 0) {
        ++InflateState.emptyFetches;
    }
    bitBuffer |= static_cast<uint32_t>(InflateState.fetchedByte) << bitCount;
    bitCount += 8;
    return answer;
}

// Makes at least n bits (0 to 16) wait in the bit buffer; afterwards there are n to n + 7.
__attribute__((always_inline)) inline void NeedBits(uint32_t n) {
    uint32_t bitBuffer = InflateState.bitBuffer;
    uint32_t bitCount = InflateState.bitCount;
    while (bitCount < n) {
        FetchByte(bitBuffer, bitCount);
    }
    InflateState.bitBuffer = bitBuffer;
    InflateState.bitCount = static_cast<uint16_t>(bitCount);
}

__attribute__((always_inline)) inline void DropBits(uint32_t n) {
    InflateState.bitBuffer >>= n;
    InflateState.bitCount = static_cast<uint16_t>(InflateState.bitCount - n);
}

// Decodes a block's data up to its end-of-block code with the tables the block built.
int InflateCodes(const HuffEntry* literalTable, const HuffEntry* distanceTable, int literalBits,
                 int distanceBits);
