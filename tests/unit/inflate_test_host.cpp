/*
 * Stands in for the engine's block layer, feeding InflateStream from byte vectors and collecting
 * what it writes. RefillInput hands the stream out in refills of at most refillSize bytes through
 * IoBuffers. FlushOutputBlock counts calls, can unwind at a chosen one, and in file mode appends
 * each full block to collected. ResetInflateTestHost wires IoBuffers to the host's own window and
 * blocks; StartStream calls it only while the window is still empty, so the window carries over
 * from stream to stream. The two entry points then set up file or memory mode before decoding.
 */
#include "tests/unit/inflate_test_host.h"

#include "engine/failure.h"
#include "inflate/inflate_codes.h"
#include "inflate/inflate_stream.h"

#include <cstring>

IoBuffersData IoBuffers;
InflateTestHostData InflateTestHost;

uint32_t RefillInput() {
    InflateTestHostData& host = InflateTestHost;
    const size_t left = host.input.size() - host.inputTaken;
    // With the default refillSize of IO_BLOCK_SIZE and a 5000-byte stream, refills hand on 2048,
    // 2048 and 904 bytes, and the fourth call finds 0.
    const uint32_t n = left < host.refillSize ? static_cast<uint32_t>(left) : host.refillSize;
    // An exhausted stream is counted in emptyAnswers and leaves inputNext where it was; only
    // inputLeft is cleared.
    if (n == 0) {
        ++host.emptyAnswers;
        IoBuffers.inputLeft = 0;
        return 0;
    }
    std::memcpy(host.inputBlock.data(), host.input.data() + host.inputTaken, n);
    host.inputTaken += n;
    IoBuffers.inputNext = host.inputBlock.data();
    // The return value counts the whole refill, while inputLeft is set one lower: a 2048-byte
    // refill leaves 2047.
    IoBuffers.inputLeft = static_cast<int32_t>(n - 1);
    return n;
}

int FlushOutputBlock() {
    InflateTestHostData& host = InflateTestHost;
    ++host.flushCalls;
    // abortAtFlush 0 never matches, because flushCalls is already at least 1 after the increment.
    if (host.abortAtFlush != 0 && host.flushCalls == host.abortAtFlush) {
        AbortRun();
    }
    // In memory mode the target is not rewound; only outputCount is cleared, so output keeps
    // filling the target up to outputLimit.
    if (!IoBuffers.memoryMode) {
        host.collected.insert(host.collected.end(), IoBuffers.outputBuffer,
                              IoBuffers.outputBuffer + IoBuffers.outputCount);
        IoBuffers.outputNext = IoBuffers.outputBuffer;
    }
    IoBuffers.outputCount = 0;
    return 0;
}

void ResetInflateTestHost() {
    InflateTestHostData& host = InflateTestHost;
    host.window.assign(WINDOW_SIZE + 8, 0);
    host.inputBlock.assign(IO_BLOCK_ALLOCATION, 0);
    host.outputBlock.assign(IO_BLOCK_ALLOCATION, 0);
    host.refillSize = IO_BLOCK_SIZE;
    host.abortAtFlush = 0;
    // IoBuffers is cleared before it gets pointers into the host's vectors; those vectors must not
    // be reassigned while a stream runs.
    IoBuffers = IoBuffersData{};
    IoBuffers.window = host.window.data();
    IoBuffers.inputBuffer = host.inputBlock.data();
    IoBuffers.outputBuffer = host.outputBlock.data();
}

namespace {

void StartStream(const uint8_t* data, size_t size) {
    InflateTestHostData& host = InflateTestHost;
    if (host.window.empty()) {
        ResetInflateTestHost();
    }
    host.input.assign(data, data + size);
    host.inputTaken = 0;
    host.collected.clear();
    host.flushCalls = 0;
    host.emptyAnswers = 0;
    // Clears the counts the previous stream left, so a new stream starts with neither input nor
    // output pending.
    IoBuffers.inputLeft = 0;
    IoBuffers.outputCount = 0;
}

} // namespace

void PrepareFileStream(const uint8_t* data, size_t size) {
    StartStream(data, size);
    IoBuffers.memoryMode = 0;
    IoBuffers.outputNext = IoBuffers.outputBuffer;
    IoBuffers.outputLimit = IoBuffers.outputBuffer + IO_BLOCK_SIZE;
}

InflateTestRun InflateToFile(const uint8_t* data, size_t size) {
    PrepareFileStream(data, size);
    InflateTestRun run;
    run.result = InflateStream();
    InflateTestHostData& host = InflateTestHost;
    // The output is every flushed block, then the outputCount bytes still in the block when
    // InflateStream returned.
    run.output = host.collected;
    run.output.insert(run.output.end(), IoBuffers.outputBuffer,
                      IoBuffers.outputBuffer + IoBuffers.outputCount);
    run.flushCalls = host.flushCalls;
    run.emptyAnswers = host.emptyAnswers;
    return run;
}

InflateTestRun InflateToFile(const std::vector<uint8_t>& stream) {
    return InflateToFile(stream.data(), stream.size());
}

InflateTestRun InflateToMemory(const uint8_t* data, size_t size, size_t targetSize) {
    StartStream(data, size);
    InflateTestHostData& host = InflateTestHost;
    // The whole stream is there from the start; no refill finds more.
    host.inputTaken = size;
    IoBuffers.inputNext = host.input.data();
    IoBuffers.inputLeft = static_cast<int32_t>(size);
    // A target of its own, exactly as large as asked, so that the sanitizer sees any overrun.
    std::vector<uint8_t> target(targetSize == 0 ? 1 : targetSize);
    host.target = target.data();
    host.targetSize = targetSize;
    IoBuffers.memoryMode = 1;
    IoBuffers.outputNext = host.target;
    IoBuffers.outputLimit = host.target + targetSize;

    InflateTestRun run;
    run.result = InflateStream();
    run.output.assign(host.target, host.target + targetSize);
    run.flushCalls = host.flushCalls;
    run.emptyAnswers = host.emptyAnswers;
    // The target vector dies on return, so host.target is cleared and the mode set back to file.
    IoBuffers.memoryMode = 0;
    host.target = nullptr;
    return run;
}
