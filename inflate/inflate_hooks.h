// What the decoder needs from whoever feeds it: one input byte at a time and somewhere to put each
// full output block. The engine's block layer defines RefillInput and FlushOutputBlock in the
// program (the one call from the decoder up into the engine, made at link time), the memory hooks
// of tests/support in the decoder's own tests and fuzzer; the byte hook itself is inline here,
// since the decoder calls it for every input byte.
//
// Either hook may unwind: a read error, a disk the user will not insert, a write error or the
// user's abort jumps to the recovery point from inside them (base/failure.h). The decoder keeps
// track of every table it has built for that reason: what a jump leaves of the block in hand is
// released by the next stream (ReleaseHuffTables), and InflateStream starts its state
// afresh, so no stream carries anything over from one that was cut short.
#pragma once

#include "base/bytes.h"
#include "base/io_buffers.h"

#include <cstdint>

// Refills IoBuffers.inputBuffer; answers the bytes placed, 0 when the input is used up. Only
// NextInputByte calls it.
uint32_t RefillInput();

// Consumes the full output block; returns with IoBuffers.outputCount 0 and IoBuffers.outputNext
// where the next byte goes. Answers 0.
int FlushOutputBlock();

// Stores the next byte of the stream in *out and answers 8, or answers 0 and leaves *out alone
// when the input is used up. After a refill of n bytes its first byte goes out at once.
inline int NextInputByte(uint16_t* out) {
    if (IoBuffers.inputLeft-- <= 0) {
        if (RefillInput() == 0) {
            return 0;
        }
    }
    *out = *IoBuffers.inputNext++;
    return 8;
}

// The decoder's fast path beside NextInputByte: while at least four bytes of the stream wait in
// the input block, stores those four in *word (the first in the low byte), hands out the first
// count (1 to 4) of them and answers 1. Else answers 0 and hands out nothing; the decoder then
// goes on byte by byte, so the end of the input is always met through NextInputByte.
inline int TakeInputBytes(uint32_t count, uint32_t* word) {
    if (IoBuffers.inputLeft < 4) {
        return 0;
    }
    const uint8_t* next = IoBuffers.inputNext;
    *word = static_cast<uint32_t>(next[0]) | static_cast<uint32_t>(next[1]) << 8 |
            static_cast<uint32_t>(next[2]) << 16 | static_cast<uint32_t>(next[3]) << 24;
    IoBuffers.inputNext = next + count;
    IoBuffers.inputLeft -= static_cast<int32_t>(count);
    return 1;
}

// A stored block's fast path beside NextInputByte: copies the bytes that wait in the input block,
// up to most, to `to`, stores the last of them in *last and answers how many. Answers 0 when the
// block is empty; the next byte then comes through NextInputByte, which refills it.
inline uint32_t TakeInputRun(uint8_t* to, uint32_t most, uint16_t* last) {
    if (IoBuffers.inputLeft <= 0) {
        return 0;
    }
    const uint32_t n = most < static_cast<uint32_t>(IoBuffers.inputLeft)
                           ? most
                           : static_cast<uint32_t>(IoBuffers.inputLeft);
    CopyBytes(to, IoBuffers.inputNext, n);
    IoBuffers.inputNext += n;
    IoBuffers.inputLeft -= static_cast<int32_t>(n);
    *last = to[n - 1];
    return n;
}
