// The block layer between the archive file, the Deflate decoder and the output file: the host side
// of the decoder's hooks. The decoder calls NextInputByte and FlushOutputBlock directly.
#pragma once

#include <cstdint>

enum : uint32_t {
    IO_BLOCK_SIZE = 2048,
    IO_BLOCK_ALLOCATION = 2068, // the two blocks are allocated a little larger than they are used
};

struct IoBuffersData {
    uint8_t* inputBuffer;
    const uint8_t* inputNext; // next byte to hand out
    int32_t inputLeft;        // bytes left at inputNext; 0: the next request refills
    uint8_t* outputBuffer;
    uint8_t* outputNext;  // where the next output byte goes
    uint8_t* outputLimit; // output at or past this place is dropped: the end of a memory target
    uint32_t outputCount; // bytes in the current output block, 0 to IO_BLOCK_SIZE
    uint8_t* window;      // the decoder's sliding window
    int memoryMode;       // set while a packed table is unpacked into memory
};
extern IoBuffersData IoBuffers;

// Refills IoBuffers.inputBuffer from the current entry's data; answers the bytes placed, 0 at its
// end. Only NextInputByte calls it.
uint32_t RefillInput();

// The decoder's input hook: stores the next byte of the stream in *out and answers 8, or answers 0
// and leaves *out alone when the stream's input is used up. Inline, since the decoder calls it for
// every input byte.
inline int NextInputByte(uint16_t* out) {
    if (IoBuffers.inputLeft-- <= 0) {
        if (RefillInput() == 0) {
            return 0;
        }
    }
    *out = *IoBuffers.inputNext++;
    return 8;
}

// Consumes the full output block; returns with IoBuffers.outputCount 0 and IoBuffers.outputNext
// where the next byte goes. Answers 0.
int FlushOutputBlock();
