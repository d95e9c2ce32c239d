// The dynamic-Huffman block: its header of run-length coded code lengths, its two tables, and
// then its data.
#pragma once

#include <cstdint>

extern const uint16_t codeLengthOrder[19];

// First-level index bits asked for a dynamic block's tables.
enum : int {
    literalLookupBits = 9,
    distanceLookupBits = 6,
    CODE_LENGTH_LOOKUP_BITS = 7,
};

// A dynamic-Huffman block, after its three header bits.
int InflateDynamic();
