#include "inflate/inflate_fast.h"

#include "base/io_buffers.h"
#include "inflate/inflate_codes.h"

#if INFLATE_WIDE_LOOP

namespace {

// The loop's side of GiveBackAndFlush. Inline, so that the loop's values keep their registers
// instead of living in memory for the call.
__attribute__((always_inline)) inline void
FlushWindowWide(const uint8_t*& in, const uint8_t*& inEnd, uint64_t& bits, uint32_t& count) {
    GiveBackAndFlush(in, static_cast<uint32_t>(bits), count);
    in = IoBuffers.inputNext;
    inEnd = in + IoBuffers.inputLeft;
    bits = InflateState.bitBuffer;
    count = InflateState.bitCount;
}

} // namespace

// Where registers are 64 bits wide, one refill per symbol carries a length code, its extra bits, a
// distance code and its extra bits (at most 48 bits), so the match path needs no refill and keeps
// few values alive.
// Precondition, checked before every symbol: at least WIDE_LOOP_INPUT bytes wait in the input
// block, so every refill reads inside it.
int DecodeWide(const HuffEntry* literalTable, const HuffEntry* distanceTable, uint32_t literalMask,
               uint32_t distanceMask) {
    const uint8_t* in = IoBuffers.inputNext;
    const uint8_t* inEnd = in + IoBuffers.inputLeft;
    uint8_t* const window = IoBuffers.window;
    uint64_t bits = InflateState.bitBuffer;
    uint32_t count = InflateState.bitCount;
    uint32_t pos = InflateState.windowPos;
    int result = FAST_GO_ON;

    // Takes whole bytes up to 56 to 63 bits. The part of a byte that does not fit lies above
    // count; the next refill puts the same bits there again, and the exit drops them. The
    // caller has made sure of the first 8 bytes.
    bits |= Load8(in) << count;
    in += (63 - count) >> 3;
    count |= 56;
    const HuffEntry* entry = literalTable + (bits & literalMask);
    for (;;) {
        uint32_t kind = entry->extra;
        if (kind == HUFF_LITERAL) {
            // A literal leaves at least 41 bits: room for a second one without a refill.
            bits >>= entry->bits;
            count -= entry->bits;
            window[pos] = static_cast<uint8_t>(entry->base);
            if (++pos == WINDOW_SIZE) {
                FlushWindowWide(in, inEnd, bits, count);
                pos = 0;
                goto next;
            }
            entry = literalTable + (bits & literalMask);
            if (entry->extra == HUFF_LITERAL) {
                bits >>= entry->bits;
                count -= entry->bits;
                window[pos] = static_cast<uint8_t>(entry->base);
                if (++pos == WINDOW_SIZE) {
                    FlushWindowWide(in, inEnd, bits, count);
                    pos = 0;
                }
            }
            goto next;
        }
        entry = FollowLinks(entry, bits, count);
        kind = entry->extra;
        if (kind == HUFF_LITERAL) {
            window[pos] = static_cast<uint8_t>(entry->base);
            if (++pos == WINDOW_SIZE) {
                FlushWindowWide(in, inEnd, bits, count);
                pos = 0;
            }
            goto next;
        }
        if (kind == HUFF_END_BLOCK) {
            result = INFLATE_OK;
            break;
        }
        if (kind == HUFF_INVALID) {
            return INFLATE_BAD_DATA;
        }
        {
            uint32_t length = entry->base + (static_cast<uint32_t>(bits) & bitMasks[kind]);
            bits >>= kind;
            count -= kind;

            if (distanceTable == nullptr) {
                return INFLATE_BAD_DATA;
            }
            entry = FollowLinks(distanceTable + (bits & distanceMask), bits, count);
            kind = entry->extra;
            if (kind == HUFF_INVALID) {
                return INFLATE_BAD_DATA;
            }
            const uint32_t distance = entry->base + (static_cast<uint32_t>(bits) & bitMasks[kind]);
            bits >>= kind;
            count -= kind;

            uint32_t source = (pos - distance) & WINDOW_MASK;
            if (pos + length < WINDOW_SIZE && source + length <= WINDOW_SIZE) {
                // The usual case. The next symbol's refill and first lookup go ahead of the copy,
                // so that their loads overlap with it.
                if (inEnd - in < WIDE_LOOP_INPUT) {
                    CopyMatch(window + pos, window + source, length);
                    pos += length;
                    break;
                }
                bits |= Load8(in) << count;
                in += (63 - count) >> 3;
                count |= 56;
                entry = literalTable + (bits & literalMask);
                CopyMatch(window + pos, window + source, length);
                pos += length;
                continue;
            }
            while (CopyMatchToWindowEnd(window, pos, source, length)) {
                FlushWindowWide(in, inEnd, bits, count);
                pos = 0;
            }
        }
    next:
        if (inEnd - in < WIDE_LOOP_INPUT) {
            break;
        }
        bits |= Load8(in) << count;
        in += (63 - count) >> 3;
        count |= 56;
        entry = literalTable + (bits & literalMask);
    }
    GiveBackInput(in, static_cast<uint32_t>(bits), count);
    InflateState.windowPos = static_cast<uint16_t>(pos);
    return result;
}

#endif
