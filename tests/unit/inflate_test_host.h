// A stand-in for the engine's block layer while the decoder is tested, measured and fuzzed: it
// defines IoBuffers, RefillInput and FlushOutputBlock over byte buffers of its own.
#pragma once

#include "engine/block_io.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct InflateTestHostData {
    std::vector<uint8_t> input;       // the whole stream
    size_t inputTaken;                // bytes of it that refills have handed on
    uint32_t refillSize;              // most bytes per refill, IO_BLOCK_SIZE like the engine's
    std::vector<uint8_t> window;      // kept from stream to stream, as the engine keeps its own
    std::vector<uint8_t> inputBlock;  // the refills' block
    std::vector<uint8_t> outputBlock; // file mode: the output block
    std::vector<uint8_t> collected;   // file mode: every full block handed on, in order
    uint8_t* target;                  // memory mode: the caller's target, exactly its size
    size_t targetSize;
    int flushCalls;   // FlushOutputBlock calls
    int emptyAnswers; // refills that found nothing left: NextInputByte answered 0
    int abortAtFlush; // unwinds with JUMP_ABORT at this FlushOutputBlock call (1 = first); 0 never
};
extern InflateTestHostData InflateTestHost;

struct InflateTestRun {
    int result;
    std::vector<uint8_t> output; // file mode: full blocks and the last partial one; memory mode:
                                 // the target's bytes
    int flushCalls;
    int emptyAnswers;
};

// Gives the next streams a fresh, zero-filled window, like the one allocated at start-up.
void ResetInflateTestHost();

// Points the block layer at the stream, in file mode, without decoding it.
void PrepareFileStream(const uint8_t* data, size_t size);

// Decodes one stream as an entry is written to a file: input in refills of at most 2048 bytes,
// output in 2048-byte blocks, the last partial block taken by the host afterwards.
InflateTestRun InflateToFile(const uint8_t* data, size_t size);
InflateTestRun InflateToFile(const std::vector<uint8_t>& stream);

// Decodes one stream as a packed table is unpacked: the whole stream in memory, the output into
// a target of targetSize bytes that nothing may pass.
InflateTestRun InflateToMemory(const uint8_t* data, size_t size, size_t targetSize);
