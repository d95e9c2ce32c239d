// The decoder against zlib's own raw deflate on varied data and every kind of block.
#include "inflate/inflate_stream.h"

#include "inflate/inflate_codes.h"
#include "platform/host/host_control.h"
#include "tests/support/inflate_memory_hooks.h"
#include "tests/support/inflate_zlib_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const DataKind kKinds[] = {DATA_TEXT, DATA_BINARY, DATA_RANDOM, DATA_RUNS};

class InflateZlib : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        ResetInflateTestHooks();
        liveBefore = HostLiveAllocations();
    }
    void TearDown() override { EXPECT_EQ(HostLiveAllocations(), liveBefore); }

    // Decodes as an entry is written; the streams of one test run one after another over the
    // same window, as the entries of an archive do.
    void ExpectRoundTrip(const Bytes& data, const DeflateSettings& settings) {
        const Bytes stream = CompressRaw(data, settings);
        const InflateTestRun run = InflateToSink(stream);
        ASSERT_EQ(run.result, INFLATE_OK);
        ASSERT_TRUE(run.output == data) << "output differs";
        // Look-ahead past the last byte: never more than two fetches come back empty.
        EXPECT_LE(run.emptyAnswers, static_cast<int>(INFLATE_EMPTY_FETCH_LIMIT));
        mostEmptyAnswers = std::max(mostEmptyAnswers, run.emptyAnswers);
    }
    int liveBefore = 0;
    int mostEmptyAnswers = 0;
};

std::string Describe(DataKind kind, size_t size, const DeflateSettings& s) {
    return std::string(DataKindName(kind)) + " size " + std::to_string(size) + " level " +
           std::to_string(s.level) + " strategy " + std::to_string(s.strategy) + " window " +
           std::to_string(s.windowBits) + " memLevel " + std::to_string(s.memLevel) + " flush " +
           std::to_string(s.flushMode) + "/" + std::to_string(s.flushEvery);
}

} // namespace

TEST_F(InflateZlib, EveryLevelAndStrategy) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (DataKind kind : kKinds) {
        for (size_t size : {1500u, 70000u}) {
            const Bytes data = MakeData(kind, size, static_cast<uint32_t>(size));
            for (int level = 0; level <= 9; ++level) {
                for (int strategy : strategies) {
                    DeflateSettings s;
                    s.level = level;
                    s.strategy = strategy;
                    SCOPED_TRACE(Describe(kind, size, s));
                    ExpectRoundTrip(data, s);
                }
            }
        }
    }
    // Some streams of the lot end with their look-ahead reaching past their last byte.
    EXPECT_GE(mostEmptyAnswers, 1);
}

TEST_F(InflateZlib, WindowSizesAndMemoryLevels) {
    for (DataKind kind : {DATA_TEXT, DATA_BINARY}) {
        const Bytes data = MakeData(kind, 100000, 5);
        for (int windowBits = 9; windowBits <= 15; ++windowBits) {
            for (int memLevel : {1, 5, 9}) {
                DeflateSettings s;
                s.level = 9;
                s.windowBits = windowBits;
                s.memLevel = memLevel;
                SCOPED_TRACE(Describe(kind, data.size(), s));
                ExpectRoundTrip(data, s);
            }
        }
    }
}

TEST_F(InflateZlib, SizesAroundTheWindowAndTheBlocks) {
    for (DataKind kind : kKinds) {
        for (size_t size :
             {0u, 1u, 2u, 2048u, 32767u, 32768u, 32769u, 65535u, 65536u, 65537u, 300000u}) {
            DeflateSettings s;
            SCOPED_TRACE(Describe(kind, size, s));
            ExpectRoundTrip(MakeData(kind, size, 9), s);
        }
    }
}

TEST_F(InflateZlib, FlushesMidStreamMakeEmptyAndUnalignedBlocks) {
    // A sync flush ends with an empty stored block; a partial flush with an empty fixed block;
    // a full flush also forgets the history.
    for (int mode : {Z_SYNC_FLUSH, Z_PARTIAL_FLUSH, Z_FULL_FLUSH, Z_BLOCK}) {
        for (int every : {1, 7, 1000}) {
            DeflateSettings s;
            s.flushMode = mode;
            s.flushEvery = every;
            const Bytes data = MakeData(DATA_TEXT, every == 1 ? 3000 : 50000, 11);
            SCOPED_TRACE(Describe(DATA_TEXT, data.size(), s));
            ExpectRoundTrip(data, s);
        }
    }
}

TEST_F(InflateZlib, TheWindowCarriesOverFromStreamToStream) {
    // Each stream is made with the window that the streams before it leave behind as its
    // dictionary: a stream starts at window position 0, so 32768 bytes back is position 0.
    Bytes window(WINDOW_SIZE, 0);
    Bytes previous;
    for (uint32_t stream = 0; stream < 4; ++stream) {
        Bytes data = MakeData(DATA_TEXT, 20000 + 7000 * stream, 40 + stream);
        if (!previous.empty()) {
            data.insert(data.begin() + 100, previous.begin(), previous.begin() + 3000);
        }
        DeflateSettings s;
        s.level = 9;
        s.dictionary = &window;
        SCOPED_TRACE(stream);
        ExpectRoundTrip(data, s);
        for (size_t i = 0; i < data.size(); ++i) {
            window[i % WINDOW_SIZE] = data[i];
        }
        previous = data;
    }
}

