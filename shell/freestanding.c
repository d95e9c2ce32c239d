/* What the compiler may call by itself in a program without a C run-time library. Built with
   -fno-builtin and without loop-to-call rewriting, so that these loops never turn into calls to
   themselves. */
#include <stddef.h>

void* memcpy(void* destination, const void* source, size_t n) {
    unsigned char* to = (unsigned char*)destination;
    const unsigned char* from = (const unsigned char*)source;
    while (n-- != 0) {
        *to++ = *from++;
    }
    return destination;
}

void* memmove(void* destination, const void* source, size_t n) {
    unsigned char* to = (unsigned char*)destination;
    const unsigned char* from = (const unsigned char*)source;
    if (to < from) {
        return memcpy(destination, source, n);
    }
    while (n-- != 0) {
        to[n] = from[n];
    }
    return destination;
}

void* memset(void* destination, int value, size_t n) {
    unsigned char* to = (unsigned char*)destination;
    while (n-- != 0) {
        *to++ = (unsigned char)value;
    }
    return destination;
}
