/*
 * Builds test inputs in memory, runs shell commands and reads results back for the tool's tests.
 * MakeTestStub and MakeStoredZip write little-endian fields byte by byte, and U16At, U32At,
 * ReadPe, ReadRecord and PeChecksumOf read the same layouts from finished images. RunCommand is
 * the single way out to the shell; RunMksfx, the MksfxFolder methods and TearDown all build a
 * command line and pass it through. WalkLikeTheStub follows a Walker's file index and offset
 * across a set of files. MksfxFolder::SetUp must run before Run, P or MksfxHere, since each of
 * them prefixes the folder it makes.
 */
#include "tests/unit/mksfx_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Little-endian store into existing bytes; b must already hold at + 2 bytes, as nothing here grows
// it.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low half first, so 0x400 becomes the bytes 00 04 00 00 at at..at+3.
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Row 0 starts an entry in the walk, row 3 must precede a data descriptor, and rows 1 and 2 end or
// pass over parts of it; a signature matching no row gets kind 5.
const uint8_t kSig[5][4] = {
    {'P', 'K', 3, 4}, {'P', 'K', 1, 2}, {'P', 'K', 5, 6}, {'P', 'K', 7, 8}, {'P', 'K', '0', '0'}};

} // namespace

// The NT headers sit at 0x80, and the section table follows the optional header, at 0x188 for
// PE32+ (240 bytes) and 0x178 for PE32 (224 bytes).
Bytes MakeTestStub(bool plus, bool withMarker) {
    Bytes b(TEST_STUB_SIZE, 0);
    const uint32_t nt = 0x80;
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 60, nt);
    Put32(b, nt, 0x00004550);
    // The optional header's size differs by format, which shifts the section table and the data
    // directory count below.
    uint32_t optionalSize = plus ? 240 : 224;
    Put16(b, nt + 4, plus ? 0x8664 : 0x14C);
    Put16(b, nt + 6, 1);
    Put16(b, nt + 20, optionalSize);
    Put16(b, nt + 22, plus ? 0x0022 : 0x0102);
    size_t o = nt + 24;
    Put16(b, o, plus ? 0x20B : 0x10B);
    Put32(b, o + 8, 0x400);
    Put32(b, o + 16, TEST_STUB_ENTRY);
    Put32(b, o + 20, 0x1000);
    // PE32+ has no 32-bit field at o + 24, so only the high half of its 64-bit image base is set
    // here.
    if (plus) {
        Put32(b, o + 28, 0x1); // image base 0x100000000
    } else {
        Put32(b, o + 24, 0x1000);
        Put32(b, o + 28, 0x400000);
    }
    Put32(b, o + 32, 0x1000); // section alignment
    Put32(b, o + 36, 0x200);  // file alignment
    Put16(b, o + 40, 4);
    Put16(b, o + 48, 4);
    Put32(b, o + 56, 0x2000); // size of image
    Put32(b, o + 60, 0x200);  // size of headers
    Put16(b, o + 68, 2);      // GUI
    // The data directory count sits at a different offset in the two formats because of the wider
    // image base.
    Put32(b, o + (plus ? 108 : 92), 16);
    // The one section's raw data runs from 0x200 for 0x400 bytes, ending at 0x600, which equals
    // TEST_STUB_SIZE.
    size_t section = o + optionalSize;
    std::memcpy(&b[section], ".data", 5);
    Put32(b, section + 8, 0x400);
    Put32(b, section + 12, 0x1000);
    Put32(b, section + 16, 0x400);
    Put32(b, section + 20, 0x200);
    Put32(b, section + 36, 0xC0000040);
    // The marker goes at 0x240, before the filled range, so the loop below never overwrites it.
    if (withMarker) {
        const uint8_t marker[8] = {'J', 'Q', 'X', 0x01, 's', 'f', 'x', 0x02};
        std::memcpy(&b[TEST_STUB_RECORD_AT], marker, 8);
    }
    // Something to hash besides zeros.
    for (size_t i = 0x300; i < 0x500; ++i) {
        b[i] = static_cast<uint8_t>(i * 7);
    }
    return b;
}

// mkdtemp rewrites the six X in place, hence the writable NUL-ended copy of the pattern.
std::string MakeTempFolder(const std::string& tag) {
    std::string pattern = "/tmp/kolbex-" + tag + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const char* made = mkdtemp(name.data());
    EXPECT_NE(made, nullptr);
    return made != nullptr ? made : "/tmp";
}

