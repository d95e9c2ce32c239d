// The hooks of one build of the decoder inside the benchmark, compiled with it: the stream comes
// from memory in refills of 2048 bytes into the input block, as the block layer reads an entry, and
// the output runs on through a target in memory, as when the program unpacks its own tables.
// INFLATE_BENCH_ENTRY names the build's one visible function.
#include "base/bytes.h"
#include "base/io_buffers.h"
#include "inflate/inflate_hooks.h"
#include "inflate/inflate_stream.h"

namespace {

const uint8_t* streamNext;
uint32_t streamLeft;

} // namespace

uint32_t RefillInput() {
    const uint32_t n = streamLeft < IO_BLOCK_SIZE ? streamLeft : IO_BLOCK_SIZE;
    CopyBytes(IoBuffers.inputBuffer, streamNext, n);
    streamNext += n;
    streamLeft -= n;
    IoBuffers.inputNext = IoBuffers.inputBuffer;
    // The first byte goes out at once.
    IoBuffers.inputLeft = n == 0 ? 0 : static_cast<int32_t>(n - 1);
    return n;
}

int FlushOutputBlock() {
    IoBuffers.outputCount = 0;
    return 0;
}

// Decodes the whole stream into the target; answers InflateStream's result.
__attribute__((visibility("default"))) int
INFLATE_BENCH_ENTRY(const uint8_t* stream, uint32_t size, uint8_t* target, uint32_t targetSize) {
    streamNext = stream;
    streamLeft = size;
    IoBuffers.inputLeft = 0;
    IoBuffers.outputNext = target;
    IoBuffers.outputLimit = target + targetSize;
    IoBuffers.outputCount = 0;
    return InflateStream();
}
