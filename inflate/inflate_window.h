// The 32 KB window: where decoded bytes are made, how a match copies earlier bytes inside it, and
// how full windows leave it for the host's output blocks.
#pragma once

#include <cstdint>

enum : uint32_t {
    WINDOW_SIZE = 0x8000,
    WINDOW_MASK = 0x7FFF,
};

// Hands window positions 0 to count - 1 to the output, filling 2048-byte output blocks.
void FlushWindow(uint16_t count);

__attribute__((always_inline)) inline uint64_t Load8(const uint8_t* from) {
    uint64_t word;
    __builtin_memcpy(&word, from, 8);
    return word;
}

__attribute__((always_inline)) inline void Store8(uint8_t* to, uint64_t word) {
    __builtin_memcpy(to, &word, 8);
}

__attribute__((always_inline)) inline uint32_t Load4(const uint8_t* from) {
    uint32_t word;
    __builtin_memcpy(&word, from, 4);
    return word;
}

__attribute__((always_inline)) inline void Store4(uint8_t* to, uint32_t word) {
    __builtin_memcpy(to, &word, 4);
}

__attribute__((always_inline)) inline uint16_t Load2(const uint8_t* from) {
    uint16_t word;
    __builtin_memcpy(&word, from, 2);
    return word;
}

__attribute__((always_inline)) inline void Store2(uint8_t* to, uint16_t word) {
    __builtin_memcpy(to, &word, 2);
}

// Copies n bytes forward to a target at least 8 bytes after the source, with the result of a
// byte-at-a-time copy: no 8-byte piece reads a byte that the same piece writes, and every byte
// that a piece reads from the target has been written before, as in the byte loop. The last
// piece may overlap the one before: it rewrites the same values. Nothing is written past to + n,
// since the bytes beyond are history that later matches may still reach.
__attribute__((always_inline)) inline void CopyFar(uint8_t* to, const uint8_t* from, uint32_t n) {
    if (n >= 8) {
        uint8_t* const end = to + n;
        do {
            Store8(to, Load8(from));
            to += 8;
            from += 8;
            n -= 8;
        } while (n >= 8);
        if (n != 0) {
            Store8(end - 8, Load8(from + n - 8));
        }
    } else if (n >= 4) {
        // Source and target lie apart by more than the whole copy.
        const uint32_t head = Load4(from);
        const uint32_t tail = Load4(from + n - 4);
        Store4(to, head);
        Store4(to + n - 4, tail);
    } else if (n >= 2) {
        // Length 3 is the most common short match; two stores, no loop.
        const uint16_t head = Load2(from);
        const uint8_t last = from[n - 1];
        Store2(to, head);
        to[n - 1] = last;
    } else if (n != 0) {
        *to = *from;
    }
}

// The less common copies: a source within 8 bytes before the target, a source that wrapped to
// after the target, and a source that is the target itself. Out of line, so that the fast loop
// keeps its registers.
void CopyNear(uint8_t* to, const uint8_t* from, uint32_t n);

// Copies n bytes forward inside the window with the result of a byte-at-a-time copy. Inline, for
// the fast loop's usual match.
__attribute__((always_inline)) inline void CopyMatch(uint8_t* to, const uint8_t* from, uint32_t n) {
    if (to - from >= 8) {
        CopyFar(to, from, n);
    } else {
        CopyNear(to, from, n);
    }
}

// Moves the window position on over the n bytes just placed there, for which the window had room,
// and answers the new position. A window that has filled goes to the output whole, and the
// position starts again at 0.
inline uint32_t AdvanceWindow(uint32_t pos, uint32_t n) {
    pos += n;
    if (pos == WINDOW_SIZE) {
        FlushWindow(WINDOW_SIZE);
        pos = 0;
    }
    return pos;
}

// Copies a match of length bytes from distance back to the window position, with the result of a
// byte-at-a-time copy, and answers the position after it. Any match: the copy goes in pieces that
// end where the source or the target meets the window's end, so that neither index wraps inside
// a piece, and a window that fills on the way goes to the output. A distance of 32768 copies every
// byte onto itself.
uint32_t CopyMatchInWindow(uint32_t pos, uint32_t distance, uint32_t length);
