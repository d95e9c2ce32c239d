// The buffers that the archive input, the Deflate decoder and the output share: one record for
// the whole life of the program. The decoder's hooks and the engine's block layer both work on it,
// so it sits in the base below both.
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
    uint8_t* outputLimit; // output at or past this place is dropped: the end of the current target
    uint32_t outputCount; // bytes in the current output block, 0 to IO_BLOCK_SIZE
    uint8_t* window;      // the decoder's sliding window
    int memoryMode;       // set while a packed table is unpacked into memory
};
extern IoBuffersData IoBuffers;
