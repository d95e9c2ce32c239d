#include "inflate/inflate_window.h"

#include "base/bytes.h"
#include "base/io_buffers.h"
#include "inflate/inflate_hooks.h"

void FlushWindow(uint16_t count) {
    const uint8_t* source = IoBuffers.window;
    uint32_t left = count;
    while (left != 0) {
        uint32_t piece = IO_BLOCK_SIZE - IoBuffers.outputCount;
        if (piece > left) {
            piece = left;
        }
        // Bytes at or past the host's limit (the end of a target in memory) are dropped but still
        // counted, so that the output blocks keep their boundaries.
        uint8_t* next = IoBuffers.outputNext;
        const uintptr_t limit = reinterpret_cast<uintptr_t>(IoBuffers.outputLimit);
        const uintptr_t at = reinterpret_cast<uintptr_t>(next);
        uint32_t copied = 0;
        if (limit > at) {
            copied = limit - at < piece ? static_cast<uint32_t>(limit - at) : piece;
            CopyBytes(next, source, copied);
        }
        IoBuffers.outputNext = next + copied;
        IoBuffers.outputCount += piece;
        if (IoBuffers.outputCount == IO_BLOCK_SIZE) {
            FlushOutputBlock();
        }
        left -= piece;
        source += piece;
    }
}

uint32_t CopyMatchInWindow(uint32_t pos, uint32_t distance, uint32_t length) {
    uint8_t* const window = IoBuffers.window;
    uint32_t source = (pos - distance) & WINDOW_MASK;
    while (length != 0) {
        const uint32_t farther = source > pos ? source : pos;
        uint32_t piece = WINDOW_SIZE - farther;
        if (piece > length) {
            piece = length;
        }
        CopyMatch(window + pos, window + source, piece);
        source = (source + piece) & WINDOW_MASK;
        length -= piece;
        pos = AdvanceWindow(pos, piece);
    }
    return pos;
}

void CopyNear(uint8_t* to, const uint8_t* from, uint32_t n) {
    const intptr_t gap = to - from;
    if (gap > 0) {
        // A short distance repeats its bytes: once the first stride bytes (a multiple of the
        // distance, at least 8) are in place, the rest is a copy from stride bytes back.
        if (n >= 16) {
            const uint32_t step = static_cast<uint32_t>(gap);
            const uint32_t stride = step * ((8 + step - 1) / step);
            for (uint32_t i = 0; i < stride; ++i) {
                to[i] = from[i];
            }
            if (stride == 8) {
                // Distances 1, 2, 4 and 8 repeat one word: stores that wait on no load.
                const uint64_t pattern = Load8(to);
                uint32_t i = 8;
                for (; i + 8 <= n; i += 8) {
                    Store8(to + i, pattern);
                }
                if (i != n) {
                    Store8(to + n - 8, Load8(to + n - 16));
                }
                return;
            }
            CopyFar(to + stride, to, n - stride);
            return;
        }
        // Four bytes at a time read only bytes written before them when the distance is 4 or more.
        if (gap >= 4) {
            while (n >= 4) {
                Store4(to, Load4(from));
                to += 4;
                from += 4;
                n -= 4;
            }
        }
    } else if (gap < 0) {
        // The source lies after the target: each piece is read before it is written and before
        // any later piece writes over it.
        while (n >= 8) {
            Store8(to, Load8(from));
            to += 8;
            from += 8;
            n -= 8;
        }
    } else {
        // 32768 back is the very place: every byte stays as it is.
        return;
    }
    while (n != 0) {
        *to++ = *from++;
        --n;
    }
}
