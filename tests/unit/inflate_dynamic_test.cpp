/*
 * Builds dynamic-Huffman blocks bit by bit from a table of cases and checks that each one decodes
 * to the expected result and text, with no allocation left live. Each case gives HLIT and HDIST,
 * the lengths of the code-length code, a sequence of code-length symbols or raw bit patterns, and
 * the data to encode. Build writes the header and encodes the sequence with canonical codes. It
 * then expands the sequence the way the decoder should and encodes the data with the literal and
 * distance codes those lengths yield.
 */
#include "inflate/inflate_dynamic.h"

#include "base/failure.h"
#include "inflate/huff_table.h"
#include "platform/host/host_control.h"
#include "tests/unit/inflate_stream_writer.h"
#include "tests/support/inflate_memory_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Sequence = std::vector<CodeLengthSymbol>;

// Zeros as runs of symbols 17 and 18, the shortest way.
Sequence Zeros(int n) {
    Sequence out;
    // Symbol 18 stands for 11 to 138 zeros (extra is run minus 11), so Zeros(150) gives {18,127}
    // and then {18,1} for the last 12.
    while (n >= 11) {
        const int run = n > 138 ? 138 : n;
        out.push_back({18, static_cast<uint32_t>(run - 11)});
        n -= run;
    }
    // The loop leaves fewer than 11, so one 17 covers 3 to 10 zeros with extra n minus 3: Zeros(5)
    // gives {17,2}.
    if (n >= 3) {
        out.push_back({17, static_cast<uint32_t>(n - 3)});
        n = 0;
    }
    // One or two zeros are cheaper as plain symbol 0.
    for (; n > 0; --n) {
        out.push_back({0, 0});
    }
    return out;
}

Sequence Lengths(std::initializer_list<int> lengths) {
    return PlainLengths(std::vector<int>(lengths));
}

