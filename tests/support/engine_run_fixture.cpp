/*
 * Builds zip archives and self-extracting images byte by byte for engine tests, and runs the
 * engine over them in a private temporary folder. ZipBuilder appends records to one byte vector
 * and notes where each record begins, so a test can damage or cut a chosen one; SimpleZip chains
 * local records, central records and the end record in that order. EngineSession owns the folder:
 * Begin maps drive C onto it and resets the program records, WriteImage or WriteMksfxImage lays
 * down the image and fills ParameterRecord, Start and Run drive the engine, and End shuts it down.
 */
#include "tests/support/engine_run_fixture.h"

#include "engine/archive_walk.h"
#include "engine/engine_start.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/io_buffers.h"
#include "base/message_table.h"
#include "base/progress_state.h"
#include "base/records.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/support/program_records.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Little-endian, as zip fields are: Put16(out, 0x1234) appends 0x34 then 0x12.
void Put16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Low half first, so 0x12345678 appends the bytes 78 56 34 12.
void Put32(Bytes& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Every record opens with "PK" and two kind bytes; the builder uses 3,4 for local, 1,2 for
// central, 5,6 for end and 7,8 for descriptor records.
void PutSignature(Bytes& out, uint8_t third, uint8_t fourth) {
    out.push_back('P');
    out.push_back('K');
    out.push_back(third);
    out.push_back(fourth);
}

// 2021-06-15 13:45:30, a time every tool writes the same way.
const uint16_t kEntryTime = (13 << 11) | (45 << 5) | 15;
// The year is stored as its distance from 1980 in the top seven bits, here 41; kEntryTime above
// keeps seconds halved, so its 15 means 30.
const uint16_t kEntryDate = ((2021 - 1980) << 9) | (6 << 5) | 15;

// Begin puts these into UiState, so no cursor has to be loaded on the test host.
HCURSOR const kWaitCursor = reinterpret_cast<HCURSOR>(0x51);
HCURSOR const kArrowCursor = reinterpret_cast<HCURSOR>(0x52);

// Runs under the recovery point, so a failure inside InitEngine comes back through Start as a
// nonzero answer.
int StartBody(void*) {
    InitEngine();
    return 0;
}

} // namespace

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A missing file reads as an empty vector, since the stream then yields nothing.
Bytes ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates any existing file, so the image is replaced whole.
void WriteHostFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// CRC-32 seeded with 0, the value zip headers carry.
uint32_t Crc32Of(const Bytes& data) {
    return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// Raw deflate (negative window bits, no zlib header or trailer), as zip method 8 stores it; the
// buffer is sized by deflateBound plus slack so one Z_FINISH call ends the stream, and total_out
// gives the length to keep.
Bytes DeflateRaw(const Bytes& data, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Method 0 keeps the data as given, so the CRC is taken over the same bytes that are written.
ZipEntry StoredEntry(const std::string& name, const std::string& data) {
    ZipEntry entry;
    entry.name = name;
    entry.data = BytesOf(data);
    entry.method = 0;
    entry.flags = 0;
    entry.crc = Crc32Of(entry.data);
    entry.time = kEntryTime;
    entry.date = kEntryDate;
    return entry;
}

// The CRC and uncompressed size describe the plain bytes while data holds the compressed ones, so
// the local header's two sizes differ.
ZipEntry DeflatedEntry(const std::string& name, const Bytes& plain) {
    ZipEntry entry;
    entry.name = name;
    entry.data = DeflateRaw(plain);
    entry.method = 8;
    entry.flags = 0;
    entry.crc = Crc32Of(plain);
    entry.time = kEntryTime;
    entry.date = kEntryDate;
    entry.uncompressedSize = static_cast<int64_t>(plain.size());
    return entry;
}

// The start goes into recordStarts before any byte is written; a negative compressedSize or
// uncompressedSize means the data's length, so a test sets either only to write a header that
// disagrees with its data.
ZipBuilder& ZipBuilder::Local(const ZipEntry& entry) {
    recordStarts.push_back(static_cast<uint32_t>(bytes.size()));
    PutSignature(bytes, 3, 4);
    Put16(bytes, 20);
    Put16(bytes, entry.flags);
    Put16(bytes, entry.method);
    Put16(bytes, entry.time);
    Put16(bytes, entry.date);
    Put32(bytes, entry.crc);
    const uint32_t size = static_cast<uint32_t>(entry.data.size());
    Put32(bytes, entry.compressedSize < 0 ? size : static_cast<uint32_t>(entry.compressedSize));
    Put32(bytes, entry.uncompressedSize < 0 ? size : static_cast<uint32_t>(entry.uncompressedSize));
    Put16(bytes, static_cast<uint32_t>(entry.name.size()));
    Put16(bytes, static_cast<uint32_t>(entry.extra.size()));
    bytes.insert(bytes.end(), entry.name.begin(), entry.name.end());
    bytes.insert(bytes.end(), entry.extra.begin(), entry.extra.end());
    bytes.insert(bytes.end(), entry.data.begin(), entry.data.end());
    return *this;
}

// Both size fields carry the data's length.
ZipBuilder& ZipBuilder::Descriptor(const ZipEntry& entry) {
    PutSignature(bytes, 7, 8);
    Put32(bytes, entry.crc);
    Put32(bytes, static_cast<uint32_t>(entry.data.size()));
    Put32(bytes, static_cast<uint32_t>(entry.data.size()));
    return *this;
}

// A 46-byte central header left zero except three lengths: body offsets 24, 26 and 28 are record
// offsets 28, 30 and 32 once the 4-byte signature is counted. Extra and comment are filled with
// 'x' to the given lengths, so a test can make the record longer than its name alone.
ZipBuilder& ZipBuilder::Central(const std::string& name, uint16_t extraLength,
                                uint16_t commentLength) {
    recordStarts.push_back(static_cast<uint32_t>(bytes.size()));
    PutSignature(bytes, 1, 2);
    Bytes body(42, 0);
    body[24] = static_cast<uint8_t>(name.size());
    body[25] = static_cast<uint8_t>(name.size() >> 8);
    body[26] = static_cast<uint8_t>(extraLength);
    body[27] = static_cast<uint8_t>(extraLength >> 8);
    body[28] = static_cast<uint8_t>(commentLength);
    body[29] = static_cast<uint8_t>(commentLength >> 8);
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), static_cast<size_t>(extraLength) + commentLength, 'x');
    return *this;
}

