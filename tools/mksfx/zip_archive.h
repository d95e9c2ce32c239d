// Reading a ZIP archive into its entries, with every check of what the stub can extract, and
// writing its records again at new offsets.
#pragma once

#include "tools/mksfx/byte_buffer.h"
#include "tools/mksfx/files.h"

struct ZipEntry {
    // As the central directory gives them; they are the truth for sizes and CRC, also of an
    // entry whose local header left them to a data descriptor.
    std::string centralName;
    uint16_t versionMadeBy, versionNeeded, flags, method, modTime, modDate;
    uint32_t crc, compressedSize, uncompressedSize;
    uint16_t internalAttributes;
    uint32_t externalAttributes;
    Bytes centralExtra, comment;
    // As the local header gives them.
    std::string localName;
    uint16_t localVersion, localFlags, localMethod, localTime, localDate;
    Bytes localExtra;
    uint64_t localOffset; // in the source archive
    uint64_t dataOffset;  // in the source archive
    uint64_t sourceEnd;   // where the entry's descriptor, if any, ends in the source
};

struct ZipArchive {
    std::vector<ZipEntry> entries; // in central-directory order
    std::vector<size_t> fileOrder; // indices of entries in the order their data lies in the file
    Bytes comment;
    uint32_t totalUncompressed;
};

enum : uint32_t {
    ZIP_LOCAL_SIZE = 30,
    ZIP_CENTRAL_SIZE = 46,
    ZIP_END_SIZE = 22,
    ZIP_DESCRIPTOR_SIZE = 16,
    ZIP_CRYPT_HEADER_SIZE = 12,
};

// Refuses, with one line in `error`, whatever the stub could not extract.
bool ReadZipArchive(const InputFile& source, ZipArchive& archive, std::string& error);

bool HasDescriptor(const ZipEntry& entry);
bool IsEncrypted(const ZipEntry& entry);
bool AnyEncrypted(const ZipArchive& archive);
// An entry's name with control bytes (a NUL among them) shown as '?'.
std::string Printable(const std::string& name);
// Signature up to the end of the extra field, the sizes and CRC filled in.
Bytes LocalRecord(const ZipEntry& entry);
// The 16-byte form with its signature, the only one the stub passes over.
Bytes DescriptorRecord(const ZipEntry& entry);
Bytes CentralRecord(const ZipEntry& entry, uint32_t localOffset, uint16_t disk);
struct EndRecordFields {
    uint16_t thisDisk, centralDisk, entriesHere, entries;
    uint32_t centralSize, centralOffset;
};
Bytes EndRecordBytes(const EndRecordFields& fields, const Bytes& comment);

// Where each record of the archive lies in a file where it begins at `base`.
struct PayloadLayout {
    uint64_t base;
    std::vector<uint32_t> localOffsets; // in central-directory order
    uint32_t centralOffset, centralSize, endRecordOffset;
    uint64_t end; // after the end record and its comment
};
// Refuses an archive that would end beyond 4 GB.
bool LayOutPayload(const ZipArchive& archive, uint64_t base, PayloadLayout& layout,
                   std::string& error);
// Appends the archive to `out`, which holds `layout.base` bytes: each entry's data copied from
// `source`, the records rewritten for their new places.
bool WritePayload(const ZipArchive& archive, const PayloadLayout& layout, const InputFile& source,
                  OutputFile& out, std::string& error);
