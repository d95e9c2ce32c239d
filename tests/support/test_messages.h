// Unpacks the program's message table for host tests, the way start-up does: into a zero-filled
// block of its full size with two guard bytes at its end, the texts turned from OEM to ANSI, the
// template left alone. zlib does the unpacking, as an independent check of the packed stream.
#pragma once

#include <cstdint>
#include <vector>

struct TestMessageUnpack {
    int inflateResult;        // zlib's answer; Z_STREAM_END when the stream ended as it should
    uint32_t inputLeft;       // packed bytes that the stream did not use
    uint32_t unpackedLength;  // bytes the stream unpacked to
    std::vector<uint8_t> raw; // the whole block as unpacked, before the conversion
};

// Idempotent; sets MessageTable.text and MessageTable.formatBuffer.
const TestMessageUnpack& LoadMessageTableForTests();

// The last two bytes of the unpack block, which the stream must never reach.
enum : uint8_t {
    TEST_GUARD_FIRST = 0xDE,
    TEST_GUARD_SECOND = 0xAD,
};
