#include "base/bytes.h"

void* CopyBytes(void* destination, const void* source, uint32_t n) {
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    // Whole words first. The regions never overlap, so the bytes that arrive are those of a copy
    // one byte at a time; the window's output goes through here in 2048-byte pieces.
    const uint32_t wordSize = sizeof(uintptr_t);
    // Four words a round while they last: every output byte passes here once, every stored byte
    // twice, and the loop's own steps would otherwise cost as much as the stores.
    for (; n >= 4 * wordSize; n -= 4 * wordSize) {
        uintptr_t words[4];
        __builtin_memcpy(words, from, sizeof words);
        __builtin_memcpy(to, words, sizeof words);
        to += 4 * wordSize;
        from += 4 * wordSize;
    }
    for (; n >= wordSize; n -= wordSize) {
        uintptr_t word;
        __builtin_memcpy(&word, from, wordSize);
        __builtin_memcpy(to, &word, wordSize);
        to += wordSize;
        from += wordSize;
    }
    while (n-- != 0) {
        *to++ = *from++;
    }
    return destination;
}

int CompareBytes(const void* a, const void* b, uint32_t n) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    while (n-- != 0) {
        if (*x++ != *y++) {
            return 1;
        }
    }
    return 0;
}

void* FillBytes(void* destination, uint32_t value, uint32_t n) {
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t byte = static_cast<uint8_t>(value);
    while (n-- != 0) {
        *to++ = byte;
    }
    return destination;
}
