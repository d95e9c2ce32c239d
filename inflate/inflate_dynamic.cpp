/*
 * Reads a dynamic-Huffman block's header and decodes the block. The header gives the counts of
 * literal/length, distance and code-length codes, then the code-length code's 3-bit lengths in a
 * fixed order. A table built from those decodes one run-length coded sequence holding both codes'
 * lengths, and is freed once that sequence is read. The two halves of the sequence then build the
 * literal/length and distance tables, which InflateCodes uses and which are freed after it. All
 * bits come through NeedBits and DropBits on InflateState's bit buffer.
 */
#include "inflate/inflate_dynamic.h"

#include "inflate/huff_table.h"
#include "inflate/inflate_bits.h"
#include "inflate/inflate_codes.h"

#include <cstdint>

namespace {

// The order in which the header lists code-length code lengths; with a count of 4, only symbols
// 16, 17, 18 and 0 are read and the other 15 get length 0.
const uint16_t codeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

enum : uint32_t {
    MAX_LITERAL_CODES = 286,
    MAX_DISTANCE_CODES = 30,
    CODE_LENGTH_CODES = 19,
};

// Takes the next n bits, low bits first, from the bit buffer.
uint32_t ReadBits(uint32_t n) {
    NeedBits(n);
    const uint32_t value = InflateState.bitBuffer & bitMasks[n];
    DropBits(n);
    return value;
}

} // namespace

int InflateDynamic() {
    // Sized for 286 + 30 lengths; the first 19 entries briefly hold the code-length code, indexed
    // by symbol, before the sequence overwrites them.
    uint16_t lengths[MAX_LITERAL_CODES + MAX_DISTANCE_CODES];

    // A field of 29 gives 286 literal/length codes.
    const uint32_t literalCount = ReadBits(5) + 257;
    const uint32_t distanceCount = ReadBits(5) + 1;
    const uint32_t codeLengthCount = ReadBits(4) + 4;
    // The 5-bit fields could declare 288 and 32 codes; the last two of each have no meaning.
    if (literalCount > MAX_LITERAL_CODES || distanceCount > MAX_DISTANCE_CODES) {
        return INFLATE_BAD_DATA;
    }

    uint32_t j = 0;
    for (; j < codeLengthCount; ++j) {
        lengths[codeLengthOrder[j]] = static_cast<uint16_t>(ReadBits(3));
    }
    for (; j < CODE_LENGTH_CODES; ++j) {
        lengths[codeLengthOrder[j]] = 0;
    }

    HuffEntry* lengthTable = nullptr;
    int lengthBits = CODE_LENGTH_LOOKUP_BITS;
    int result = BuildHuffTable(lengths, CODE_LENGTH_CODES, CODE_LENGTH_CODES, nullptr, nullptr,
                                &lengthTable, &lengthBits);
    if (result == INFLATE_BAD_FORMAT) {
        return result;
    }
    if (result != INFLATE_OK) {
        FreeHuffTable(lengthTable);
        return INFLATE_BAD_DATA;
    }

    // One sequence for both codes: a run may carry on from the literal/length lengths into the
    // distance lengths.
    const uint32_t total = literalCount + distanceCount;
    // lengthBits is read as BuildHuffTable left it, since it is passed by address.
    const uint32_t lengthMask = bitMasks[lengthBits];
    uint32_t previous = 0;
    uint32_t i = 0;
    while (i < total) {
        // A code-length code without symbols gives a null table, so any length at all is bad data.
        if (lengthTable == nullptr) {
            return INFLATE_BAD_DATA;
        }
        NeedBits(static_cast<uint32_t>(lengthBits));
        const HuffEntry& entry = lengthTable[InflateState.bitBuffer & lengthMask];
        if (entry.extra == HUFF_INVALID) {
            FreeHuffTable(lengthTable);
            return INFLATE_BAD_DATA;
        }
        DropBits(entry.bits);
        const uint32_t symbol = entry.base;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint16_t>(symbol);
            previous = symbol;
            continue;
        }
        uint32_t repeat;
        uint32_t value = 0;
        // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, and 18 writes 11
        // to 138 zeros; 18 with extra bits 127 gives 138.
        if (symbol == 16) {
            repeat = 3 + ReadBits(2);
            value = previous;
        } else if (symbol == 17) {
            repeat = 3 + ReadBits(3);
        } else {
            repeat = 11 + ReadBits(7);
        }
        // With i at 300 and total at 316, a repeat of 20 is rejected.
        if (i + repeat > total) {
            FreeHuffTable(lengthTable);
            return INFLATE_BAD_DATA;
        }
        while (repeat-- != 0) {
            lengths[i++] = static_cast<uint16_t>(value);
        }
        // After 17 or 18, previous is 0, so a following 16 repeats zeros.
        previous = value;
    }
    FreeHuffTable(lengthTable);

    HuffEntry* literalTable = nullptr;
    int literalBits = literalLookupBits;
    result = BuildHuffTable(lengths, literalCount, 257, lengthBase, lengthExtra, &literalTable,
                            &literalBits);
    if (result == INFLATE_BAD_FORMAT) {
        return result;
    }
    if (result != INFLATE_OK) {
        FreeHuffTable(literalTable);
        return INFLATE_BAD_DATA;
    }

    HuffEntry* distanceTable = nullptr;
    int distanceBits = distanceLookupBits;
    result = BuildHuffTable(lengths + literalCount, distanceCount, 0, distanceBase, distanceExtra,
                            &distanceTable, &distanceBits);
    if (result != INFLATE_OK) {
        FreeHuffTable(distanceTable);
        FreeHuffTable(literalTable);
        return result == INFLATE_BAD_FORMAT ? INFLATE_BAD_FORMAT : INFLATE_BAD_DATA;
    }

    result = InflateCodes(literalTable, distanceTable, literalBits, distanceBits);
    FreeHuffTable(literalTable);
    FreeHuffTable(distanceTable);
    // Only INFLATE_BAD_DATA from InflateCodes passes through; any other answer counts as success.
    return result == INFLATE_BAD_DATA ? INFLATE_BAD_DATA : INFLATE_OK;
}
