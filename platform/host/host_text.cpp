#include "platform/host/host_control.h"

#include <cstdarg>
#include <cstring>
#include <strings.h>

int lstrlenA(LPCSTR text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

// Without regard to case for the ASCII letters, as the tests' texts need.
int lstrcmpiA(LPCSTR a, LPCSTR b) {
    return strcasecmp(a ? a : "", b ? b : "");
}

namespace {

// The platform's formatter writes at most 1024 bytes, the NUL included.
constexpr int kFormatLimit = 1024;

struct Out {
    char* buffer;
    int length;
    void Put(char c) {
        if (length < kFormatLimit - 1) {
            buffer[length++] = c;
        }
    }
    void Pad(int count, char c) {
        for (; count > 0; --count) {
            Put(c);
        }
    }
};

} // namespace

// The wsprintfA subset with the platform's widths: %d %i %u %x %X %c %s %%, the flags '-' and
// '0', a width, a precision for strings and the 'l' and 'h' size letters. An 'l' value is 32 bits,
// as on Windows, so a host long is never read.
int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    Out out{buffer, 0};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        ++p;
        bool left = false;
        bool zero = false;
        for (;; ++p) {
            if (*p == '-') {
                left = true;
            } else if (*p == '0') {
                zero = true;
            } else {
                break;
            }
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + (*p++ - '0');
        }
        int precision = -1;
        if (*p == '.') {
            precision = 0;
            ++p;
            while (*p >= '0' && *p <= '9') {
                precision = precision * 10 + (*p++ - '0');
            }
        }
        while (*p == 'l' || *p == 'h') {
            ++p;
        }
        char digits[16];
        int count = 0;
        const char* text = digits;
        bool negative = false;
        switch (*p) {
        case 'd':
        case 'i': {
            int32_t v = va_arg(args, int32_t);
            uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            negative = v < 0;
            do {
                digits[15 - count++] = static_cast<char>('0' + u % 10);
                u /= 10;
            } while (u != 0);
            text = digits + 16 - count;
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t u = va_arg(args, uint32_t);
            uint32_t base = *p == 'u' ? 10 : 16;
            const char* set = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            do {
                digits[15 - count++] = set[u % base];
                u /= base;
            } while (u != 0);
            text = digits + 16 - count;
            break;
        }
        case 'c':
            digits[0] = static_cast<char>(va_arg(args, int));
            count = 1;
            break;
        case 's': {
            text = va_arg(args, const char*);
            if (text == nullptr) {
                text = "(null)";
            }
            count = static_cast<int>(std::strlen(text));
            if (precision >= 0 && count > precision) {
                count = precision;
            }
            break;
        }
        case '\0':
            --p;
            continue;
        default:
            out.Put(*p);
            continue;
        }
        int total = count + (negative ? 1 : 0);
        if (!left && !(zero && *p != 's' && *p != 'c')) {
            out.Pad(width - total, ' ');
        }
        if (negative) {
            out.Put('-');
        }
        if (!left && zero && *p != 's' && *p != 'c') {
            out.Pad(width - total, '0');
        }
        for (int i = 0; i < count; ++i) {
            out.Put(text[i]);
        }
        if (left) {
            out.Pad(width - total, ' ');
        }
    }
    va_end(args);
    buffer[out.length] = '\0';
    return out.length;
}

namespace {

// OEM code page 437, upper half, to ANSI code page 1252. Characters that 1252 lacks take their
// nearest look-alike, as the platform's best-fit conversion does: line drawing becomes + - | =,
// shades and blocks #, Greek and mathematical signs a Latin letter or sign.
const unsigned char kOemToAnsi[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 'P',  0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    '#',  '#',  '#',  '|',  '+',  '+',  '+',  '+',  '+',  '+',  '|',  '+',  '+',  '+',  '+',  '+',
    '+',  '+',  '+',  '+',  '-',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '=',  '+',  '+',
    '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '#',  '#',  '#',  '#',  '#',
    'a',  0xDF, 'G',  'p',  'S',  's',  0xB5, 't',  'F',  'T',  'O',  'd',  '8',  'f',  'e',  'n',
    '=',  0xB1, '=',  '=',  '(',  ')',  0xF7, '~',  0xB0, 0xB7, 0xB7, 'v',  'n',  0xB2, '#',  0xA0,
};

} // namespace

BOOL OemToCharBuffA(LPCSTR source, LPSTR destination, DWORD length) {
    for (DWORD i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(source[i]);
        destination[i] = static_cast<char>(c < 0x80 ? c : kOemToAnsi[c - 0x80]);
    }
    return TRUE;
}
