#include "inflate/inflate_codes.h"

#include "base/failure.h"
#include "inflate/inflate_stream.h"
#include "platform/host/host_control.h"
#include "tests/unit/inflate_stream_writer.h"
#include "tests/support/inflate_memory_hooks.h"
#include "tests/support/inflate_zlib_reference.h"

#include <gtest/gtest.h>

namespace {

class InflateCodesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        FailureJump = nullptr;
        ResetInflateTestHooks();
        liveBefore = HostLiveAllocations();
    }
    void TearDown() override { FailureJump = nullptr; }
    int liveBefore = 0;
};

// Runs the decoder under a recovery point of its own, as a run does; answers the jump code, or 0
// when the stream came back by itself.
int InflateArmed(const Bytes& stream) {
    PrepareSinkStream(stream.data(), stream.size());
    return RunUnderRecoveryPoint(
        [](void*) {
            InflateStream();
            return 0;
        },
        nullptr);
}

} // namespace

TEST_F(InflateCodesTest, FlushWindowKeepsTheOutputBlocksBoundaries) {
    PrepareSinkStream(nullptr, 0);
    for (uint32_t i = 0; i < WINDOW_SIZE; ++i) {
        IoBuffers.window[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
    for (int i = 0; i < 100; ++i) {
        IoBuffers.outputBuffer[i] = 0xEE;
    }
    IoBuffers.outputCount = 100;
    IoBuffers.outputNext = IoBuffers.outputBuffer + 100;

    FlushWindow(0);
    EXPECT_EQ(FlushedBlocks(), 0);
    EXPECT_EQ(IoBuffers.outputNext, IoBuffers.outputBuffer + 100);

    // Pieces of 1948, fifteen of 2048 and a last one of 100 that stays in the block.
    FlushWindow(WINDOW_SIZE);
    EXPECT_EQ(FlushedBlocks(), 16);
    EXPECT_EQ(IoBuffers.outputCount, 100u);
    EXPECT_EQ(IoBuffers.outputNext, IoBuffers.outputBuffer + 100);
    Bytes expected(WINDOW_SIZE, 0xEE);
    std::copy(IoBuffers.window, IoBuffers.window + WINDOW_SIZE - 100, expected.begin() + 100);
    EXPECT_TRUE(SinkOutput() == expected);
    EXPECT_TRUE(std::equal(IoBuffers.outputBuffer, IoBuffers.outputBuffer + 100,
                           IoBuffers.window + WINDOW_SIZE - 100));
}

TEST_F(InflateCodesTest, CodesWithoutALiteralTableAreInvalid) {
    EXPECT_EQ(InflateCodes(nullptr, nullptr, 0, 0), INFLATE_BAD_DATA);
}

TEST_F(InflateCodesTest, OutOfMemoryForAnyTableReportsAndLeavesNoTableBehind) {
    // A fixed block takes one allocation for its literal/length tables, then one for distances.
    const Bytes fixed = CompressRaw(MakeData(DATA_TEXT, 5000), [] {
        DeflateSettings s;
        s.strategy = Z_FIXED;
        return s;
    }());
    const Bytes dynamic = CompressRaw(MakeData(DATA_TEXT, 200000));
    ASSERT_EQ(InflateArmed(dynamic), 0);
    const int dynamicAllocations = HostAllocationCount();

    struct Case {
        const Bytes* stream;
        int nth;
    };
    const Case cases[] = {{&fixed, 1},
                          {&fixed, 2},
                          {&dynamic, 1},
                          {&dynamic, 2},
                          {&dynamic, 3},
                          {&dynamic, dynamicAllocations}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nth);
        HostReset();
        HostFailAllocationAt(c.nth);
        EXPECT_EQ(InflateArmed(*c.stream), JUMP_ABORT);
        ASSERT_EQ(HostMessageBoxes().size(), 1u);
        EXPECT_EQ(HostMessageBoxes()[0].text, "not enough memory");
        EXPECT_EQ(HostLiveAllocations(), liveBefore);
    }
}

TEST_F(InflateCodesTest, TablesOfAStreamThatAHookUnwoundAreFreedByTheNextStream) {
    // The window first fills in the middle of a block, whose tables are then alive.
    const Bytes stream = CompressRaw(MakeData(DATA_TEXT, 100000));
    InflateTestHooks.unwindAtFlush = 2;
    EXPECT_EQ(InflateArmed(stream), JUMP_ABORT);
    EXPECT_GT(HostLiveAllocations(), liveBefore);

    InflateTestHooks.unwindAtFlush = 0;
    const InflateTestRun run = InflateToSink(stream);
    EXPECT_EQ(run.result, INFLATE_OK);
    EXPECT_EQ(HostLiveAllocations(), liveBefore);
}

TEST_F(InflateCodesTest, ACutBlockEndsAtTheFirstFetchPastTheLimit) {
    // A long fixed block of literals cut in its middle: the decoder gives up at the third fetch
    // that finds no input, whatever bits the repeated last byte makes up.
    BitWriter w;
    w.Put(1, 1);
    w.Put(1, 2);
    for (int i = 0; i < 2000; ++i) {
        PutFixedSymbol(w, 'A' + i % 26);
    }
    PutFixedSymbol(w, 256);
    for (size_t cut : {100u, 1001u, 1500u}) {
        const InflateTestRun run = InflateToSink(w.bytes.data(), cut);
        EXPECT_EQ(run.result, INFLATE_BAD_DATA) << cut;
        EXPECT_EQ(run.emptyAnswers, static_cast<int>(INFLATE_EMPTY_FETCH_LIMIT) + 1) << cut;
    }
}

TEST_F(InflateCodesTest, BytesTakenAheadAreGivenBack) {
    // Bytes after the stream: the decoder may look ahead into them, and whatever it holds of them
    // at the end must still be in its bit buffer, not lost.
    const Bytes trailer(64, 0xA5);
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        {"text", CompressRaw(MakeData(DATA_TEXT, 100000, 4))},
        {"binary", CompressRaw(MakeData(DATA_BINARY, 100000, 5))},
        {"fixed", CompressRaw(MakeData(DATA_TEXT, 50000, 6),
                              [] {
                                  DeflateSettings s;
                                  s.strategy = Z_FIXED;
                                  return s;
                              }())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes input = c.stream;
        input.insert(input.end(), trailer.begin(), trailer.end());
        Bytes expected;
        ASSERT_TRUE(InflateReference(c.stream, expected));
        const InflateTestRun run = InflateToTarget(input.data(), input.size(), expected.size());
        ASSERT_EQ(run.result, INFLATE_OK);
        EXPECT_TRUE(run.output == expected);
        // Bits taken from the input less those still held: the stream's bits, which end in its
        // last byte.
        const size_t taken = static_cast<size_t>(IoBuffers.inputNext - input.data());
        EXPECT_EQ(IoBuffers.inputLeft, static_cast<int32_t>(input.size() - taken));
        const size_t used = taken * 8 - InflateState.bitCount;
        EXPECT_GT(used, (c.stream.size() - 1) * 8);
        EXPECT_LE(used, c.stream.size() * 8);
        EXPECT_EQ(InflateState.bitBuffer >> InflateState.bitCount, 0u);
    }
}
