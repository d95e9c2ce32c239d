#include "inflate/inflate_stream.h"

#include "base/failure.h"
#include "inflate/inflate_codes.h"
#include "platform/host/host_control.h"
#include "tests/unit/inflate_stream_writer.h"
#include "tests/support/inflate_memory_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size, uint32_t seed) {
    Bytes data(size);
    uint32_t x = seed;
    for (uint8_t& byte : data) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(x >> 23);
    }
    return data;
}

class InflateStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        FailureJump = nullptr;
        ResetInflateTestHooks();
        liveBefore = HostLiveAllocations();
    }
    void TearDown() override {
        FailureJump = nullptr;
        EXPECT_EQ(HostLiveAllocations(), liveBefore) << "decoding tables left behind";
    }
    int liveBefore = 0;
};

struct VectorCase {
    const char* name;
    Bytes stream;
    int result;
    Bytes output;
};

} // namespace

TEST_F(InflateStreamTest, SmallStreamsOfEveryBlockType) {
    const VectorCase cases[] = {
        {"final stored block, LEN 0", {0x01, 0x00, 0x00, 0xFF, 0xFF}, INFLATE_OK, {}},
        {"final stored block, LEN 3",
         {0x01, 0x03, 0x00, 0xFC, 0xFF, 0x61, 0x62, 0x63},
         INFLATE_OK,
         {0x61, 0x62, 0x63}},
        {"NLEN not the complement of LEN",
         {0x01, 0x03, 0x00, 0xFC, 0xFE, 0x61, 0x62, 0x63},
         INFLATE_BAD_DATA,
         {}},
        {"final fixed block holding only its end", {0x03, 0x00}, INFLATE_OK, {}},
        {"block type 3", {0x07}, INFLATE_BAD_FORMAT, {}},
        {"two stored blocks, each aligned after its header",
         {0x00, 0x01, 0x00, 0xFE, 0xFF, 0x41, 0x01, 0x01, 0x00, 0xFE, 0xFF, 0x42},
         INFLATE_OK,
         {0x41, 0x42}},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const InflateTestRun run = InflateToSink(c.stream);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.output, c.output);
    }
}

TEST_F(InflateStreamTest, StoredBlocksAroundTheWindowSize) {
    for (size_t size : {1u, 2047u, 2048u, 32767u, 32768u, 32769u, 40000u, 65535u}) {
        SCOPED_TRACE(size);
        const Bytes data = Pattern(size, static_cast<uint32_t>(size));
        BitWriter w;
        PutStoredBlock(w, true, data);
        const InflateTestRun run = InflateToSink(w.bytes);
        EXPECT_EQ(run.result, INFLATE_OK);
        EXPECT_EQ(run.output, data);
        // Only full blocks are handed on; the host writes the last partial one itself.
        EXPECT_EQ(run.flushCalls, static_cast<int>(size / IO_BLOCK_SIZE));
        EXPECT_EQ(run.emptyAnswers, 0);
    }
}

TEST_F(InflateStreamTest, AFailedBlockKeepsTheBytesStillInTheWindow) {
    // The window leaves only when it fills or the stream ends: a short first block is lost.
    BitWriter w;
    PutStoredBlock(w, false, Pattern(3000, 1));
    w.Put(1, 1);
    w.Put(3, 2);
    InflateTestRun run = InflateToSink(w.bytes);
    EXPECT_EQ(run.result, INFLATE_BAD_FORMAT);
    EXPECT_TRUE(run.output.empty());
    EXPECT_EQ(run.flushCalls, 0);

    // What a full window handed on stays handed on.
    const Bytes data = Pattern(40000, 2);
    BitWriter big;
    PutStoredBlock(big, false, data);
    big.Put(1, 1);
    big.Put(3, 2);
    run = InflateToSink(big.bytes);
    EXPECT_EQ(run.result, INFLATE_BAD_FORMAT);
    EXPECT_EQ(run.output, Bytes(data.begin(), data.begin() + WINDOW_SIZE));
}

