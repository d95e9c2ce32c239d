// The PE checksum of an image: the 16-bit words of the whole file, the CheckSum field left out,
// summed with end-around carry, plus the file's length. The image's bytes are summed piece by
// piece as they are written, each piece at its place in the file.
#pragma once

#include "tools/mksfx/byte_buffer.h"

// The words' plain sum of `bytes` lying at file offset `at` (a piece at an odd offset starts with
// a high byte). Pieces add up.
uint64_t WordSum(ByteView bytes, uint64_t at);

// The checksum of a file whose words sum to `sum` (CheckSum field left out) and that is `length`
// bytes long.
uint32_t FinishChecksum(uint64_t sum, uint64_t length);

// Where the head of an image (everything before the payload) holds what the seal fills.
struct HeadSeal {
    uint64_t checksumAt; // the CheckSum field
    uint64_t crcAt;      // the stub CRC field, counted as zero by the CRC
    uint64_t freeWordAt; // a word the tool may choose; the CRC covers it
    uint64_t crcStart;   // where the stub CRC begins
};

// Fills the stub CRC and the CheckSum of `head`, followed in the file by a payload of
// `payloadSize` bytes whose WordSum is `payloadSum`, so that both are true at once.
bool SealImageHead(Bytes& head, const HeadSeal& seal, uint64_t payloadSize, uint64_t payloadSum);
