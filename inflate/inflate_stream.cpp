#include "inflate/inflate_stream.h"

#include "base/io_buffers.h"
#include "inflate/huff_table.h"
#include "inflate/inflate_bits.h"
#include "inflate/inflate_codes.h"
#include "inflate/inflate_dynamic.h"
#include "inflate/inflate_hooks.h"
#include "inflate/inflate_window.h"

namespace {

int InflateBlock(int* last);
int InflateStored();
int InflateFixed();

} // namespace

int InflateStream() {
    // Tables of a stream that a failure report unwound are not needed by anyone any more.
    ReleaseHuffTables();
    InflateState.windowPos = 0;
    InflateState.bitCount = 0;
    InflateState.bitBuffer = 0;
    InflateState.emptyFetches = 0;

    int last = 0;
    do {
        const int result = InflateBlock(&last);
        // Once the input is used up every fetch is empty, so the empty fetches are the newest
        // bits of the buffer. Those still waiting there were only looked ahead at; a block that
        // consumed any of them decoded bits that were never there, and whatever it made of them
        // (a block type 3, a code that cannot be) the fault is the cut.
        if (InflateState.emptyFetches * 8 > InflateState.bitCount) {
            return INFLATE_BAD_DATA;
        }
        if (result != INFLATE_OK) {
            return result;
        }
    } while (!last);

    FlushWindow(InflateState.windowPos);
    return INFLATE_OK;
}

namespace {

// Reads a block's header and decodes the block; *last receives its BFINAL bit.
int InflateBlock(int* last) {
    NeedBits(1);
    *last = static_cast<int>(InflateState.bitBuffer & 1);
    DropBits(1);
    NeedBits(2);
    const uint32_t type = InflateState.bitBuffer & 3;
    DropBits(2);
    switch (type) {
    case 0:
        return InflateStored();
    case 1:
        return InflateFixed();
    case 2:
        return InflateDynamic();
    default:
        return INFLATE_BAD_FORMAT;
    }
}

// A stored block, after its three header bits.
int InflateStored() {
    DropBits(InflateState.bitCount & 7u);
    NeedBits(16);
    const uint32_t length = InflateState.bitBuffer & 0xFFFF;
    DropBits(16);
    NeedBits(16);
    const uint32_t check = InflateState.bitBuffer & 0xFFFF;
    if (length != (check ^ 0xFFFF)) {
        return INFLATE_BAD_DATA;
    }
    DropBits(16);

    uint8_t* const window = IoBuffers.window;
    uint32_t bitBuffer = InflateState.bitBuffer;
    uint32_t bitCount = InflateState.bitCount;
    uint32_t windowPos = InflateState.windowPos;
    // LEN and NLEN end on a byte boundary and NeedBits takes no byte beyond them, so the bit buffer
    // is empty: the block's bytes are the input's next bytes. Runs of them come straight from the
    // input block, and a byte through the hook whenever the block is empty, as a byte loop would
    // take them.
    uint32_t n = length;
    while (n != 0) {
        const uint32_t room = WINDOW_SIZE - windowPos;
        uint32_t run =
            TakeInputRun(window + windowPos, n < room ? n : room, &InflateState.fetchedByte);
        if (run == 0) {
            if (FetchByte(bitBuffer, bitCount) == 0 &&
                InflateState.emptyFetches > INFLATE_EMPTY_FETCH_LIMIT) {
                return INFLATE_BAD_DATA;
            }
            window[windowPos] = static_cast<uint8_t>(bitBuffer);
            bitBuffer >>= 8;
            bitCount -= 8;
            run = 1;
        }
        n -= run;
        windowPos = AdvanceWindow(windowPos, run);
    }
    InflateState.bitBuffer = bitBuffer;
    InflateState.bitCount = static_cast<uint16_t>(bitCount);
    InflateState.windowPos = static_cast<uint16_t>(windowPos);
    return INFLATE_OK;
}

// A fixed-Huffman block, after its three header bits.
int InflateFixed() {
    uint16_t lengths[HUFF_MAX_SYMBOLS];
    uint32_t s = 0;
    for (; s < 144; ++s) {
        lengths[s] = 8;
    }
    for (; s < 256; ++s) {
        lengths[s] = 9;
    }
    for (; s < 280; ++s) {
        lengths[s] = 7;
    }
    for (; s < 288; ++s) {
        lengths[s] = 8;
    }
    HuffEntry* literalTable = nullptr;
    int literalBits = FIXED_LITERAL_LOOKUP_BITS;
    BuildHuffTable(lengths, 288, 257, lengthBase, lengthExtra, &literalTable, &literalBits);

    // 30 codes of the 32 five-bit patterns: always incomplete, and the two left over (distance
    // codes 30 and 31) are invalid slots.
    for (s = 0; s < 30; ++s) {
        lengths[s] = 5;
    }
    HuffEntry* distanceTable = nullptr;
    int distanceBits = FIXED_DISTANCE_LOOKUP_BITS;
    BuildHuffTable(lengths, 30, 0, distanceBase, distanceExtra, &distanceTable, &distanceBits);

    const int result = InflateCodes(literalTable, distanceTable, literalBits, distanceBits);
    FreeHuffTable(literalTable);
    FreeHuffTable(distanceTable);
    return result == INFLATE_BAD_DATA ? INFLATE_BAD_DATA : INFLATE_OK;
}

} // namespace
