// Shared by the engine's host tests: a temporary folder mapped as drive C:, images made in it
// from a stub part, a configuration block and a ZIP payload, the engine started, run and shut down
// through the host layer, ZIP archives built byte by byte, and folder trees read back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

Bytes BytesOf(const std::string& text);
Bytes ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const Bytes& bytes);
uint32_t Crc32Of(const Bytes& data);
Bytes DeflateRaw(const Bytes& data, int level = 9);

// Byte-exact ZIP records, for archives that no tool would write.
struct ZipEntry {
    std::string name;
    Bytes data;      // as stored in the archive (already compressed or encrypted)
    uint16_t method; // 0 stored, 8 deflated, or anything
    uint16_t flags;
    uint32_t crc;
    uint16_t time;
    uint16_t date;
    Bytes extra;
    int64_t compressedSize = -1;   // -1: the data's length
    int64_t uncompressedSize = -1; // -1: the data's length
};
// A stored entry with its data, the CRC of the data and a fixed time.
ZipEntry StoredEntry(const std::string& name, const std::string& data);
ZipEntry DeflatedEntry(const std::string& name, const Bytes& plain);

struct ZipBuilder {
    Bytes bytes;
    std::vector<uint32_t> recordStarts; // where each record's signature stands
    ZipBuilder& Local(const ZipEntry& entry);
    ZipBuilder& Descriptor(const ZipEntry& entry); // 16 bytes with its signature
    ZipBuilder& Central(const std::string& name, uint16_t extraLength = 0,
                        uint16_t commentLength = 0);
    ZipBuilder& End(const std::string& comment = "");
    ZipBuilder& Signature(uint8_t third, uint8_t fourth);
    ZipBuilder& Raw(const Bytes& more);
};

// A whole archive: every local entry, then their central headers, then the end record.
Bytes SimpleZip(const std::vector<ZipEntry>& entries);

struct ImageSpec {
    ImageSpec(const Bytes& zip = Bytes()) : payload(zip) {}
    Bytes payload;
    uint32_t flags = 0;
    bool withConfig = false;
    std::vector<std::string> config; // the five strings, each written with its NUL
    Bytes configRaw;                 // used instead when not empty
    bool endRecordTest = true;       // endRecordOffset from the payload's last end record
    uint32_t stubSize = 1024;
};

struct HostFile {
    bool folder = false;
    Bytes content;
    int64_t mtime = 0; // seconds since 1970, UTC
};
typedef std::map<std::string, HostFile> HostTree;

// Everything below host folder `root`, by relative path with '/'.
HostTree ReadHostTree(const std::string& root);

// One engine session over a temporary folder: drive C: is the folder, the image is C:\pack.exe
// and runs go into C:\out unless a test says otherwise.
struct EngineSession {
    std::string root;
    std::string imagePath; // host path of the image
    uint32_t payloadOffset = 0;

    EngineSession();
    ~EngineSession();
    // Everything the engine and the host layer hold back to the start, and the target folder
    // gone; the image and the parameter record stay. Much cheaper than a new session.
    void Restart();

    // Writes the image and fills the parameter record in memory as the creating tool would.
    void WriteImage(const ImageSpec& spec);
    // Makes the image with mksfx from MakeTestStub and the archive at host path zip, and loads
    // the record that mksfx filled into memory, where the program reads it. False when mksfx
    // failed.
    bool WriteMksfxImage(const std::string& zip, const std::string& options = "");
    // InitEngine under a recovery point of its own: 0 when it returned, else the jump code.
    int Start();
    // The Unzip command's part around a run: counters cleared, then RunExtraction.
    int Run(const char* targetFolder = "C:\\out");
    // Starts and runs; the code of whichever came back first with one.
    int StartAndRun(const char* targetFolder = "C:\\out");
    void Shutdown();
    std::string OutPath(const std::string& relative = "") const;
    // The texts of the boxes shown so far, in order.
    std::vector<std::string> Boxes() const;
    // Host folders and files anywhere in the session folder except the image and out/.
    std::vector<std::string> StrayPaths() const;

  private:
    void Begin();
    void End();
};

// Gives the engine a password as the password dialog does: a copy in a block of its own, which
// the engine wipes and frees when it shuts down. Null leaves it without one.
void SetPassword(const char* text);

// Runs a shell command; true when it exits 0.
bool RunCommand(const std::string& command);

// The traditional PKWARE encryption of an entry's data, its 12-byte header first: the header's
// last byte is checkByte, the rest fixed.
Bytes EncryptTraditional(const Bytes& data, const std::string& password, uint8_t checkByte);

// Seconds since 1970 of a UTC calendar time: the host's local time is UTC.
int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second);
// The fixed time of StoredEntry and DeflatedEntry.
int64_t EntryTimeSeconds();

// A minimal PE32+ program whose one section holds the parameter record, as mksfx takes a stub.
Bytes MakeTestStub();
