// A self-extracting image: the stub as built, its parameter record filled, followed after the end
// of its file (outside every section, so the loader never maps it) by the configuration block and
// the archive, with the archive's offsets moved to their places in the image.
#pragma once

#include "tools/mksfx/byte_buffer.h"
#include "tools/mksfx/files.h"
#include "tools/mksfx/pe_image.h"
#include "tools/mksfx/zip_archive.h"

struct StubFile {
    Bytes bytes;
    PeInfo pe;
    size_t recordOffset; // the first copy of the marker, the one the self-check fills
};

struct ImageTexts {
    std::string folder, message, title, creation;
};

bool LoadStub(const std::string& path, StubFile& stub, std::string& error);

// The five strings; refuses one above its limit, naming its option, or a block above 1256 bytes.
bool MakeConfigBlock(const ImageTexts& texts, Bytes& block, std::string& error);

struct RecordValues {
    int64_t endRecordAt; // within the payload; -1: no end-record test
    uint32_t totalUncompressed;
    uint32_t flags;
};

// Where a payload of `payloadSize` bytes begins in an image with a configuration block of
// `configSize` bytes. One byte of padding stands before the block when the image would otherwise
// end on an odd byte: checksum tools do not agree on how a last odd byte counts.
uint64_t ImagePayloadOffset(const StubFile& stub, size_t configSize, uint64_t payloadSize);

// Everything before the payload: the stub with its record filled, then the configuration block,
// with the stub CRC and the PE checksum made true for a payload of `payloadSize` bytes whose
// WordSum (pe_checksum.h) is `payloadSum`.
bool BuildImageHead(const StubFile& stub, const Bytes& config, const RecordValues& values,
                    uint64_t payloadSize, uint64_t payloadSum, Bytes& head, std::string& error);

// The whole image into `path`, the archive's entries copied from `source`.
bool WriteImage(const StubFile& stub, const Bytes& config, const ZipArchive& archive,
                const InputFile& source, uint32_t flags, const std::string& path,
                std::string& error);
