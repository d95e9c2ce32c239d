// Shared by the creating tool's tests and the self-check tests: a small stub made in memory, the
// tool run as a program, archives made by real tools, and the image read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

enum : uint32_t {
    TEST_STUB_ENTRY = 0x1010,
    TEST_STUB_RECORD_AT = 0x240, // the marker's place in the test stub's file
    TEST_STUB_SIZE = 0x600,
};

// A PE32 (or PE32+) image with one .data section that holds the parameter record, as a built
// stub does. `withMarker` false leaves the record out.
Bytes MakeTestStub(bool plus, bool withMarker = true);

std::string MakeTempFolder(const std::string& tag);
Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
bool FileExists(const std::string& path);

struct CommandResult {
    int status; // the exit status, or -1 when the command did not end normally
    std::string out, err;
};
// Runs a shell command line; its standard output and error are captured apart.
CommandResult RunCommand(const std::string& command);
// The built tool with these arguments (already quoted as needed).
CommandResult RunMksfx(const std::string& arguments);
std::string Quote(const std::string& text);

uint16_t U16At(const Bytes& b, size_t at);
uint32_t U32At(const Bytes& b, size_t at);

// A stored ZIP written here, for names and flags that no archiver writes: each entry's local and
// central names may differ (a NUL in one of them), and its general-purpose flags are given.
struct StoredEntry {
    std::string localName, centralName, data;
    uint16_t flags;
};
Bytes MakeStoredZip(const std::vector<StoredEntry>& entries);

// The PE headers of an image as a loader and a signing tool see them.
struct PeView {
    uint32_t sizeOfImage, checksum, checksumAt;
    uint16_t sectionCount;
    uint64_t sectionsEnd; // where the last section's data ends in the file
};
PeView ReadPe(const Bytes& image);
// The PE checksum as the platform's image helper computes it: the 16-bit words of the file, the
// CheckSum field left out and a last odd byte counted as a word, folded, plus the length.
uint32_t PeChecksumOf(const Bytes& image);

// The parameter record as the tool filled it in an image.
struct RecordView {
    uint32_t stubCrc, payloadOffset, configOffset, endRecordOffset, totalUncompressed, flags;
    uint16_t completeMark;
    uint32_t entryPointRva;
};
RecordView ReadRecord(const Bytes& image, size_t at = TEST_STUB_RECORD_AT);

// An entry as the stub's walk sees it: the local header's sizes and the data that follows.
struct WalkedEntry {
    std::string name;
    uint16_t flags;
    uint32_t crc, compressedSize, uncompressedSize;
    Bytes data;
};
// Walks the files of a spanned set (or one file) strictly in sequence, by the stub's rules: a
// cut signature or local header is read again from the next file, data runs on into the next
// file, a name or a descriptor never does. Fails the current test on anything it cannot read.
std::vector<WalkedEntry> WalkLikeTheStub(const std::vector<Bytes>& files, size_t start,
                                         bool spanned);

// A folder of its own with the two test stubs (stub.exe PE32+, stub32.exe PE32) and a small tree
// d/ to archive; commands run in it.
class MksfxFolder : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a command in the folder and expects it to succeed.
    CommandResult Run(const std::string& command);
    // The quoted path of a file in the folder.
    std::string P(const std::string& name) const;
    // The built tool with these arguments, run in the folder.
    CommandResult MksfxHere(const std::string& arguments);

    std::string dir;
};