Bytes ReadFileBytes(const std::string& path) {
    std::string text = ReadText(path);
    return Bytes(text.begin(), text.end());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Single quotes stop all shell expansion; each quote inside is closed, escaped and reopened, so
// it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Output and error go to two mkstemp files, read back after the command ends and then removed;
// standard input is /dev/null so no command waits on the terminal.
CommandResult RunCommand(const std::string& command) {
    char outName[] = "/tmp/kolbex-out-XXXXXX";
    char errName[] = "/tmp/kolbex-err-XXXXXX";
    int outFile = mkstemp(outName);
    int errFile = mkstemp(errName);
    CommandResult result;
    int status =
        std::system(("( " + command + "\n) >" + outName + " 2>" + errName + " </dev/null").c_str());
    // A command ended by a signal reports -1, so tests can tell it from any exit code.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadText(outName);
    result.err = ReadText(errName);
    close(outFile);
    close(errFile);
    unlink(outName);
    unlink(errName);
    return result;
}

CommandResult RunMksfx(const std::string& arguments) {
    return RunCommand(std::string(MKSFX_PATH) + " " + arguments);
}

uint16_t U16At(const Bytes& b, size_t at) {
    // b.at throws std::out_of_range when a read runs past the end, rather than reading beyond the
    // vector.
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
uint32_t U32At(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(U16At(b, at)) | static_cast<uint32_t>(U16At(b, at + 2)) << 16;
}

// The first eight bytes at `at` hold the marker; fields are read from the offsets after it as
// written by the tool.
RecordView ReadRecord(const Bytes& image, size_t at) {
    RecordView r;
    r.stubCrc = U32At(image, at + 8);
    r.payloadOffset = U32At(image, at + 12);
    r.configOffset = U32At(image, at + 16);
    r.endRecordOffset = U32At(image, at + 20);
    r.totalUncompressed = U32At(image, at + 24);
    r.flags = U32At(image, at + 28);
    r.completeMark = U16At(image, at + 42);
    r.entryPointRva = U32At(image, at + 54);
    return r;
}

// Every entry is stored as it is, so compressed and uncompressed sizes are both the data's length;
// local headers and data go into zip in order while central headers gather apart and are appended
// after the last entry.
Bytes MakeStoredZip(const std::vector<StoredEntry>& entries) {
    Bytes zip, central;
    auto put16 = [](Bytes& b, uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&put16](Bytes& b, uint32_t v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    auto putText = [](Bytes& b, const std::string& text) {
        b.insert(b.end(), text.begin(), text.end());
    };
    for (const StoredEntry& e : entries) {
        uint32_t crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const uint8_t*>(e.data.data()), static_cast<uInt>(e.data.size())));
        uint32_t size = static_cast<uint32_t>(e.data.size());
        // The local header's offset is kept for the central header, which points back to it.
        uint32_t localAt = static_cast<uint32_t>(zip.size());
        put32(zip, 0x04034B50);
        for (uint32_t v : {10u, uint32_t{e.flags}, 0u, 0u, 0x5A21u}) {
            put16(zip, v);
        }
        for (uint32_t v : {crc, size, size}) {
            put32(zip, v);
        }
        put16(zip, static_cast<uint32_t>(e.localName.size()));
        put16(zip, 0);
        putText(zip, e.localName);
        putText(zip, e.data);
        put32(central, 0x02014B50);
        for (uint32_t v : {20u, 10u, uint32_t{e.flags}, 0u, 0u, 0x5A21u}) {
            put16(central, v);
        }
        for (uint32_t v : {crc, size, size}) {
            put32(central, v);
        }
        // Name, extra and comment lengths, disk number and internal attributes, all 16 bits; only
        // the name length is nonzero.
        for (uint32_t v : {static_cast<uint32_t>(e.centralName.size()), 0u, 0u, 0u, 0u}) {
            put16(central, v);
        }
        put32(central, 0);
        put32(central, localAt);
        putText(central, e.centralName);
    }
    // The central directory starts where the last entry's data ends; the end record stores this
    // offset and the directory's size.
    uint32_t centralAt = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    put32(zip, 0x06054B50);
    // Entry counts are written through put16, which keeps only the low 16 bits.
    for (uint32_t v :
         {0u, 0u, static_cast<uint32_t>(entries.size()), static_cast<uint32_t>(entries.size())}) {
        put16(zip, v);
    }
    put32(zip, static_cast<uint32_t>(central.size()));
    put32(zip, centralAt);
    put16(zip, 0);
    return zip;
}

PeView ReadPe(const Bytes& image) {
    PeView pe = {};
    uint32_t nt = U32At(image, 60);
    uint32_t optional = nt + 24;
    pe.sizeOfImage = U32At(image, optional + 56);
    pe.checksumAt = optional + 64;
    pe.checksum = U32At(image, pe.checksumAt);
    pe.sectionCount = U16At(image, nt + 6);
    // The section table follows the optional header, whose size is read from the file, so both PE
    // formats are found the same way.
    uint32_t table = optional + U16At(image, nt + 20);
    for (uint32_t i = 0; i < pe.sectionCount; ++i) {
        uint32_t header = table + 40 * i;
        // Raw pointer plus raw size, maximised over sections: for the test stub 0x200 + 0x400 =
        // 0x600.
        pe.sectionsEnd = std::max<uint64_t>(pe.sectionsEnd, uint64_t{U32At(image, header + 20)} +
                                                                U32At(image, header + 16));
    }
    return pe;
}

uint32_t PeChecksumOf(const Bytes& image) {
    uint32_t checksumAt = ReadPe(image).checksumAt;
    uint32_t sum = 0;
    // Words are added with the carry folded back each step: 0xFFFF + 0x0002 = 0x10001 folds to
    // 0x0002.
    for (size_t at = 0; at < image.size(); at += 2) {
        // The four bytes of the CheckSum field are skipped as two words.
        if (at == checksumAt || at == checksumAt + 2) {
            continue;
        }
        uint32_t word = image[at] | (at + 1 < image.size() ? image[at + 1] << 8 : 0);
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + static_cast<uint32_t>(image.size());
}

namespace {

// The files being walked, the current file's index and the offset in it; `spanned` alone lets the
// walk move on to a later file.
struct Walker {
    const std::vector<Bytes>& files;
    size_t file, at;
    bool spanned;
};

// Up to n bytes of the current file, as one read of the stub.
Bytes ReadSome(Walker& w, size_t n) {
    const Bytes& f = w.files[w.file];
    size_t take = w.at < f.size() ? std::min(n, f.size() - w.at) : 0;
    Bytes got(f.begin() + static_cast<ptrdiff_t>(w.at),
              f.begin() + static_cast<ptrdiff_t>(w.at + take));
    w.at += take;
    return got;
}

bool NextFile(Walker& w) {
    if (!w.spanned || w.file + 1 >= w.files.size()) {
        return false;
    }
    ++w.file;
    w.at = 0;
    return true;
}

// A read that comes short is read again, whole, from the next file.
bool ReadWhole(Walker& w, size_t n, Bytes& out) {
    out = ReadSome(w, n);
    if (out.size() == n) {
        return true;
    }
    if (!NextFile(w)) {
        return false;
    }
    out = ReadSome(w, n);
    return out.size() == n;
}

// Only moves the offset; a skip past the file's end is reported by the false return.
bool SkipInFile(Walker& w, size_t n) {
    w.at += n;
    return w.at <= w.files[w.file].size();
}

} // namespace

std::vector<WalkedEntry> WalkLikeTheStub(const std::vector<Bytes>& files, size_t start,
                                         bool spanned) {
    std::vector<WalkedEntry> entries;
    Walker w = {files, 0, start, spanned};
    // The guard bounds a walk whose signatures never lead to an end; each pass reads one
    // signature.
    for (int guard = 0; guard < 1000000; ++guard) {
        Bytes sig;
        if (!ReadWhole(w, 4, sig)) {
            ADD_FAILURE() << "signature cut at file " << w.file << " offset " << w.at;
            return entries;
        }
        // Kinds with no branch below are passed over after their four bytes, and the loop reads
        // the next signature.
        int kind = 5;
        for (int k = 0; k < 5; ++k) {
            if (std::memcmp(sig.data(), kSig[k], 4) == 0) {
                kind = k;
                break;
            }
        }
        if (kind == 0) {
            Bytes h;
            if (!ReadWhole(w, 26, h)) {
                ADD_FAILURE() << "local header cut";
                return entries;
            }
            WalkedEntry e;
            e.flags = U16At(h, 2);
            e.crc = U32At(h, 10);
            e.compressedSize = U32At(h, 14);
            e.uncompressedSize = U32At(h, 18);
            // The name is read with ReadSome, not ReadWhole, so a name that would cross into the
            // next file fails the test.
            Bytes name = ReadSome(w, U16At(h, 22));
            if (name.size() != U16At(h, 22)) {
                ADD_FAILURE() << "name cut";
                return entries;
            }
            e.name.assign(name.begin(), name.end());
            if (!SkipInFile(w, U16At(h, 24))) {
                ADD_FAILURE() << "extra field of " << e.name << " crosses a file end";
                return entries;
            }
            // Data may run on into as many following files as it needs, but only when the set is
            // spanned.
            while (e.data.size() < e.compressedSize) {
                Bytes part = ReadSome(w, e.compressedSize - e.data.size());
                e.data.insert(e.data.end(), part.begin(), part.end());
                if (e.data.size() < e.compressedSize && !NextFile(w)) {
                    ADD_FAILURE() << "data of " << e.name << " cut";
                    return entries;
                }
            }
            // With flag bit 3 set, 16 descriptor bytes must follow within the same file, their CRC
            // and compressed size equal to the local header's.
            if ((e.flags & 8) != 0) {
                const Bytes& f = w.files[w.file];
                if (w.at + 16 > f.size() || std::memcmp(&f[w.at], kSig[3], 4) != 0 ||
                    U32At(f, w.at + 4) != e.crc || U32At(f, w.at + 8) != e.compressedSize) {
                    ADD_FAILURE() << "no 16-byte descriptor after " << e.name;
                    return entries;
                }
                w.at += 16;
            }
            entries.push_back(e);
        } else if (kind == 1 && spanned) {
            return entries;
        } else if (kind == 1) {
            Bytes c;
            // The 42 fixed bytes after the signature hold the name, extra and comment lengths at
            // 24, 26 and 28; a header with lengths 5, 0, 0 is skipped as 42 + 5 bytes.
            if (!ReadWhole(w, 42, c) ||
                !SkipInFile(w, size_t{U16At(c, 24)} + U16At(c, 26) + U16At(c, 28))) {
                ADD_FAILURE() << "central header cut";
                return entries;
            }
        } else if (kind == 2) {
            return entries;
        } else if (kind == 3 && !spanned) {
            ADD_FAILURE() << "spanning marker in a single archive";
            return entries;
        } else if (kind == 5 && !spanned) {
            ADD_FAILURE() << "no signature at offset " << w.at - 4;
            return entries;
        }
    }
    ADD_FAILURE() << "walk does not end";
    return entries;
}

void MksfxFolder::SetUp() {
    dir = MakeTempFolder("mksfx");
    WriteFileBytes(dir + "/stub.exe", MakeTestStub(true));
    WriteFileBytes(dir + "/stub32.exe", MakeTestStub(false));
    // A fixed-seed linear congruential generator keeps the top byte of each step, so the 9000
    // bytes are the same on every run.
    Bytes noise(9000);
    uint32_t x = 12345;
    for (uint8_t& b : noise) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    // The tree holds an empty file, an empty folder, a 3000-line file and the noise file, written
    // after the folders exist.
    Run("mkdir -p d/sub d/folder && seq 1 3000 > d/sub/lines.txt && : > d/empty && "
        "echo hello > d/a.txt");
    WriteFileBytes(dir + "/d/sub/noise.bin", noise);
}

void MksfxFolder::TearDown() {
    RunCommand("rm -rf " + Quote(dir));
}

// Fails the test on a nonzero status, naming the command and its error output.
CommandResult MksfxFolder::Run(const std::string& command) {
    CommandResult r = RunCommand("cd " + Quote(dir) + " && " + command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
    return r;
}

std::string MksfxFolder::P(const std::string& name) const {
    return Quote(dir + "/" + name);
}

// Unlike Run, sets no expectation, so tests can check a failing status and message themselves.
CommandResult MksfxFolder::MksfxHere(const std::string& arguments) {
    return RunCommand("cd " + Quote(dir) + " && " + MKSFX_PATH + " " + arguments);
}
