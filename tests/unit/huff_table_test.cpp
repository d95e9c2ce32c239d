/*
 * Checks BuildHuffTable, which turns code lengths into a first-level lookup table of HuffEntry
 * slots with linked sub-tables, all in one allocation that FreeHuffTable releases. Helpers rebuild
 * the canonical codes and walk the table bit by bit as the decoder does. They also count the slots
 * of every level and compare each bit pattern up to the longest code with the symbol whose code
 * starts it. Cases cover the results for complete, incomplete, empty and over-subscribed codes,
 * the lookup width the builder settles on, named slots, and running out of memory, which shows a
 * box, resumes with JUMP_ABORT and frees everything.
 */
#include "inflate/huff_table.h"

#include "base/failure.h"
#include "inflate/inflate_codes.h"
#include "platform/host/host_control.h"
#include "tests/unit/inflate_stream_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixed literal/length lengths of Deflate: 8 bits for symbols 0 to 143 and 280 to 287, 9 for
// 144 to 255 and 7 for 256 to 279.
std::vector<uint16_t> FixedLiteralLengths() {
    std::vector<uint16_t> lengths(288, 8);
    for (int s = 144; s < 256; ++s) {
        lengths[s] = 9;
    }
    for (int s = 256; s < 280; ++s) {
        lengths[s] = 7;
    }
    return lengths;
}

// Reverses the low length bits, because canonical codes are built first bit highest while the
// stream and the table index take the first bit lowest. For example, code 001 of length 3 becomes
// 100.
uint32_t Reversed(uint32_t code, int length) {
    uint32_t out = 0;
    for (int i = 0; i < length; ++i) {
        out = (out << 1) | ((code >> i) & 1);
    }
    return out;
}

struct Found {
    const HuffEntry* entry;
    int bits; // bits dropped on the way, the final slot's included
};

// Reads a table the way the decoder does, for one bit pattern (first bit lowest).
Found Walk(const HuffEntry* table, int lookupBits, uint32_t pattern) {
    // The first level is indexed by the low lookupBits of the pattern.
    const HuffEntry* entry = &table[pattern & ((1u << lookupBits) - 1)];
    int used = 0;
    // In this walk, any kind above HUFF_LITERAL other than HUFF_INVALID is followed as a link. The
    // link's bits are dropped, and its kind minus HUFF_LINK_BASE is the index width of the
    // sub-table.
    while (entry->extra > HUFF_LITERAL && entry->extra != HUFF_INVALID) {
        used += entry->bits;
        pattern >>= entry->bits;
        const int n = entry->extra - HUFF_LINK_BASE;
        entry = &entry->SubTable()[pattern & ((1u << n) - 1)];
    }
    // An invalid slot adds no bits, so a pattern that no code starts returns only the bits of the
    // links passed.
    if (entry->extra != HUFF_INVALID) {
        used += entry->bits;
    }
    return {entry, used};
}

// The slots of a table and of every table reached through its links.
int CountSlots(const HuffEntry* table, int indexBits) {
    // Counts this table's own 1 << indexBits slots, then recurses into each slot whose kind lies
    // between HUFF_LITERAL and HUFF_LINK_BASE + 16.
    int slots = 1 << indexBits;
    for (int k = 0; k < (1 << indexBits); ++k) {
        const int kind = table[k].extra;
        if (kind > HUFF_LITERAL && kind <= HUFF_LINK_BASE + 16) {
            slots += CountSlots(table[k].SubTable(), kind - HUFF_LINK_BASE);
        }
    }
    return slots;
}

// Every bit pattern as long as the longest code leads to the symbol whose code begins it, after
// exactly that code's bits, or to an invalid slot when no code begins it.
void ExpectEveryPatternDecodes(const std::vector<uint16_t>& lengths, uint32_t simpleCount,
                               const uint16_t* bases, const uint16_t* extras,
                               const HuffEntry* table, int lookupBits) {
    std::vector<int> asInt(lengths.begin(), lengths.end());
    // CanonicalCodes gives each symbol's code first bit highest, which Reversed turns into stream
    // order.
    const std::vector<uint32_t> codes = CanonicalCodes(asInt);
    int longest = 0;
    for (uint16_t length : lengths) {
        longest = length > longest ? length : longest;
    }
    // Trying every pattern of the longest length meets each code with every possible tail of later
    // bits.
    for (uint32_t pattern = 0; pattern < (1u << longest); ++pattern) {
        int symbol = -1;
        for (size_t s = 0; s < lengths.size(); ++s) {
            const int length = lengths[s];
            // In a prefix code at most one symbol matches a given pattern.
            if (length != 0 && (pattern & ((1u << length) - 1)) == Reversed(codes[s], length)) {
                symbol = static_cast<int>(s);
            }
        }
        const Found found = Walk(table, lookupBits, pattern);
        SCOPED_TRACE("pattern " + std::to_string(pattern));
        // A symbol past simpleCount whose extra is HUFF_INVALID must decode to an invalid slot,
        // just like a pattern that no code starts.
        const bool meaningless = symbol >= 0 && static_cast<uint32_t>(symbol) >= simpleCount &&
                                 extras[symbol - simpleCount] == HUFF_INVALID;
        if (symbol < 0 || meaningless) {
            EXPECT_EQ(found.entry->extra, HUFF_INVALID);
            continue;
        }
        // ASSERT ends the whole check at the first wrong length, before the symbol's fields are
        // compared.
        ASSERT_EQ(found.bits, lengths[symbol]);
        const uint32_t s = static_cast<uint32_t>(symbol);
        if (s < simpleCount) {
            // Simple symbols carry their own value as base: a literal below 256, otherwise the end
            // of block.
            EXPECT_EQ(found.entry->extra, s < 256 ? HUFF_LITERAL : HUFF_END_BLOCK);
            EXPECT_EQ(found.entry->base, s);
        } else {
            // Other symbols take their base and extra kind from the tables, indexed from
            // simpleCount.
            EXPECT_EQ(found.entry->extra, static_cast<uint8_t>(extras[s - simpleCount]));
            EXPECT_EQ(found.entry->base, bases[s - simpleCount]);
        }
    }
}

