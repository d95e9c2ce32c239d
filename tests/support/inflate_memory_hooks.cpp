/*
 * Implements the decoder's input and output hooks over memory, driven by the file-scope Feed and
 * the program's IoBuffers. In sink mode PrepareSinkStream queues the stream; InflateStream then
 * calls RefillInput, which copies the next slice into the input block, and FlushOutputBlock, which
 * appends each full output block to the sink and rewinds the output pointers. InflateToSink adds
 * the last partial block after decoding. In target mode the whole stream sits in IoBuffers from
 * the start, RefillInput answers 0, and a flush only restarts the block count.
 */
#include "tests/support/inflate_memory_hooks.h"

#include "base/failure.h"
#include "base/io_buffers.h"
#include "inflate/inflate_codes.h"
#include "inflate/inflate_hooks.h"
#include "inflate/inflate_stream.h"

#include <cstring>

InflateTestHooksData InflateTestHooks;

namespace {

// One stream at a time. Each entry point resets it before decoding, and the hooks read and advance
// it.
struct MemoryFeed {
    const uint8_t* next; // sink mode: the stream's bytes not yet refilled
    size_t left;
    int targetMode;
    int flushes;
    std::vector<uint8_t> sink;
};
MemoryFeed Feed;

// The buffers are allocated on first use only, so later streams keep whatever the window holds.
void EnsureBuffers() {
    if (InflateTestHooks.window.empty()) {
        ResetInflateTestHooks();
    }
}

void AppendOutputBlock() {
    Feed.sink.insert(Feed.sink.end(), IoBuffers.outputBuffer,
                     IoBuffers.outputBuffer + IoBuffers.outputCount);
}

// countLeft is read here, before InflateToSink appends the partial block, so it gives the
// unfinished block's size.
InflateTestRun DecodeStream() {
    InflateTestRun run;
    run.result = InflateStream();
    run.flushCalls = Feed.flushes;
    run.countLeft = IoBuffers.outputCount;
    run.emptyAnswers = static_cast<int>(InflateState.emptyFetches);
    return run;
}

} // namespace

uint32_t RefillInput() {
    // A target-mode stream ends with its own bytes.
    if (Feed.targetMode || Feed.left == 0) {
        IoBuffers.inputLeft = 0;
        return 0;
    }
    // With a 2048-byte block, a stream of 5000 bytes comes in as 2048, 2048 and 904 bytes, and
    // after that the zero answer.
    const uint32_t n = Feed.left < IO_BLOCK_SIZE ? static_cast<uint32_t>(Feed.left) : IO_BLOCK_SIZE;
    std::memcpy(IoBuffers.inputBuffer, Feed.next, n);
    Feed.next += n;
    Feed.left -= n;
    IoBuffers.inputNext = IoBuffers.inputBuffer;
    // The first byte goes out at once.
    IoBuffers.inputLeft = static_cast<int32_t>(n - 1);
    return n;
}

int FlushOutputBlock() {
    ++Feed.flushes;
    if (Feed.targetMode) {
        // The bytes already run on through the target; only the block count restarts.
        IoBuffers.outputCount = 0;
        return 0;
    }
    // flushes has already been counted up from 1, so an unwindAtFlush of 0 never matches. Checking
    // before the append keeps the aborted block out of the sink.
    if (Feed.flushes == InflateTestHooks.unwindAtFlush) {
        AbortRun();
    }
    AppendOutputBlock();
    // The decoder fills the same block again from its start.
    IoBuffers.outputNext = IoBuffers.outputBuffer;
    IoBuffers.outputLimit = IoBuffers.outputBuffer + IO_BLOCK_SIZE;
    IoBuffers.outputCount = 0;
    return 0;
}

void ResetInflateTestHooks() {
    InflateTestHooksData& hooks = InflateTestHooks;
    hooks.window.assign(WINDOW_SIZE + 8, 0);
    hooks.inputBlock.assign(IO_BLOCK_ALLOCATION, 0);
    hooks.outputBlock.assign(IO_BLOCK_ALLOCATION, 0);
    hooks.unwindAtFlush = 0;
    // Zero-filled like the program's data.
    IoBuffers = IoBuffersData{};
    // assign may have moved the vectors' storage, so the pointers are taken again after it.
    IoBuffers.window = hooks.window.data();
    IoBuffers.inputBuffer = hooks.inputBlock.data();
    IoBuffers.outputBuffer = hooks.outputBlock.data();
}

void PrepareSinkStream(const uint8_t* data, size_t size) {
    EnsureBuffers();
    Feed.next = data;
    Feed.left = size;
    Feed.targetMode = 0;
    Feed.flushes = 0;
    Feed.sink.clear();
    // With inputLeft at 0, the decoder's first fetch calls RefillInput.
    IoBuffers.inputLeft = 0;
    IoBuffers.outputCount = 0;
    IoBuffers.outputNext = IoBuffers.outputBuffer;
    IoBuffers.outputLimit = IoBuffers.outputBuffer + IO_BLOCK_SIZE;
}

int FlushedBlocks() {
    return Feed.flushes;
}

const std::vector<uint8_t>& SinkOutput() {
    return Feed.sink;
}

InflateTestRun InflateToSink(const uint8_t* data, size_t size) {
    PrepareSinkStream(data, size);
    InflateTestRun run = DecodeStream();
    // This last block is not counted in flushCalls.
    AppendOutputBlock();
    run.output = Feed.sink;
    return run;
}

InflateTestRun InflateToSink(const std::vector<uint8_t>& stream) {
    return InflateToSink(stream.data(), stream.size());
}

InflateTestRun InflateToTarget(const uint8_t* data, size_t size, size_t targetSize) {
    EnsureBuffers();
    // A target of its own, exactly as large as asked, so that the sanitizer sees any overrun.
    std::vector<uint8_t> target(targetSize);
    // A zero-sized target gets a null start, so the limit equals the start and any output byte
    // passes it.
    uint8_t* const start = targetSize == 0 ? nullptr : target.data();
    Feed.targetMode = 1;
    Feed.flushes = 0;
    IoBuffers.inputNext = data;
    // The whole stream is given at once. Feed.targetMode makes RefillInput answer 0 once it is
    // used up.
    IoBuffers.inputLeft = static_cast<int32_t>(size);
    IoBuffers.outputNext = start;
    IoBuffers.outputLimit = start + targetSize;
    IoBuffers.outputCount = 0;
    InflateTestRun run = DecodeStream();
    run.output = target;
    return run;
}