Sequence operator+(Sequence a, const Sequence& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Raw bits in place of a code-length code: a pattern that is no code.
CodeLengthSymbol RawBits(uint32_t value, int n) {
    // A negative symbol marks raw bits: Build writes the value in -symbol bits, and Expand skips
    // it.
    return {-n, value};
}

// What the sequence declares, as the decoder should read it.
std::vector<int> Expand(const Sequence& sequence) {
    std::vector<int> lengths;
    int previous = 0;
    for (const CodeLengthSymbol& item : sequence) {
        if (item.symbol < 0) {
            continue;
        }
        // Lengths 0 to 15 stand for themselves and become the length a following 16 repeats.
        if (item.symbol < 16) {
            lengths.push_back(item.symbol);
            previous = item.symbol;
        } else if (item.symbol == 16) {
            // previous starts at 0, so a 16 at the very start repeats zeros, as the "16 first
            // repeats 0" case expects.
            lengths.insert(lengths.end(), 3 + item.extra, previous);
        } else {
            lengths.insert(lengths.end(), (item.symbol == 17 ? 3 : 11) + item.extra, 0);
            // After a run of zeros a 16 repeats 0, as the "16 after 17" case expects.
            previous = 0;
        }
    }
    return lengths;
}

// A BITS item writes value raw in bits bits; Lit and Dist leave bits at 0.
struct Item {
    enum Kind { LITERAL, DISTANCE, BITS } kind;
    int value;
    int bits;
};
Item Lit(int symbol) {
    return {Item::LITERAL, symbol, 0};
}
Item Dist(int code) {
    return {Item::DISTANCE, code, 0};
}

std::vector<Item> operator+(std::vector<Item> a, const std::vector<Item>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Item> Repeat(const std::vector<Item>& items, int times) {
    std::vector<Item> out;
    for (int i = 0; i < times; ++i) {
        out = out + items;
    }
    return out;
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// hlit and hdist are the header fields, giving 257+hlit literal/length codes and hdist+1 distance
// codes; codeLengthCount is how many code-length lengths the header carries.
struct DynamicCase {
    const char* name;
    int hlit;
    int hdist;
    Sequence sequence;
    std::vector<Item> data;
    int result;
    std::string output;
    int codeLengthCount = 19;
    std::vector<int> codeLengthLengths = AllCodeLengthSymbols();
};

Bytes Build(const DynamicCase& c) {
    BitWriter w;
    std::vector<int> header = c.codeLengthLengths;
    PutDynamicHeader(w, true, c.hlit, c.hdist, c.codeLengthCount, header, {});
    // The code-length alphabet's canonical codes, from the same lengths the header declares.
    const std::vector<uint32_t> clCodes = CanonicalCodes(header);
    for (const CodeLengthSymbol& item : c.sequence) {
        if (item.symbol < 0) {
            w.Put(item.extra, -item.symbol);
            continue;
        }
        w.PutCode(clCodes[item.symbol], header[item.symbol]);
        // Symbols 16 to 18 are followed by their extra bits, whose count ExtraBitsOf gives.
        if (item.symbol >= 16) {
            w.Put(item.extra, ExtraBitsOf(item.symbol));
        }
    }
    // These are the lengths a correct decoder reads, used to encode the data with the same codes.
    std::vector<int> lengths = Expand(c.sequence);
    const size_t literalCount = static_cast<size_t>(257 + c.hlit);
    // Padding gives every symbol a length when the sequence stops short or is empty, and a
    // sequence that runs past the total is cut. For example, with hlit 1 and hdist 4 the total is
    // 263, but LiteralsAB, two lengths and {17,1} declare 264.
    lengths.resize(literalCount + static_cast<size_t>(c.hdist + 1), 0);
    const std::vector<int> literal(lengths.begin(), lengths.begin() + literalCount);
    const std::vector<int> distance(lengths.begin() + literalCount, lengths.end());
    const std::vector<uint32_t> literalCodes = CanonicalCodes(literal);
    const std::vector<uint32_t> distanceCodes = CanonicalCodes(distance);
    for (const Item& item : c.data) {
        if (item.kind == Item::LITERAL) {
            w.PutCode(literalCodes[item.value], literal[item.value]);
        } else if (item.kind == Item::DISTANCE) {
            w.PutCode(distanceCodes[item.value], distance[item.value]);
        } else {
            w.Put(static_cast<uint32_t>(item.value), item.bits);
        }
    }
    w.Put(0, 32); // room for look-ahead, so that only the block itself decides
    return w.bytes;
}

// The literal/length lengths of most cases: 'a', 'b', the end (256) and length 3 (257) at two
// bits each; all other symbols up to 257 without a code.
Sequence LiteralsAB() {
    // 97 zeros put 'a' at 97 and 'b' at 98, and 157 more reach 255, so the last two lengths land
    // on 256 and 257: 258 lengths, as hlit 1 asks.
    return Zeros(97) + Lengths({2, 2}) + Zeros(256 - 99) + Lengths({2, 2});
}

// Length 3 (257) at distance code 0, distance 1, copies 'b' three times, so the output is "abbbb".
const std::vector<Item> kABThenRun = {Lit('a'), Lit('b'), Lit(257), Dist(0), Lit(256)};

std::vector<DynamicCase> Cases() {
    // Only symbol 1 has a code, of one bit; the other one-bit pattern means nothing.
    std::vector<int> oneCodeLengthCode(19, 0);
    oneCodeLengthCode[1] = 1;
    // 16, 17, 18 and 0 come first in the header's order of code-length lengths, so a count of 4
    // declares just these.
    std::vector<int> onlyFirstFour(19, 0);
    for (int s : {16, 17, 18, 0}) {
        onlyFirstFour[s] = 2;
    }
    // Two 2-bit codes fill half the code space, so the code is incomplete.
    std::vector<int> incompleteCodeLength(19, 0);
    incompleteCodeLength[0] = 2;
    incompleteCodeLength[2] = 2;
    // Three 1-bit codes need more than the whole code space, so the code is over-subscribed.
    std::vector<int> overSubscribedCodeLength(19, 0);
    overSubscribedCodeLength[0] = 1;
    overSubscribedCodeLength[2] = 1;
    overSubscribedCodeLength[18] = 1;

    // In the run case, hlit 2 asks for 259 literal lengths: the 17 gives symbol 258 and distance
    // codes 0 and 1 zero lengths, and codes 2 and 3 (distances 3 and 4) get one bit each. After
    // "abb", a length-3 copy at distance 3 gives "abb", and one at distance 4 gives "bab".
    return {
        {"a valid block", 1, 1, LiteralsAB() + Lengths({1, 1}), kABThenRun, INFLATE_OK, "abbbb"},
        {"HLIT 29: 286 codes", 29, 1, LiteralsAB() + Zeros(28) + Lengths({1, 1}), kABThenRun,
         INFLATE_OK, "abbbb"},
        {"HLIT 30", 30, 1, {}, {}, INFLATE_BAD_DATA, ""},
        {"HLIT 31", 31, 1, {}, {}, INFLATE_BAD_DATA, ""},
        {"HDIST 29: 30 codes", 1, 29, LiteralsAB() + Lengths({1, 1}) + Zeros(28), kABThenRun,
         INFLATE_OK, "abbbb"},
        {"HDIST 30", 1, 30, {}, {}, INFLATE_BAD_DATA, ""},
        {"HDIST 31", 1, 31, {}, {}, INFLATE_BAD_DATA, ""},
        {"HCLEN 0: only 16, 17, 18 and 0 have codes, so no literal can have one",
         1,
         1,
         Zeros(260),
         {},
         INFLATE_BAD_DATA,
         "",
         4,
         onlyFirstFour},
        {"code-length code without codes",
         1,
         1,
         {},
         {},
         INFLATE_BAD_DATA,
         "",
         19,
         std::vector<int>(19, 0)},
        {"code-length code incomplete",
         1,
         1,
         {},
         {},
         INFLATE_BAD_DATA,
         "",
         19,
         incompleteCodeLength},
        {"code-length code over-subscribed",
         1,
         1,
         {},
         {},
         INFLATE_BAD_FORMAT,
         "",
         19,
         overSubscribedCodeLength},
        // Its one code reads as length 1 for every symbol: an over-subscribed literal code.
        {"single one-bit code-length code",
         1,
         1,
         Sequence(260, CodeLengthSymbol{1, 0}),
         {},
         INFLATE_BAD_FORMAT,
         "",
         19,
         oneCodeLengthCode},
        {"the free pattern of a single one-bit code-length code",
         1,
         1,
         {RawBits(1, 1)},
         {},
         INFLATE_BAD_DATA,
         "",
         19,
         oneCodeLengthCode},
        {"16 first repeats 0", 1, 1,
         Sequence{{16, 0}} + Zeros(94) + Lengths({2, 2}) + Zeros(157) + Lengths({2, 2, 1, 1}),
         kABThenRun, INFLATE_OK, "abbbb"},
        {"16 after 17 repeats 0", 1, 1,
         Sequence{{17, 0}, {16, 0}} + Zeros(91) + Lengths({2, 2}) + Zeros(157) +
             Lengths({2, 2, 1, 1}),
         kABThenRun, INFLATE_OK, "abbbb"},
        {"16 repeats the length before",
         1,
         1,
         Zeros(97) + Lengths({3}) + Sequence{{16, 0}} + Zeros(155) + Lengths({2, 2, 1, 1}),
         {Lit('a'), Lit('d'), Lit(256)},
         INFLATE_OK,
         "ad"},
        {"a run that ends exactly at the total", 1, 4, LiteralsAB() + Lengths({1, 1}) + Zeros(3),
         kABThenRun, INFLATE_OK, "abbbb"},
        {"a run that would pass the total",
         1,
         4,
         LiteralsAB() + Lengths({1, 1}) + Sequence{{17, 1}},
         {},
         INFLATE_BAD_DATA,
         ""},
        {"one run from the literal lengths into the distance lengths",
         2,
         3,
         LiteralsAB() + Sequence{{17, 0}} + Lengths({1, 1}),
         {Lit('a'), Lit('b'), Lit('b'), Lit(257), Dist(2), Lit(257), Dist(3), Lit(256)},
         INFLATE_OK,
         "abbabbbab"},
        {"a single distance code of one bit", 1, 0, LiteralsAB() + Lengths({1}), kABThenRun,
         INFLATE_OK, "abbbb"},
        {"no distance code, literals only",
         1,
         1,
         LiteralsAB() + Lengths({0, 0}),
         {Lit('b'), Lit('a'), Lit(256)},
         INFLATE_OK,
         "ba"},
        {"no distance code, and a length code",
         1,
         1,
         LiteralsAB() + Lengths({0, 0}),
         {Lit('b'), Lit(257), Lit(256)},
         INFLATE_BAD_DATA,
         ""},
        // Enough input for the fast loop to decode them.
        {"no distance code, a long run of literals", 1, 1, LiteralsAB() + Lengths({0, 0}),
         Repeat({Lit('a'), Lit('b')}, 100) + std::vector<Item>{Lit(256)}, INFLATE_OK,
         Repeat("ab", 100)},
        {"no distance code, and a length code after a long run of literals", 1, 1,
         LiteralsAB() + Lengths({0, 0}),
         Repeat({Lit('a'), Lit('b')}, 100) + std::vector<Item>{Lit(257), Lit(256)} +
             Repeat({Lit('a')}, 100),
         INFLATE_BAD_DATA, ""},
        {"no literal/length code", 1, 1, Zeros(258) + Lengths({1, 1}), {}, INFLATE_BAD_DATA, ""},
        {"literal/length code incomplete",
         1,
         1,
         Zeros(97) + Lengths({2, 2}) + Zeros(157) + Lengths({2, 0, 1, 1}),
         {},
         INFLATE_BAD_DATA,
         ""},
        {"literal/length code over-subscribed",
         1,
         1,
         Zeros(97) + Lengths({1, 1}) + Zeros(157) + Lengths({1, 0, 1, 1}),
         {},
         INFLATE_BAD_FORMAT,
         ""},
        {"distance code incomplete",
         1,
         2,
         LiteralsAB() + Lengths({2, 2, 0}),
         {},
         INFLATE_BAD_DATA,
         ""},
        {"distance code over-subscribed",
         1,
         2,
         LiteralsAB() + Lengths({1, 1, 1}),
         {},
         INFLATE_BAD_FORMAT,
         ""},
    };
}

class InflateDynamicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        FailureJump = nullptr;
        ResetInflateTestHooks();
    }
    void TearDown() override { FailureJump = nullptr; }
};

} // namespace

// The live count is taken per case, so a table one case leaves behind shows under that case's
// trace.
TEST_F(InflateDynamicTest, HeaderCasesEndAsTheyShouldAndFreeTheirTables) {
    for (const DynamicCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const int liveBefore = HostLiveAllocations();
        const InflateTestRun run = InflateToSink(Build(c));
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(std::string(run.output.begin(), run.output.end()), c.output);
        EXPECT_EQ(HostLiveAllocations(), liveBefore);
    }
}
