/*
 * Pins the host doubles of wsprintfA and OemToCharBuffA to the output the program relies on. This
 * covers each format it uses, including %d at the int extremes and zero-padded lower-case %08lx.
 * It also covers the 1024-byte cap of wsprintfA and the in-place code page conversion that touches
 * only the bytes counted.
 */
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The formats that the program fills, as the platform fills them: each case formats into a
// buffer that holds older bytes, and must leave its text, its NUL and nothing more.
TEST(HostText, WsprintfFillsTheProgramsFormats) {
    struct Case {
        // Each case is a captureless lambda, so the list holds the format call with its arguments
        // fixed.
        int (*format)(char* buffer);
        const char* expected;
    };
    const Case cases[] = {
        {[](char* b) { return wsprintfA(b, "Unzipping %s", "docs\\a.txt"); },
         "Unzipping docs\\a.txt"},
        {[](char* b) { return wsprintfA(b, "Unzipping %s", ""); }, "Unzipping "},
        {[](char* b) { return wsprintfA(b, "%d file(s) unzipped successfully", 0); },
         "0 file(s) unzipped successfully"},
        {[](char* b) { return wsprintfA(b, "%d", -1); }, "-1"},
        {[](char* b) { return wsprintfA(b, "%d", INT32_MIN); }, "-2147483648"},
        {[](char* b) { return wsprintfA(b, "%d", INT32_MAX); }, "2147483647"},
        {[](char* b) { return wsprintfA(b, "Please insert disk %d in drive %s.", 12, "A:"); },
         "Please insert disk 12 in drive A:."},
        {[](char* b) { return wsprintfA(b, "%08lx", uint32_t{0}); }, "00000000"},
        {[](char* b) { return wsprintfA(b, "%08lx", uint32_t{0xABCDEF}); }, "00abcdef"},
        {[](char* b) { return wsprintfA(b, "%08lx", uint32_t{0xFFFFFFFF}); }, "ffffffff"},
        {[](char* b) {
             return wsprintfA(b, "file %s: Bad CRC %08lx (should be %08lx).", "a", uint32_t{0x1234},
                              uint32_t{0xCBF43926});
         },
         "file a: Bad CRC 00001234 (should be cbf43926)."},
        // A read error's code goes behind its text.
        {[](char* b) { return wsprintfA(b, "%s <%d>", "Error reading a.exe.", 14); },
         "Error reading a.exe. <14>"},
    };
    for (const Case& c : cases) {
        char buffer[80];
        // The '~' fill shows any byte written past the NUL.
        std::memset(buffer, '~', sizeof buffer);
        const int expectedLength = static_cast<int>(std::strlen(c.expected));
        EXPECT_EQ(c.format(buffer), expectedLength) << c.expected;
        EXPECT_STREQ(buffer, c.expected);
        // buffer[expectedLength] is the NUL that EXPECT_STREQ relies on; the byte after it must
        // still hold the fill.
        EXPECT_EQ(buffer[expectedLength + 1], '~') << c.expected;
    }
}

TEST(HostText, WsprintfStopsAtThePlatformsLimit) {
    // The platform writes at most 1024 bytes, the NUL included, whatever the arguments.
    const std::string name(2000, 'n');
    char buffer[2100];
    std::memset(buffer, '~', sizeof buffer);
    // The 10-character prefix plus 2000 characters would need 2011 bytes. The output stops at 1023
    // characters, and the return counts only those.
    EXPECT_EQ(wsprintfA(buffer, "Unzipping %s", name.c_str()), 1023);
    EXPECT_EQ(buffer[1023], '\0');
    // Nothing is written past the cap, although the buffer has room.
    EXPECT_EQ(buffer[1024], '~');
}

// Code page 437 to the ANSI code page 1252, in place as start-up converts the texts.
TEST(HostText, OemToCharConvertsTheUpperHalfInPlace) {
    struct Case {
        uint8_t oem;
        uint8_t ansi;
    };
    // The first three pairs show that bytes below 0x80, control characters included, pass
    // unchanged; the rest sample the upper half.
    const Case cases[] = {
        {'A', 'A'},   {'\n', '\n'}, {0x7F, 0x7F}, {0x80, 0xC7}, {0x81, 0xFC},
        {0x84, 0xE4}, {0x8E, 0xC4}, {0x99, 0xD6}, {0x9A, 0xDC}, {0x9C, 0xA3},
        {0xA5, 0xD1}, {0xE1, 0xDF}, {0xE6, 0xB5}, {0xF8, 0xB0}, {0xFF, 0xA0},
    };
    char text[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        text[i] = static_cast<char>(cases[i].oem);
    }
    // Source and destination are the same buffer, as in the conversion at start-up.
    EXPECT_TRUE(OemToCharBuffA(text, text, static_cast<DWORD>(sizeof text)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(static_cast<uint8_t>(text[i]), cases[i].ansi) << "OEM byte " << int{cases[i].oem};
    }
}

TEST(HostText, OemToCharConvertsOnlyTheCountGiven) {
    char text[] = {static_cast<char>(0x81), static_cast<char>(0x81), '\0'};
    // With a count of 1 only the first byte is converted, and the second keeps its OEM value.
    OemToCharBuffA(text, text, 1);
    EXPECT_EQ(static_cast<uint8_t>(text[0]), 0xFC);
    EXPECT_EQ(static_cast<uint8_t>(text[1]), 0x81);
}

} // namespace
