// The data of a Huffman-coded block, up to its end-of-block code, decoded through the registers
// (inflate_bits.h) into the window (inflate_window.h). The careful loop, which meets the end of the
// input byte by byte, hands the block to the fast loop (inflate_fast.h) whenever enough input
// waits in the input block and enough room in the window.
#pragma once

#include "inflate/huff_table.h"
#include "inflate/inflate_bits.h"
#include "inflate/inflate_window.h"

#include <cstdint>

// The bases and extra bits of the length and distance codes, for BuildHuffTable.
extern const uint16_t lengthBase[31];
extern const uint16_t lengthExtra[31];
extern const uint16_t distanceBase[30];
extern const uint16_t distanceExtra[30];

// Decodes a block's data up to its end-of-block code with the tables the block built. A code
// without symbols (a null table) is no error until a code is looked up in it.
int InflateCodes(const HuffEntry* literalTable, const HuffEntry* distanceTable, int literalBits,
                 int distanceBits);