// A 22-byte end record whose counts and offsets are all zero; only the comment length at record
// offset 20 is set, and the comment follows.
ZipBuilder& ZipBuilder::End(const std::string& comment) {
    recordStarts.push_back(static_cast<uint32_t>(bytes.size()));
    PutSignature(bytes, 5, 6);
    Bytes body(18, 0);
    body[16] = static_cast<uint8_t>(comment.size());
    body[17] = static_cast<uint8_t>(comment.size() >> 8);
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.insert(bytes.end(), comment.begin(), comment.end());
    return *this;
}

// A bare signature with no body after it, for records cut short right there.
ZipBuilder& ZipBuilder::Signature(uint8_t third, uint8_t fourth) {
    recordStarts.push_back(static_cast<uint32_t>(bytes.size()));
    PutSignature(bytes, third, fourth);
    return *this;
}

// Appends bytes without noting a record start.
ZipBuilder& ZipBuilder::Raw(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

// Central records carry only the names, in the same order as the local records.
Bytes SimpleZip(const std::vector<ZipEntry>& entries) {
    ZipBuilder zip;
    for (const ZipEntry& entry : entries) {
        zip.Local(entry);
    }
    for (const ZipEntry& entry : entries) {
        zip.Central(entry.name);
    }
    zip.End();
    return zip.bytes;
}

// Keys are paths relative to root with forward slashes, such as "dir/a.txt"; a missing root gives
// an empty tree, and a failed stat leaves the zero-filled info, so mtime 0.
HostTree ReadHostTree(const std::string& root) {
    HostTree tree;
    if (!fs::exists(root)) {
        return tree;
    }
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
        HostFile file;
        file.folder = item.is_directory();
        if (!file.folder) {
            file.content = ReadHostFile(item.path().string());
        }
        struct stat info {};
        stat(item.path().c_str(), &info);
        file.mtime = static_cast<int64_t>(info.st_mtime);
        tree[fs::relative(item.path(), root).generic_string()] = file;
    }
    return tree;
}

// mkdtemp replaces the trailing X's with a unique name and creates the folder; the image always
// lives at pack.exe inside it.
EngineSession::EngineSession() {
    char pattern[] = "/tmp/kolbex-run-XXXXXX";
    root = mkdtemp(pattern);
    imagePath = root + "/pack.exe";
    Begin();
}

