// The formats the extractor reads from its own image: the parameter record in the program's data,
// the configuration block before the payload, and the ZIP records of the payload. All numbers are
// little-endian and every record is byte-packed, as it lies in the file.
#pragma once

#include <cstdint>

enum : uint32_t {
    MAX_NAME_LENGTH = 200,
};

#pragma pack(push, 1)

// Filled by the creating tool in the image file; the program reads it in memory.
struct ParameterRecordData {
    uint8_t marker[8]; // "JQX" 0x01 "sfx" 0x02: how the self-check finds the record in the file
    uint32_t stubCrc;  // 0: no stub check
    uint32_t payloadOffset;
    uint32_t configOffset;    // 0: no configuration block
    uint32_t endRecordOffset; // 0: no end-record test
    uint32_t totalUncompressed;
    uint32_t flags; // SF_ bits
    uint8_t reserved1[10];
    uint16_t completeMark; // 0 until the creating tool has completed the stub
    uint16_t reserved2;
    uint8_t reserved3[8];
    uint32_t entryPointRva;
};
static_assert(sizeof(ParameterRecordData) == 58, "the record is 58 bytes in the image");

// The 26 bytes after a local header's signature.
struct LocalHeader {
    uint16_t versionNeeded;
    uint16_t bitFlags; // bit 0 encrypted, bit 3 data descriptor follows
    uint16_t method;   // 0 stored, 8 deflated
    uint16_t modTime;
    uint16_t modDate;
    uint32_t crc;
    uint32_t compressedSize; // counted down while the data is read
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
};
static_assert(sizeof(LocalHeader) == 26, "local header body");

// Follows an entry's data when bit 3 of its flags is set; always skipped whole.
struct DataDescriptor {
    uint8_t signature[4];
    uint32_t crc;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
};
static_assert(sizeof(DataDescriptor) == 16, "data descriptor");

// The 42 bytes after a central header's signature, read only to be skipped.
struct CentralHeader {
    uint16_t versionMadeBy;
    uint16_t versionNeeded;
    uint16_t bitFlags;
    uint16_t method;
    uint16_t modTime;
    uint16_t modDate;
    uint32_t crc;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
    uint16_t commentLength;
    uint16_t diskStart;
    uint16_t internalAttributes;
    uint32_t externalAttributes;
    uint32_t localHeaderOffset;
};
static_assert(sizeof(CentralHeader) == 42, "central header body");

// The 18 bytes after the end record's signature, read only to skip the archive comment.
struct EndRecord {
    uint16_t thisDisk;
    uint16_t centralDirectoryDisk;
    uint16_t entriesOnDisk;
    uint16_t entriesInAll;
    uint32_t centralDirectorySize;
    uint32_t centralDirectoryOffset;
    uint16_t commentLength;
};
static_assert(sizeof(EndRecord) == 18, "end record body");

#pragma pack(pop)

extern ParameterRecordData ParameterRecord;

// ParameterRecord.flags
enum : uint32_t {
    SF_OVERWRITE_NO_PROMPT = 0x2,
    SF_RESERVED_BIT3 = 0x8,
    SF_CUSTOM_TITLE = 0x10,
    SF_RESERVED_BIT5 = 0x20,
    SF_ASK_PASSWORD = 0x100,
    SF_AUTO_UNZIP = 0x200,
    SF_CRC_AFTER_HEADERS = 0x800,
    SF_SPANNED = 0x1000,
    SF_SPAN_EXE = 0x8000,
    SF_TITLE_ON_DIALOG = 0x40000,
    SF_PREMESSAGE_ASK = 0x80000,
    SF_PREMESSAGE_OKCANCEL = 0x100000,
};

// ConfigBlock: five NUL-terminated strings stored plain from configOffset up to payloadOffset, in
// this order: defaultFolder, reserved (stepped over), preMessage, customTitle, creationText.
// The limits are characters without the NUL.
enum : uint32_t {
    CONFIG_BLOCK_MAX = 1256,
    CONFIG_DEFAULT_FOLDER_MAX = 260,
    CONFIG_PRE_MESSAGE_MAX = 513,
    CONFIG_CUSTOM_TITLE_MAX = 64,
    CONFIG_CREATION_TEXT_MAX = 511,
};

// The five ZIP signatures. No complete one may stand in the stub's bytes, or the first one in the
// image would not be the payload's; so only their last three bytes are kept, and the "P" is put in
// front of them at start-up.
enum : int {
    SIG_LOCAL_HEADER,
    SIG_CENTRAL_HEADER,
    SIG_END_RECORD,
    SIG_SPANNING,
    SIG_SPANNING_TEMP,
    SIG_COUNT
};
// Writable on purpose: a constant array would let the compiler fold a whole signature into code.
extern uint8_t SignatureTails[SIG_COUNT][3];
extern uint8_t ZipSignatures[SIG_COUNT][4];
void AssembleSignatures();
