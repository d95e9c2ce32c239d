#include "inflate/inflate_fast.h"

#include "base/io_buffers.h"
#include "inflate/inflate_bits.h"

namespace {

// Takes whole bytes of the input until 24 to 31 bits wait. The part of a byte that does not fit
// lies above count; the next refill puts the same bits there again, and the exit drops them.
__attribute__((always_inline)) inline void Refill(const uint8_t*& in, uint32_t& bits,
                                                  uint32_t& count) {
    bits |= Load4(in) << count;
    in += (31 - count) >> 3;
    count |= 24;
}

// Ends a lookup begun at a first-level slot: follows links down the sub-tables and drops the bits
// of the slot found, which it answers (an invalid slot too: the caller checks its kind). A code
// has at most 15 bits and the loop looks codes up right after a refill, so the walk needs none.
__attribute__((always_inline)) inline const HuffEntry*
FollowLinks(const HuffEntry* entry, uint32_t& bits, uint32_t& count) {
    uint32_t kind = entry->extra;
    // Links are the kinds 17 to 32.
    while (kind - (HUFF_LINK_BASE + 1) < HUFF_MAX_BITS) {
        bits >>= entry->bits;
        count -= entry->bits;
        entry = entry->SubTable() + (bits & bitMasks[kind - HUFF_LINK_BASE]);
        kind = entry->extra;
    }
    bits >>= entry->bits;
    count -= entry->bits;
    return entry;
}

// The loop's exit: of the bytes it took from IoBuffers.inputNext up to in, those whose bits it did
// not use go back to the input block, and the count bits left (the low ones of bits) become the
// bit buffer. The end of the input is then met byte by byte, as without the fast loop.
void GiveBackInput(const uint8_t* in, uint32_t bits, uint32_t count) {
    const uint8_t* const entryIn = IoBuffers.inputNext;
    const uint32_t taken = static_cast<uint32_t>(in - entryIn);
    uint32_t back = count >> 3;
    if (back > taken) {
        back = taken;
    }
    in -= back;
    count -= back * 8;
    if (in != entryIn) {
        InflateState.fetchedByte = in[-1];
    }
    IoBuffers.inputLeft -= static_cast<int32_t>(in - entryIn);
    IoBuffers.inputNext = in;
    // At most the bits the loop was given remain, and those were 31 or fewer.
    InflateState.bitBuffer = bits & ((1u << count) - 1);
    InflateState.bitCount = static_cast<uint16_t>(count);
}

} // namespace

// A refill fills all 32 bits of the buffer with bits of the stream: count stops at the last whole
// byte, but the part of a byte above it is the stream's too (a shift only brings zeros in, which
// the next refill sets to the same bits). Two literals found at the first level leave at least
// 32 - 2l of those bits, l being the first level's index bits: enough to find the next code's
// first-level slot when l is 10 or less. A literal/length table has at most 9 (a complete code of
// 286 symbols or fewer has a code of 8 bits or fewer, so the builder never raises the bits asked
// for).
static_assert(3 * literalLookupBits <= 32 && 3 * FIXED_LITERAL_LOOKUP_BITS <= 32,
              "the next slot is found before the refill");

// A refill (24 to 31 bits) carries a literal/length code and its extra bits (at most 20 bits); a
// second the distance code, and a third, when they need it, its extra bits (15 and 13 bits at
// most). The next code's first-level slot is looked up before the refill whenever the bits allow,
// so that its load and the refill's overlap.
// Precondition, checked before every round: at least FAST_LOOP_INPUT bytes wait in the input
// block, and the window position is below FAST_LOOP_WINDOW_END. A round uses at most 48 bits (a
// length, a distance and their extra bits), and a refill reads 4 bytes from where the bits it
// holds end, at most 31 bits past those used: every read ends within (48 + 31) / 8 + 4 = 13 bytes
// of the round's start. A round writes at most 258 bytes, so the window never fills inside the
// loop and only a match's source can meet the window's end.
int DecodeFast(const HuffEntry* literalTable, const HuffEntry* distanceTable, uint32_t literalMask,
               uint32_t distanceMask) {
    const uint8_t* in = IoBuffers.inputNext;
    const uint8_t* const inLast = in + (IoBuffers.inputLeft - FAST_LOOP_INPUT);
    uint8_t* const window = IoBuffers.window;
    uint32_t bits = InflateState.bitBuffer;
    uint32_t count = InflateState.bitCount;
    uint32_t pos = InflateState.windowPos;
    int result = FAST_GO_ON;

    Refill(in, bits, count);
    const HuffEntry* entry = literalTable + (bits & literalMask);
    while (in <= inLast && pos < FAST_LOOP_WINDOW_END) {
        // entry is the first-level slot of the next code.
        Refill(in, bits, count);
        if (entry->extra == HUFF_LITERAL) {
            bits >>= entry->bits;
            count -= entry->bits;
            window[pos++] = static_cast<uint8_t>(entry->base);
            entry = literalTable + (bits & literalMask);
            // Literals come in runs: a second one is taken from the same refill.
            if (entry->extra == HUFF_LITERAL) {
                bits >>= entry->bits;
                count -= entry->bits;
                window[pos++] = static_cast<uint8_t>(entry->base);
                entry = literalTable + (bits & literalMask);
            }
            continue;
        }
        entry = FollowLinks(entry, bits, count);
        uint32_t kind = entry->extra;
        if (kind < HUFF_END_BLOCK) {
            // A length code, kind its extra bits; then the distance.
            const uint32_t length = entry->base + (bits & bitMasks[kind]);
            bits >>= kind;
            count -= kind;
            Refill(in, bits, count);
            entry = FollowLinks(distanceTable + (bits & distanceMask), bits, count);
            kind = entry->extra;
            if (kind == HUFF_INVALID) {
                return INFLATE_BAD_DATA;
            }
            if (count < kind) {
                Refill(in, bits, count);
            }
            const uint32_t distance = entry->base + (bits & bitMasks[kind]);
            bits >>= kind;
            count -= kind;

            const uint32_t source = (pos - distance) & WINDOW_MASK;
            if (source + length <= WINDOW_SIZE) {
                // The usual case: one piece.
                CopyMatch(window + pos, window + source, length);
                pos += length;
            } else {
                pos = CopyMatchInWindow(pos, distance, length);
            }
        } else if (kind == HUFF_LITERAL) {
            window[pos++] = static_cast<uint8_t>(entry->base);
        } else if (kind == HUFF_END_BLOCK) {
            result = INFLATE_OK;
            break;
        } else {
            return INFLATE_BAD_DATA;
        }
        Refill(in, bits, count);
        entry = literalTable + (bits & literalMask);
    }
    GiveBackInput(in, bits, count);
    InflateState.windowPos = static_cast<uint16_t>(pos);
    return result;
}
