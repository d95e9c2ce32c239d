// The decoder's input and output hooks over memory, for its tests and its fuzzer: no engine, no
// files. Sink mode feeds a stream as the block layer feeds an entry's data (refills of at most
// 2048 bytes into the input block) and keeps every full output block in a sink; target mode hands
// over the whole stream at once and lets the output run on through a target of a given size, as
// the program unpacks its tables.
//
// The library defines RefillInput and FlushOutputBlock and links no decoder: a program links the
// build of the decoder it tests after this library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct InflateTestHooksData {
    std::vector<uint8_t> window;     // kept from stream to stream, as the engine keeps its own
    std::vector<uint8_t> inputBlock; // the two I/O blocks, as large as the program allocates them
    std::vector<uint8_t> outputBlock;
    int unwindAtFlush; // the nth full block of the next sink-mode stream unwinds with JUMP_ABORT
                       // instead of reaching the sink, as a failed write does; 0 never
};
extern InflateTestHooksData InflateTestHooks;

struct InflateTestRun {
    int result;
    std::vector<uint8_t> output; // sink mode: every block, the last partial one too; target mode:
                                 // the target's bytes
    int flushCalls;              // full blocks handed on
    uint32_t countLeft;          // IoBuffers.outputCount afterwards: bytes of the unfinished block
    int emptyAnswers;            // input requests that found nothing left
};

// Gives the next streams a fresh, zero-filled IoBuffers and window, as start-up leaves them.
void ResetInflateTestHooks();

// Makes the stream the input of sink mode, without decoding it; the sink starts empty.
void PrepareSinkStream(const uint8_t* data, size_t size);
// Full blocks handed on since PrepareSinkStream, and their bytes.
int FlushedBlocks();
const std::vector<uint8_t>& SinkOutput();

// Decodes one stream in sink mode, then adds the last partial block to the output.
InflateTestRun InflateToSink(const uint8_t* data, size_t size);
InflateTestRun InflateToSink(const std::vector<uint8_t>& stream);

// Decodes one stream in target mode into a target of targetSize bytes that nothing may pass.
InflateTestRun InflateToTarget(const uint8_t* data, size_t size, size_t targetSize);
