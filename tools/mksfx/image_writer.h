// A self-extracting image: the stub with its parameter record filled, and the `_kolbex_` section
// holding the configuration block and the payload.
#pragma once

#include "tools/mksfx/byte_buffer.h"
#include "tools/mksfx/pe_image.h"

struct StubFile {
    Bytes bytes;
    PeInfo pe;
    size_t recordOffset; // the first copy of the marker, the one the self-check fills
};

struct ImageTexts {
    std::string folder, message, title, creation;
};

extern const char kSectionName[9];

bool LoadStub(const std::string& path, StubFile& stub, std::string& error);

// The five strings; refuses one above its limit or a block above 1256 bytes.
bool MakeConfigBlock(const ImageTexts& texts, Bytes& block, std::string& error);

struct RecordValues {
    int64_t endRecordAt; // within the payload; -1: no end-record test
    uint32_t totalUncompressed;
    uint32_t flags;
};

// `padding` zero bytes stand between the section's start and the configuration block, so that a
// caller can choose where the payload, and with it the file, ends.
bool BuildImage(const StubFile& stub, const Bytes& config, uint32_t padding, const Bytes& payload,
                const RecordValues& values, Bytes& image, std::string& error);

// Where the payload begins in an image built with these sizes.
uint64_t ImagePayloadOffset(const StubFile& stub, size_t configSize, uint32_t padding);

// The CRC-32 that the stub computes of itself: the first `payloadOffset` bytes, or from the
// section table onwards, with the stubCrc field of the first marker counted as zero.
bool ComputeStubCrc(const Bytes& image, uint32_t payloadOffset, bool afterHeaders, uint32_t& crc);
