// The decoder's registers and its bit input: every step of the decoder reads the stream through
// them, the careful loop and the fast loop included.
//
// Input comes only through NextInputByte (and TakeInputBytes), which may unwind to the recovery
// point instead of returning: a read failure, a disk the user refuses. So may FlushOutputBlock,
// which FlushWindow calls: a write failure, the user's abort. The decoder keeps nothing for that
// path but its tables, which the next stream releases (ReleaseHuffTables); the registers start
// afresh.
#pragma once

#include "inflate/inflate_hooks.h"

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

// bitMasks[n] keeps the low n bits.
extern const uint16_t bitMasks[17];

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