// wantedBits is the lookup width asked for, and lookupBits is the width the builder hands back in
// the same argument.
struct ShapeCase {
    const char* name;
    std::vector<uint16_t> lengths;
    uint32_t simpleCount;
    const uint16_t* bases;
    const uint16_t* extras;
    int wantedBits;
    int result;
    int lookupBits;
    int slots; // of every table, in the one allocation; 0: none
};

std::vector<uint16_t> Repeat(uint16_t length, int times) {
    return std::vector<uint16_t>(static_cast<size_t>(times), length);
}

std::vector<ShapeCase> ShapeCases() {
    std::vector<uint16_t> threeLevels;
    // Lengths 1 to 15 plus a second 15 make a complete code. It reaches past the 6-bit first level
    // into a 6-bit table and then a 3-bit table, the 64 + 64 + 8 slots expected.
    for (uint16_t length = 1; length <= 15; ++length) {
        threeLevels.push_back(length);
    }
    threeLevels.push_back(15);
    // The width handed back can differ from the one asked: 9 becomes 1 for one one-bit code, and 1
    // becomes 3 for eight three-bit codes. An incomplete code still builds its table but returns
    // INFLATE_BAD_DATA. The fixed code's 152 eight-bit codes make 76 pairs, and its 112 nine-bit
    // codes make 28 groups of four.
    return {
        {"no codes", {0, 0, 0}, 3, nullptr, nullptr, 7, INFLATE_OK, 0, 0},
        {"one code of one bit", {1, 0}, 2, nullptr, nullptr, 9, INFLATE_OK, 1, 2},
        {"three codes of two bits", Repeat(2, 3), 3, nullptr, nullptr, 9, INFLATE_BAD_DATA, 2, 4},
        {"eight codes of three bits", Repeat(3, 8), 8, nullptr, nullptr, 1, INFLATE_OK, 3, 8},
        {"lengths 1 2 3 4 4", {1, 2, 3, 4, 4}, 5, nullptr, nullptr, 2, INFLATE_OK, 2, 4 + 4},
        // Below the 128 first-level slots, a one-bit table for each pair of 8-bit codes and a
        // two-bit table for each four 9-bit codes.
        {"fixed literal/length", FixedLiteralLengths(), 257, lengthBase, lengthExtra, 7, INFLATE_OK,
         7, 128 + 76 * 2 + 28 * 4},
        {"fixed distance", Repeat(5, 30), 0, distanceBase, distanceExtra, 5, INFLATE_BAD_DATA, 5,
         32},
        {"three levels", threeLevels, 0, distanceBase, distanceExtra, 6, INFLATE_OK, 6,
         64 + 64 + 8},
    };
}

// liveBefore records the live allocations at the start, so each test can check that every table it
// built was freed.
class HuffTable : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        FailureJump = nullptr;
        liveBefore = HostLiveAllocations();
    }
    void TearDown() override { FailureJump = nullptr; }
    int liveBefore = 0;
};

} // namespace

TEST_F(HuffTable, BuildsTheShapesAndResultsOfEachKindOfCode) {
    for (const ShapeCase& c : ShapeCases()) {
        SCOPED_TRACE(c.name);
        const int allocationsBefore = HostAllocationCount();
        HuffEntry* table = nullptr;
        int bits = c.wantedBits;
        // bits goes in as the wanted width and comes back as the width used.
        const int result = BuildHuffTable(c.lengths.data(), static_cast<uint32_t>(c.lengths.size()),
                                          c.simpleCount, c.bases, c.extras, &table, &bits);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(bits, c.lookupBits);
        // Every built table, sub-tables included, comes from exactly one allocation; an empty code
        // allocates none.
        EXPECT_EQ(HostAllocationCount() - allocationsBefore, c.slots == 0 ? 0 : 1);
        if (c.slots == 0) {
            EXPECT_EQ(table, nullptr);
        } else {
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(CountSlots(table, bits), c.slots);
            ExpectEveryPatternDecodes(c.lengths, c.simpleCount, c.bases, c.extras, table, bits);
        }
        // FreeHuffTable is also given the null table of the empty case.
        FreeHuffTable(table);
        EXPECT_EQ(HostLiveAllocations(), liveBefore);
    }
}