// Hand-made fixed blocks for the copies at the edges of the window. Each case runs twice: as it
// stands, its few codes at the end of the input, where the careful loop decodes them; and followed
// by literals enough for the fast loop to take the block from its start.
TEST_F(InflateStreamTest, MatchesAtTheEdgesOfTheWindow) {
    struct Step {
        int literal; // a literal, or -1
        int length;  // a match, with distance
        int distance;
    };
    struct MatchCase {
        const char* name;
        size_t storedBefore; // bytes of a stored block before the fixed block
        std::vector<Step> steps;
    };
    std::vector<Step> literalRun;
    for (int i = 0; i < 1000; ++i) {
        literalRun.push_back({'a' + i % 23, 0, 0});
    }
    const MatchCase cases[] = {
        {"258 at distance 1 repeats the byte before", 0, {{'z', 0, 0}, {-1, 258, 1}}},
        {"overlapping copy repeats the last 3 bytes",
         0,
         {{'a', 0, 0}, {'b', 0, 0}, {'c', 0, 0}, {-1, 10, 3}}},
        {"literal at position 32767 fills the window", 32767, {{'q', 0, 0}, {'r', 0, 0}}},
        {"literals run on across the window's end", 32000, literalRun},
        {"target passes the window's end", 32760, {{-1, 20, 100}}},
        {"long match up to the window's last byte", 32509, {{-1, 258, 100}, {'s', 0, 0}}},
        {"long match up to the window's end", 32510, {{-1, 258, 100}, {'s', 0, 0}}},
        {"source passes the window's end", 32768 + 5, {{-1, 258, 100}, {-1, 9, 4}}},
        {"distance 32768 copies onto itself", 40000, {{-1, 258, 32768}, {-1, 258, 32768}}},
        {"distance 32768 right at the wrap", 32768, {{-1, 258, 32768}}},
    };
    for (const MatchCase& c : cases) {
        for (const int tail : {0, 64}) {
            SCOPED_TRACE(std::string(c.name) + (tail != 0 ? ", fast loop" : ""));
            const Bytes before = Pattern(c.storedBefore, 7);
            Bytes expected = before;
            BitWriter w;
            if (c.storedBefore != 0) {
                // Stored blocks hold at most 65535 bytes.
                PutStoredBlock(w, false, before);
            }
            w.Put(1, 1);
            w.Put(1, 2);
            std::vector<Step> steps = c.steps;
            for (int i = 0; i < tail; ++i) {
                steps.push_back({'A' + i % 26, 0, 0});
            }
            for (const Step& step : steps) {
                if (step.literal >= 0) {
                    PutFixedSymbol(w, step.literal);
                    expected.push_back(static_cast<uint8_t>(step.literal));
                } else {
                    PutFixedMatch(w, step.length, step.distance);
                    for (int i = 0; i < step.length; ++i) {
                        expected.push_back(expected[expected.size() - step.distance]);
                    }
                }
            }
            PutFixedSymbol(w, 256);
            const InflateTestRun run = InflateToSink(w.bytes);
            EXPECT_EQ(run.result, INFLATE_OK);
            EXPECT_EQ(run.output, expected);
        }
    }
}

TEST_F(InflateStreamTest, ADistanceBeforeTheFirstByteReadsWhatTheWindowHolds) {
    BitWriter w;
    w.Put(1, 1);
    w.Put(1, 2);
    PutFixedMatch(w, 5, 100);
    PutFixedSymbol(w, 256);

    // After start-up the window holds zeros.
    InflateTestRun run = InflateToSink(w.bytes);
    EXPECT_EQ(run.result, INFLATE_OK);
    EXPECT_EQ(run.output, Bytes(5, 0));

    // Later it holds the stream before at its window positions: 100 back from position 0 is
    // position 32668, written by byte 32668 of a 40000-byte stream.
    const Bytes earlier = Pattern(40000, 3);
    BitWriter first;
    PutStoredBlock(first, true, earlier);
    ASSERT_EQ(InflateToSink(first.bytes).result, INFLATE_OK);
    run = InflateToSink(w.bytes);
    EXPECT_EQ(run.result, INFLATE_OK);
    EXPECT_EQ(run.output, Bytes(earlier.begin() + 32668, earlier.begin() + 32673));
}

TEST_F(InflateStreamTest, FixedCodesThatHaveNoMeaningAreDamage) {
    // A short tail leaves the code to the careful loop; a long one lets the fast loop meet it.
    for (int tailBits : {16, 256}) {
        SCOPED_TRACE(tailBits);
        for (int symbol : {286, 287}) {
            BitWriter w;
            w.Put(1, 1);
            w.Put(1, 2);
            PutFixedSymbol(w, 'x');
            PutFixedSymbol(w, symbol);
            for (int bits = 0; bits < tailBits; bits += 16) {
                w.Put(0, 16);
            }
            EXPECT_EQ(InflateToSink(w.bytes).result, INFLATE_BAD_DATA) << symbol;
        }
        for (int distanceCode : {30, 31}) {
            BitWriter w;
            w.Put(1, 1);
            w.Put(1, 2);
            PutFixedSymbol(w, 'x');
            PutFixedSymbol(w, 257);
            PutFixedDistance(w, distanceCode);
            for (int bits = 0; bits < tailBits; bits += 16) {
                w.Put(0, 16);
            }
            EXPECT_EQ(InflateToSink(w.bytes).result, INFLATE_BAD_DATA) << distanceCode;
        }
    }
}