TEST_F(InflateZlib, MemoryTargetsTakeWhatFitsAndNothingMore) {
    const Bytes data = MakeData(DATA_TEXT, 9000, 3);
    const Bytes stream = CompressRaw(data);
    for (size_t target : {0u, 1u, 2047u, 2048u, 2049u, 8999u, 9000u, 9100u}) {
        SCOPED_TRACE(target);
        const InflateTestRun run = InflateToTarget(stream.data(), stream.size(), target);
        EXPECT_EQ(run.result, INFLATE_OK);
        const size_t fits = std::min(target, data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + fits, run.output.begin()));
        EXPECT_TRUE(std::all_of(run.output.begin() + fits, run.output.end(),
                                [](uint8_t b) { return b == 0; }));
        // Blocks keep their boundaries whatever the target holds.
        EXPECT_EQ(run.countLeft, data.size() % IO_BLOCK_SIZE);
    }
}

TEST_F(InflateZlib, CutAndDamagedStreamsAlwaysEnd) {
    for (DataKind kind : kKinds) {
        for (int level : {0, 1, 6}) {
            DeflateSettings s;
            s.level = level;
            const Bytes data = MakeData(kind, 3000, 21);
            const Bytes stream = CompressRaw(data, s);
            SCOPED_TRACE(Describe(kind, data.size(), s));
            for (size_t cut = 0; cut < stream.size(); ++cut) {
                const InflateTestRun run = InflateToSink(stream.data(), cut);
                // zlib pads only the last byte, so every byte holds bits of the stream and no
                // cut leaves it whole: bits made up past the end must never finish it.
                EXPECT_NE(run.result, INFLATE_OK) << "cut at " << cut;
            }
            Lcg rng{static_cast<uint32_t>(level + 1)};
            for (int trial = 0; trial < 300; ++trial) {
                Bytes damaged = stream;
                for (int flips = 0; flips < 1 + trial % 4; ++flips) {
                    damaged[rng.Next() % damaged.size()] ^=
                        static_cast<uint8_t>(1 << (rng.Next() % 8));
                }
                InflateToSink(damaged);
                InflateToTarget(damaged.data(), damaged.size(), data.size());
            }
        }
    }
}

// Streams cut by a byte or two used to end OK with the missing bits made up from the last byte
// fetched. Every stream here is valid whole; each cut must come back as damage, in sink and in
// target mode alike.
TEST_F(InflateZlib, StreamsCutByAFewBytesAreDamage) {
    struct Case {
        std::string name;
        Bytes stream;
    };
    std::vector<Case> cases = {
        {"stored hello", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}},
        {"fixed end of block only", {0x03, 0x00}},
    };
    for (DataKind kind : {DATA_TEXT, DATA_BINARY}) {
        const Bytes data = MakeData(kind, 5000, 9);
        DeflateSettings stored, fixed, dynamic;
        stored.level = 0;
        fixed.strategy = Z_FIXED;
        const std::string name = DataKindName(kind);
        cases.push_back({name + " stored", CompressRaw(data, stored)});
        cases.push_back({name + " fixed", CompressRaw(data, fixed)});
        cases.push_back({name + " dynamic", CompressRaw(data, dynamic)});
    }
    // Streams of other encoders.
    for (const auto& entry : std::filesystem::directory_iterator(KOLBEX_INFLATE_FIXTURES)) {
        std::ifstream in(entry.path(), std::ios::binary);
        Bytes stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Bytes expected;
        if (InflateReference(stream, expected)) {
            cases.push_back({entry.path().filename().string(), stream});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes expected;
        ASSERT_TRUE(InflateReference(c.stream, expected));
        const InflateTestRun whole = InflateToSink(c.stream);
        EXPECT_EQ(whole.result, INFLATE_OK);
        EXPECT_TRUE(whole.output == expected);
        for (size_t missing = 1; missing <= 3 && missing <= c.stream.size(); ++missing) {
            SCOPED_TRACE(missing);
            const size_t size = c.stream.size() - missing;
            EXPECT_EQ(InflateToSink(c.stream.data(), size).result, INFLATE_BAD_DATA);
            EXPECT_EQ(InflateToTarget(c.stream.data(), size, expected.size()).result,
                      INFLATE_BAD_DATA);
        }
    }
}

// The fuzzer's seeds, and every input with which it ever found a fault.
TEST_F(InflateZlib, FixturesDecodeAsZlibDecodesThem) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KOLBEX_INFLATE_FIXTURES)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes stream{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const InflateTestRun run = InflateToSink(stream);
        const InflateTestRun memory = InflateToTarget(stream.data(), stream.size(), 1000);
        EXPECT_EQ(memory.result, run.result);
        Bytes expected;
        if (InflateReference(stream, expected)) {
            EXPECT_EQ(run.result, INFLATE_OK);
            EXPECT_TRUE(run.output == expected);
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}