TEST_F(HuffTable, NamedSlotsOfSmallCodes) {
    HuffEntry* table = nullptr;
    int bits = 5;
    const std::vector<uint16_t> distance = Repeat(5, 30);
    // Thirty five-bit codes fill 30 of the 32 slots, so the table is built but the result is
    // INFLATE_BAD_DATA.
    ASSERT_EQ(BuildHuffTable(distance.data(), 30, 0, distanceBase, distanceExtra, &table, &bits),
              INFLATE_BAD_DATA);
    // The two patterns left over, 11110 and 11111, read first bit first.
    EXPECT_EQ(table[15].extra, HUFF_INVALID);
    EXPECT_EQ(table[31].extra, HUFF_INVALID);
    // Slot 0 is pattern 00000, the code of symbol 0, whose base from distanceBase is 1, with all 5
    // bits used.
    EXPECT_EQ(table[0].base, 1);
    EXPECT_EQ(table[0].bits, 5);
    FreeHuffTable(table);

    const std::vector<uint16_t> one = {1, 0};
    bits = 9;
    ASSERT_EQ(BuildHuffTable(one.data(), 2, 2, nullptr, nullptr, &table, &bits), INFLATE_OK);
    // Symbol 0 has code 0, so slot 1 is the unused half.
    EXPECT_EQ(table[0].extra, HUFF_LITERAL);
    EXPECT_EQ(table[0].base, 0);
    EXPECT_EQ(table[1].extra, HUFF_INVALID);
    FreeHuffTable(table);

    const std::vector<uint16_t> linked = {1, 2, 3, 4, 4};
    bits = 2;
    // The codes are 0, 10, 110, 1110 and 1111. Slots 0 and 2 (first bit 0) hold symbol 0, and slot
    // 1 (bits 1 then 0) holds symbol 1. Slot 3 (bits 11) drops 2 bits and links to a 2-bit table
    // for the longer codes.
    ASSERT_EQ(BuildHuffTable(linked.data(), 5, 5, nullptr, nullptr, &table, &bits), INFLATE_OK);
    EXPECT_EQ(table[0].base, 0);
    EXPECT_EQ(table[2].base, 0);
    EXPECT_EQ(table[1].base, 1);
    EXPECT_EQ(table[3].extra, HUFF_LINK_BASE + 2);
    EXPECT_EQ(table[3].bits, 2);
    FreeHuffTable(table);
    EXPECT_EQ(HostLiveAllocations(), liveBefore);
}

TEST_F(HuffTable, OverSubscribedCodeBuildsNothingAndLeavesTheTableArgument) {
    HuffEntry sentinel;
    HuffEntry* table = &sentinel;
    int bits = 5;
    const int allocationsBefore = HostAllocationCount();
    // Three one-bit codes over-subscribe the two one-bit patterns. The builder returns
    // INFLATE_BAD_FORMAT without allocating and leaves table untouched, though bits is still set
    // to 1.
    const std::vector<uint16_t> lengths = {1, 1, 1};
    EXPECT_EQ(BuildHuffTable(lengths.data(), 3, 3, nullptr, nullptr, &table, &bits),
              INFLATE_BAD_FORMAT);
    EXPECT_EQ(table, &sentinel);
    EXPECT_EQ(bits, 1);
    EXPECT_EQ(HostAllocationCount(), allocationsBefore);
}

TEST_F(HuffTable, OutOfMemoryReportsAndLeavesNoTableOfTheCall) {
    const std::vector<uint16_t> lengths = FixedLiteralLengths();
    HostReset();
    // The first allocation after the reset fails, so the table's single allocation cannot be made.
    HostFailAllocationAt(1);
    // The captureless lambda converts to the body type RunUnderRecoveryPoint takes, so the lengths
    // travel through the context pointer.
    const int code = RunUnderRecoveryPoint(
        [](void* context) {
            HuffEntry* table = nullptr;
            int bits = 7;
            BuildHuffTable(static_cast<const uint16_t*>(context), 288, 257, lengthBase,
                           lengthExtra, &table, &bits);
            // Reached only if BuildHuffTable returned instead of failing.
            ADD_FAILURE() << "returned without memory";
            return 0;
        },
        const_cast<uint16_t*>(lengths.data()));
    EXPECT_EQ(code, JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text, "not enough memory");
    // Nothing of the failed build stays allocated.
    EXPECT_EQ(HostLiveAllocations(), liveBefore);
}
