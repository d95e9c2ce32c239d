// Runs the decoder through the engine's real block layer for its tests, fuzzer and benchmark:
// file mode reads the stream from a host file as an entry's data and writes a host file, memory
// mode unpacks into a target of exactly the asked size, as the program unpacks its tables.
#pragma once

#include "engine/block_io.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct InflateTestHostData {
    std::string folder;              // host folder behind the drive the runs use
    std::vector<uint8_t> window;     // kept from stream to stream, as the engine keeps its own
    std::vector<uint8_t> inputBlock; // the engine's two I/O blocks
    std::vector<uint8_t> outputBlock;
    int writesBefore; // the host's write count when the stream was prepared
    int abortAtFlush; // the nth block write of the next file-mode stream fails (disk full): the
                      // run unwinds with JUMP_ABORT there; 0 never
};
extern InflateTestHostData InflateTestHost;

struct InflateTestRun {
    int result;
    std::vector<uint8_t> output; // file mode: the output file; memory mode: the target's bytes
    int flushCalls;              // file mode: full blocks written; memory mode: -1, not seen
    uint32_t countLeft;          // IoBuffers.outputCount afterwards: bytes of the unfinished block
    int emptyAnswers;            // input requests that found nothing left
};

// Gives the next streams a fresh, zero-filled IoBuffers and window, as start-up leaves them.
void ResetInflateTestHost();

// Makes the stream the data of an entry that is being written to a file, without decoding it.
void PrepareFileStream(const uint8_t* data, size_t size);
// Full blocks the block layer has written since PrepareFileStream, and the output file's bytes.
int WrittenBlocks();
std::vector<uint8_t> WrittenOutput();

// Decodes one stream as an entry is written to a file: input in refills of at most 2048 bytes,
// output in 2048-byte blocks, then the last partial block.
InflateTestRun InflateToFile(const uint8_t* data, size_t size);
InflateTestRun InflateToFile(const std::vector<uint8_t>& stream);

// Decodes one stream as a packed table is unpacked: the whole stream in memory, the output into
// a target of targetSize bytes that nothing may pass.
InflateTestRun InflateToMemory(const uint8_t* data, size_t size, size_t targetSize);
