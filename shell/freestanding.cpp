// What the compiler may call by itself in a program without a C run-time library. Built with
// -fno-builtin and without loop-to-call rewriting, so that these loops never turn into calls to
// themselves. Only the product links it: a test program has its C run-time library's own.
#include <cstddef>

extern "C" {

void* memcpy(void* destination, const void* source, size_t n) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    while (n-- != 0) {
        *to++ = *from++;
    }
    return destination;
}

void* memmove(void* destination, const void* source, size_t n) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    if (to < from) {
        return memcpy(destination, source, n);
    }
    while (n-- != 0) {
        to[n] = from[n];
    }
    return destination;
}

void* memset(void* destination, int value, size_t n) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    while (n-- != 0) {
        *to++ = static_cast<unsigned char>(value);
    }
    return destination;
}

} // extern "C"