// Removes the folder with everything the runs wrote; errors are ignored so the destructor never
// throws.
EngineSession::~EngineSession() {
    End();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// Drive C maps to root, so the programPath "C:\pack.exe" set last names imagePath to the engine.
void EngineSession::Begin() {
    HostReset();
    HostMapDrive('C', root);
    ResetProgramRecords();
    GiveShellBuffers();
    UiState.waitCursor = kWaitCursor;
    UiState.arrowCursor = kArrowCursor;
    std::strcpy(ExtractState.programPath, "C:\\pack.exe");
}

// The engine is shut down before the blocks the start-up handed out are freed.
void EngineSession::End() {
    Shutdown();
    FreeStartupBlocks();
}

// Clears the previous run's output but keeps the image, so the same archive can be extracted again
// from a fresh state.
void EngineSession::Restart() {
    End();
    std::error_code ignored;
    fs::remove_all(OutPath(), ignored);
    Begin();
}

// Lays out stub, configuration, payload in that order. With stubSize 1024 and configuration
// strings "a" and "bc" (each NUL-ended, 5 bytes), configOffset is 1024 and payloadOffset 1029.
void EngineSession::WriteImage(const ImageSpec& spec) {
    Bytes image(spec.stubSize);
    for (uint32_t i = 0; i < spec.stubSize; ++i) {
        image[i] = static_cast<uint8_t>(i % 251); // never "PK" followed by anything
    }
    // configRaw wins over the string list when given, so a test can write configuration in any
    // form.
    Bytes config = spec.configRaw;
    if (config.empty() && spec.withConfig) {
        for (const std::string& text : spec.config) {
            config.insert(config.end(), text.begin(), text.end());
            config.push_back(0);
        }
    }
    // No configuration at all is marked by offset 0.
    const uint32_t configOffset = config.empty() ? 0 : spec.stubSize;
    image.insert(image.end(), config.begin(), config.end());
    payloadOffset = static_cast<uint32_t>(image.size());
    image.insert(image.end(), spec.payload.begin(), spec.payload.end());
    WriteHostFile(imagePath, image);

    uint32_t endRecord = 0;
    if (spec.endRecordTest) {
        // Scans backward for the last end signature whose four bytes fit in the payload and stores
        // its offset from the image's start; without endRecordTest the offset stays 0.
        for (size_t i = spec.payload.size(); i-- > 0;) {
            if (i + 4 <= spec.payload.size() && spec.payload[i] == 'P' &&
                spec.payload[i + 1] == 'K' && spec.payload[i + 2] == 5 &&
                spec.payload[i + 3] == 6) {
                endRecord = payloadOffset + static_cast<uint32_t>(i);
                break;
            }
        }
    }
    // The total is fixed at 1000000 whatever the payload holds, and completeMark is set to a
    // nonzero value.
    ParameterRecord.stubCrc = 0;
    ParameterRecord.payloadOffset = payloadOffset;
    ParameterRecord.configOffset = configOffset;
    ParameterRecord.endRecordOffset = endRecord;
    ParameterRecord.totalUncompressed = 1000000;
    ParameterRecord.flags = spec.flags;
    ParameterRecord.completeMark = 1;
}

// Answers nonzero when a failure jumped back out of InitEngine.
int EngineSession::Start() {
    return RunUnderRecoveryPoint(StartBody, nullptr);
}

// Clears the same counters UnzipCommand clears before RunExtraction, so runs in one session do not
// add up.
int EngineSession::Run(const char* targetFolder) {
    std::strcpy(ExtractState.targetFolder, targetFolder);
    ProgressState.bytesDone = 0;
    ProgressState.bytesAtUpdate = 0;
    ProgressState.meterShown = 0;
    ExtractState.fileCount = 0;
    return RunExtraction();
}

// Extraction runs only when start-up came back without a failure; else the start-up's code is
// answered.
int EngineSession::StartAndRun(const char* targetFolder) {
    const int code = Start();
    return code != 0 ? code : Run(targetFolder);
}

void EngineSession::Shutdown() {
    ShutdownEngine();
}

// OutPath("a/b") gives root + "/out/a/b"; an empty path gives the out folder itself.
std::string EngineSession::OutPath(const std::string& relative) const {
    return root + "/out" + (relative.empty() ? "" : "/" + relative);
}

std::vector<std::string> EngineSession::Boxes() const {
    std::vector<std::string> texts;
    for (const HostMessageBox& box : HostMessageBoxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

// rfind at position 0 tests for the "out/" prefix, so a name such as "outer" still counts as
// stray.
std::vector<std::string> EngineSession::StrayPaths() const {
    std::vector<std::string> stray;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(item.path(), root).generic_string();
        if (relative != "pack.exe" && relative != "out" && relative.rfind("out/", 0) != 0) {
            stray.push_back(relative);
        }
    }
    return stray;
}

// Releases any earlier password first; null leaves none set.
void SetPassword(const char* text) {
    ReleasePassword();
    if (text == nullptr) {
        return;
    }
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(GlobalLock(GlobalAlloc(GMEM_FIXED, size)));
    std::memcpy(copy, text, size);
    ExtractState.password = copy;
}

// True only when the shell reports exit status 0.
bool RunCommand(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

namespace {

// The traditional zip cipher's three keys: Step is one byte of a reflected CRC-32 update with
// polynomial 0xEDB88320, and Update folds the plain byte into k0, k0's low byte into k1 by a
// linear congruential step, and k1's top byte into k2.
struct TestKeys {
    uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    static uint32_t Step(uint32_t k, uint8_t b) {
        uint32_t c = (k ^ b) & 0xFF;
        for (int i = 0; i < 8; ++i) {
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        return c ^ (k >> 8);
    }
    void Update(uint8_t p) {
        k0 = Step(k0, p);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = Step(k2, static_cast<uint8_t>(k1 >> 24));
    }
    // The key-stream byte comes from the low 16 bits of k2 with bit 1 forced on.
    uint8_t Stream() const {
        const uint32_t t = (k2 | 2) & 0xFFFF;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
};

} // namespace

// Prepends the 12-byte encryption header: eleven fixed bytes, then checkByte. Each byte is
// enciphered with the current stream byte before the keys take in the plain byte, so output is the
// same for the same inputs.
Bytes EncryptTraditional(const Bytes& data, const std::string& password, uint8_t checkByte) {
    TestKeys keys;
    for (char c : password) {
        keys.Update(static_cast<uint8_t>(c));
    }
    Bytes plain = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, checkByte};
    plain.insert(plain.end(), data.begin(), data.end());
    Bytes out;
    for (uint8_t p : plain) {
        out.push_back(static_cast<uint8_t>(p ^ keys.Stream()));
        keys.Update(p);
    }
    return out;
}

// timegm reads the fields as UTC, so the answer does not depend on the host's time zone.
int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

// The same moment kEntryTime and kEntryDate encode, read as UTC.
int64_t EntryTimeSeconds() {
    return UtcSeconds(2021, 6, 15, 13, 45, 30);
}

Bytes MakeTestStub() {
    Bytes stub(0x400, 0);
    auto put16 = [&stub](size_t at, uint32_t v) {
        stub[at] = static_cast<uint8_t>(v);
        stub[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&put16](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    stub[0] = 'M';
    stub[1] = 'Z';
    put32(60, 0x40);
    const size_t nt = 0x40;
    stub[nt] = 'P';
    stub[nt + 1] = 'E';
    put16(nt + 4, 0x8664); // machine
    put16(nt + 6, 1);      // sections
    put16(nt + 20, 240);   // optional header size
    put16(nt + 22, 0x22);  // executable, large addresses
    const size_t opt = nt + 24;
    put16(opt, 0x20B);       // PE32+
    put32(opt + 16, 0x1000); // entry point
    put32(opt + 24, 0);      // image base, low half
    put32(opt + 28, 0x1);    // image base, high half
    put32(opt + 32, 0x1000); // section alignment
    put32(opt + 36, 0x200);  // file alignment
    put16(opt + 48, 6);      // subsystem version
    put32(opt + 56, 0x2000); // image size
    put32(opt + 60, 0x200);  // headers size
    put16(opt + 68, 2);      // GUI
    put32(opt + 108, 16);    // data directories
    const size_t section = opt + 240;
    std::memcpy(&stub[section], ".data", 5);
    put32(section + 8, 0x200);
    put32(section + 12, 0x1000);
    put32(section + 16, 0x200);
    put32(section + 20, 0x200);
    put32(section + 36, 0xC0000040);
    std::memcpy(&stub[0x200], ParameterRecord.marker, 8);
    return stub;
}

// Packs a freshly made stub with the external command, then reads the parameter record back from
// the first offset where the 8-byte marker starts with room for the whole record. Answers false
// when the command fails, leaving stub.exe in root, or when no such offset exists.
bool EngineSession::WriteMksfxImage(const std::string& zip, const std::string& options) {
    const std::string stubPath = root + "/stub.exe";
    WriteHostFile(stubPath, MakeTestStub());
    if (!RunCommand(std::string(KOLBEX_MKSFX) + " " + options + " '" + stubPath + "' '" + zip +
                    "' '" + imagePath + "'")) {
        return false;
    }
    fs::remove(stubPath);
    const Bytes image = ReadHostFile(imagePath);
    for (size_t i = 0; i + sizeof ParameterRecord <= image.size(); ++i) {
        if (std::memcmp(&image[i], ParameterRecord.marker, 8) == 0) {
            std::memcpy(&ParameterRecord, &image[i], sizeof ParameterRecord);
            payloadOffset = ParameterRecord.payloadOffset;
            return true;
        }
    }
    return false;
}
