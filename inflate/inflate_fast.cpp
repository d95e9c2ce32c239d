#include "inflate/inflate_fast.h"

#include "base/io_buffers.h"
#include "inflate/inflate_codes.h"
#include "inflate/inflate_dynamic.h"

#if !INFLATE_WIDE_LOOP

namespace {

// Takes whole bytes of the input until 24 to 31 bits wait. The part of a byte that does not fit
// lies above count; the next refill puts the same bits there again, and the exit drops them.
__attribute__((always_inline)) inline void Refill(const uint8_t*& in, uint32_t& bits,
                                                  uint32_t& count) {
    bits |= Load4(in) << count;
    in += (31 - count) >> 3;
    count |= 24;
}

// The loop's side of GiveBackAndFlush: takes the input and the bits up again after, and refills
// them, since giving back may leave too few bits for the next lookup.
// The end of the input block stays where it was: the output side does not touch the input.
__attribute__((always_inline)) inline void FlushWindowFast(const uint8_t*& in, uint32_t& bits,
                                                           uint32_t& count) {
    GiveBackAndFlush(in, bits, count);
    in = IoBuffers.inputNext;
    bits = InflateState.bitBuffer;
    count = InflateState.bitCount;
    Refill(in, bits, count);
}

const HuffEntry kNoCode = {HUFF_INVALID, 0, 0, 0};

} // namespace

// A refill fills all 32 bits of the buffer with bits of the stream: count stops at the last whole
// byte, but the part of a byte above it is the stream's too (a shift only brings zeros in, which
// the next refill sets to the same bits). Two literals found at the first level leave at least
// 32 - 2l of those bits, l being the first level's index bits: enough to find the next code's
// first-level slot when l is 10 or less. A literal/length table has at most 9 (a complete code of
// 286 symbols or fewer has a code of 8 bits or fewer, so the builder never raises the bits asked
// for; the fixed code asks 7).
static_assert(3 * literalLookupBits <= 32, "the next slot is found before the refill");

// A 32-bit bit buffer, as the 32-bit product has. A refill (24 to 31 bits) carries a
// literal/length code and its extra bits (at most 20 bits); a second the distance code, and a
// third, when they need it, its extra bits (15 and 13 bits at most). The next code's first-level
// slot is looked up before the refill whenever the bits allow, so that its load and the refill's
// overlap.
// Precondition, checked before every round: at least FAST_LOOP_INPUT bytes wait in the input
// block. A round uses at most 48 bits (a length, a distance and their extra bits), and a refill
// reads 4 bytes from where the bits it holds end, at most 31 bits past those used: every read
// ends within (48 + 31) / 8 + 4 = 13 bytes of the round's start.
int DecodeFast(const HuffEntry* literalTable, const HuffEntry* distanceTable, uint32_t literalMask,
               uint32_t distanceMask) {
    const uint8_t* in = IoBuffers.inputNext;
    const uint8_t* const inLast = in + (IoBuffers.inputLeft - FAST_LOOP_INPUT);
    uint8_t* const window = IoBuffers.window;
    uint32_t bits = InflateState.bitBuffer;
    uint32_t count = InflateState.bitCount;
    uint32_t pos = InflateState.windowPos;
    int result = FAST_GO_ON;
    // A code without symbols: a length code finds the invalid slot.
    if (distanceTable == nullptr) {
        distanceTable = &kNoCode;
        distanceMask = 0;
    }

    Refill(in, bits, count);
    const HuffEntry* entry = literalTable + (bits & literalMask);
    while (in <= inLast) {
        // entry is the first-level slot of the next code.
        Refill(in, bits, count);
        if (entry->extra == HUFF_LITERAL) {
            bits >>= entry->bits;
            count -= entry->bits;
            const uint8_t first = static_cast<uint8_t>(entry->base);
            entry = literalTable + (bits & literalMask);
            // Literals come in runs: a second one is taken from the same refill, and one check
            // of the window's room stands for both.
            if (entry->extra == HUFF_LITERAL && pos < WINDOW_SIZE - 2) {
                bits >>= entry->bits;
                count -= entry->bits;
                window[pos] = first;
                window[pos + 1] = static_cast<uint8_t>(entry->base);
                pos += 2;
                entry = literalTable + (bits & literalMask);
                continue;
            }
            window[pos] = first;
            if (++pos == WINDOW_SIZE) {
                FlushWindowFast(in, bits, count);
                pos = 0;
                entry = literalTable + (bits & literalMask);
            }
            continue;
        }
        entry = FollowLinks(entry, bits, count);
        uint32_t kind = entry->extra;
        if (kind < HUFF_END_BLOCK) {
            // A length code, kind its extra bits; then the distance.
            uint32_t length = entry->base + (bits & bitMasks[kind]);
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

            uint32_t source = (pos - distance) & WINDOW_MASK;
            if (pos + length < WINDOW_SIZE && source + length <= WINDOW_SIZE) {
                // The usual case: one piece, and the window does not fill.
                CopyMatch(window + pos, window + source, length);
                pos += length;
            } else {
                while (CopyMatchToWindowEnd(window, pos, source, length)) {
                    FlushWindowFast(in, bits, count);
                    pos = 0;
                }
            }
        } else if (kind == HUFF_LITERAL) {
            window[pos] = static_cast<uint8_t>(entry->base);
            if (++pos == WINDOW_SIZE) {
                FlushWindowFast(in, bits, count);
                pos = 0;
            }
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

#endif
