// The creating tool run as a program on archives that real tools made: the image must be the
// stub's own PE with the archive after the end of its file (where the loader never maps it), its
// checksum true, read by ordinary unzip tools, and its payload walkable by the stub's strict,
// in-sequence rules.
#include "base/records.h"
#include "tests/unit/mksfx_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

// Inflates (or copies) a walked entry's data and checks it against the local header's CRC.
bool DataMatchesCrc(const WalkedEntry& e, uint16_t method) {
    Bytes out(e.uncompressedSize + 1);
    if (method == 0) {
        out = e.data;
    } else {
        z_stream z = {};
        inflateInit2(&z, -15);
        z.next_in = const_cast<uint8_t*>(e.data.data());
        z.avail_in = static_cast<uInt>(e.data.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        int result = inflate(&z, Z_FINISH);
        out.resize(z.total_out);
        inflateEnd(&z);
        if (result != Z_STREAM_END) {
            return false;
        }
    }
    return out.size() == e.uncompressedSize &&
           crc32(0, out.data(), static_cast<uInt>(out.size())) == e.crc;
}

uint16_t MethodOf(const Bytes& image, size_t payload, const std::string& name) {
    // The method stands in the local header; find the header by its name.
    for (size_t at = payload; at + 30 < image.size(); ++at) {
        if (image[at] == 'P' && image[at + 1] == 'K' && image[at + 2] == 3 && image[at + 3] == 4 &&
            U16At(image, at + 26) == name.size() &&
            std::memcmp(&image[at + 30], name.data(), name.size()) == 0) {
            return U16At(image, at + 8);
        }
    }
    return 0xFFFF;
}

class Mksfx : public MksfxFolder {};

const uint8_t kMarker[8] = {'J', 'Q', 'X', 0x01, 's', 'f', 'x', 0x02};

// The stub CRC as the program computes it over the stub part, the CRC field taken as zero.
uint32_t StubCrcOf(const Bytes& image, const RecordView& r) {
    Bytes part(image.begin(), image.begin() + r.payloadOffset);
    size_t record = std::search(part.begin(), part.end(), kMarker, kMarker + 8) - part.begin();
    std::fill_n(part.begin() + static_cast<ptrdiff_t>(record + 8), 4, 0);
    size_t start = (r.flags & SF_CRC_AFTER_HEADERS) ? U32At(part, 60) + 248 : 0;
    return static_cast<uint32_t>(
        crc32(0, part.data() + start, static_cast<uInt>(part.size() - start)));
}

// The image is the stub byte for byte, but for the record and the checksum; the loader sees the
// same sections and the same size of image, all within the stub's part of the file; the checksum
// and the stub CRC are both true.
void ExpectStubWithOverlay(const Bytes& image, const Bytes& stub, size_t recordAt) {
    ASSERT_GT(image.size(), stub.size());
    PeView before = ReadPe(stub), after = ReadPe(image);
    EXPECT_EQ(after.sizeOfImage, before.sizeOfImage);
    EXPECT_EQ(after.sectionCount, before.sectionCount);
    EXPECT_LE(after.sectionsEnd, stub.size());
    size_t differing = 0;
    for (size_t i = 0; i < stub.size(); ++i) {
        bool filled = (i >= recordAt && i < recordAt + 58) ||
                      (i >= after.checksumAt && i < after.checksumAt + 4);
        differing += !filled && image[i] != stub[i];
    }
    EXPECT_EQ(differing, 0u) << "bytes of the stub changed outside the record and the checksum";
    RecordView r = ReadRecord(image, recordAt);
    EXPECT_GE(r.configOffset, stub.size());
    EXPECT_LE(r.configOffset, stub.size() + 1);
    EXPECT_EQ(image.size() % 2, 0u) << "checksum tools disagree on a last odd byte";
    EXPECT_EQ(after.checksum, PeChecksumOf(image));
    EXPECT_EQ(r.stubCrc, StubCrcOf(image, r));
}

// Writers of every kind the tool must take, streamed ones with data descriptors among them.
struct ArchiveMaker {
    const char* name;
    const char* command; // run in the test folder, makes in.zip from d/
    const char* unzipOptions;
    const char* needs; // a program that must be installed, or ""
};
const ArchiveMaker kMakers[] = {
    {"zip deflated", "cd d && zip -qr ../in.zip .", "", ""},
    {"zip stored", "cd d && zip -qr0 ../in.zip .", "", ""},
    {"zip encrypted", "cd d && zip -qr -P secret ../in.zip .", "-P secret", ""},
    {"zip to a pipe", "cd d && zip -qr - . | cat > ../in.zip", "", ""},
    {"zip encrypted to a pipe", "cd d && zip -qr -P secret - . | cat > ../in.zip", "-P secret", ""},
    {"python streamed",
     "python3 -c \"import zipfile,os,sys\n"
     "class S:\n"
     "    def __init__(s,f): s.f=f\n"
     "    def write(s,b): return s.f.write(b)\n"
     "    def flush(s): s.f.flush()\n"
     "with open('in.zip','wb') as f, zipfile.ZipFile(S(f),'w',zipfile.ZIP_DEFLATED) as z:\n"
     "    for root,dirs,files in sorted(os.walk('d')):\n"
     "        for n in sorted(files): z.write(os.path.join(root,n))\n"
     "    z.writestr('d/folder/', b'')\n\"",
     "", "python3"},
    {"bsdtar streamed", "bsdtar --format zip -cf - d | cat > in.zip", "", "bsdtar"},
    {"jar", "jar cfM in.zip d", "", "jar"},
};

TEST_F(Mksfx, ImagesOfEveryWriterAreReadByUnzipAndWalkableByTheStub) {
    for (const ArchiveMaker& maker : kMakers) {
        SCOPED_TRACE(maker.name);
        if (*maker.needs != '\0' &&
            RunCommand(std::string("command -v ") + maker.needs).status != 0) {
            std::printf("[ note ] %s not installed: %s not tried\n", maker.needs, maker.name);
            continue;
        }
        Run("rm -rf in.zip out.exe a b && " + std::string(maker.command));
        for (const char* stub : {"stub.exe", "stub32.exe"}) {
            SCOPED_TRACE(stub);
            CommandResult made = MksfxHere(P(stub) + " " + P("in.zip") + " " + P("out.exe"));
            ASSERT_EQ(made.status, 0) << made.err;
            for (std::string reader :
                 {"unzip -t " + std::string(maker.unzipOptions), std::string("zipinfo")}) {
                CommandResult read = Run(reader + " out.exe");
                EXPECT_EQ(read.err, "");
                EXPECT_EQ(read.out.find("warning"), std::string::npos) << read.out;
            }
            CommandResult pe = Run("objdump -h out.exe");
            EXPECT_EQ(pe.err, "");
            ExpectStubWithOverlay(ReadFileBytes(dir + "/out.exe"), ReadFileBytes(dir + "/" + stub),
                                  TEST_STUB_RECORD_AT);
            Run(std::string("unzip -q ") + maker.unzipOptions + " out.exe -d a && unzip -q " +
                maker.unzipOptions + " in.zip -d b && diff -r a b && rm -rf a b");

            Bytes image = ReadFileBytes(dir + "/out.exe");
            RecordView r = ReadRecord(image);
            std::vector<WalkedEntry> walked = WalkLikeTheStub({image}, r.payloadOffset, false);
            CommandResult listed = Run("zipinfo -1 in.zip | wc -l");
            EXPECT_EQ(walked.size(), std::stoul(listed.out));
            uint64_t total = 0;
            for (const WalkedEntry& e : walked) {
                total += e.uncompressedSize;
                if ((e.flags & 1) == 0) {
                    EXPECT_TRUE(DataMatchesCrc(e, MethodOf(image, r.payloadOffset, e.name)))
                        << e.name;
                }
            }
            EXPECT_EQ(r.totalUncompressed, total);
        }
    }
}

TEST_F(Mksfx, FillsTheRecordAndPutsTheArchiveAfterTheProgram) {
    // Stored bytes of 0xFF, many copy buffers long, load the checksum's sums as far as they go.
    Run("cd d && zip -qr ../in.zip . && head -c 700001 /dev/zero | tr '\\0' '\\377' > ff && "
        "zip -q0 ../ff.zip ff");
    // The configuration block's length moves the archive by single bytes, and the file's length
    // with it, so that both halves of an odd length are tried.
    struct Case {
        const char* stub;
        const char* archive;
        std::string options;
        std::string block;
    } cases[] = {
        {"stub.exe", "in.zip", "", std::string(5, '\0')},
        {"stub.exe", "in.zip", "--creation x", std::string("\0\0\0\0x\0", 6)},
        {"stub32.exe", "in.zip", "--crc-after-headers", std::string(5, '\0')},
        {"stub32.exe", "in.zip", "--crc-after-headers --creation x", std::string("\0\0\0\0x\0", 6)},
        {"stub.exe", "ff.zip", "", std::string(5, '\0')},
        {"stub.exe", "ff.zip", "--creation x", std::string("\0\0\0\0x\0", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stub) + " " + c.archive + " " + c.options);
        Bytes archive = ReadFileBytes(dir + "/" + c.archive);
        CommandResult made =
            MksfxHere(c.options + " " + P(c.stub) + " " + P(c.archive) + " " + P("out.exe"));
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.err, "");
        Bytes image = ReadFileBytes(dir + "/out.exe");
        ExpectStubWithOverlay(image, ReadFileBytes(dir + "/" + c.stub), TEST_STUB_RECORD_AT);
        RecordView r = ReadRecord(image);
        EXPECT_EQ(r.completeMark, 1);
        EXPECT_EQ(r.entryPointRva, TEST_STUB_ENTRY);
        EXPECT_EQ(r.flags & ~uint32_t{SF_CRC_AFTER_HEADERS},
                  uint32_t{SF_RESERVED_BIT3 | SF_RESERVED_BIT5});
        EXPECT_EQ(std::string(image.begin() + r.configOffset, image.begin() + r.payloadOffset),
                  c.block);
        EXPECT_EQ(std::memcmp(&image[r.payloadOffset], "PK\3\4", 4), 0);
        EXPECT_EQ(std::memcmp(&image[r.endRecordOffset], "PK\5\6", 4), 0);
        EXPECT_EQ(r.endRecordOffset + 22, image.size());
        // The archive as it was, but for the offsets that point into it.
        EXPECT_EQ(image.size() - r.payloadOffset, archive.size());
        Run("objdump -p out.exe >/dev/null && unzip -tq out.exe");
        if (RunCommand("command -v osslsigncode").status == 0) {
            CommandResult signing = RunCommand("osslsigncode verify -in " + P("out.exe"));
            EXPECT_NE(signing.out.find("PE checksum"), std::string::npos) << signing.out;
            EXPECT_EQ((signing.out + signing.err).find("invalid PE checksum"), std::string::npos)
                << signing.out;
        }
    }
}

TEST_F(Mksfx, RefusesWhatTheStubCannotExtractWithOneLineAndNoOutput) {
    Run("cd d && zip -qr ../in.zip . && cd .. && cp in.zip patched.zip && echo hello > text.txt");
    WriteFileBytes(dir + "/plain.exe", MakeTestStub(true, false));
    Run("python3 -c \"import zipfile\n"
        "with zipfile.ZipFile('long.zip','w') as z: z.writestr('n'*201, b'x')\n"
        "with zipfile.ZipFile('ok200.zip','w') as z: z.writestr('n'*200, b'x')\n"
        "with zipfile.ZipFile('z64.zip','w') as z:\n"
        "    with z.open('big.txt','w',force_zip64=True) as f: f.write(b'abc')\n\"");
    // Patches a field of an entry's local and central header, found by the name.
    auto patch = [this](const std::string& file, size_t localField, size_t centralField,
                        uint16_t orBits, uint16_t value, const std::string& name = "a.txt",
                        const std::string& from = "in.zip") {
        Bytes b = ReadFileBytes(dir + "/" + from);
        for (size_t at = 0; at + 46 < b.size(); ++at) {
            bool local = std::memcmp(&b[at], "PK\3\4", 4) == 0 &&
                         U16At(b, at + 26) == name.size() &&
                         std::memcmp(&b[at + 30], name.data(), name.size()) == 0;
            bool central = std::memcmp(&b[at], "PK\1\2", 4) == 0 &&
                           U16At(b, at + 28) == name.size() &&
                           std::memcmp(&b[at + 46], name.data(), name.size()) == 0;
            if (local || central) {
                size_t f = at + (local ? localField : centralField);
                uint16_t v = static_cast<uint16_t>(orBits ? U16At(b, f) | orBits : value);
                b[f] = static_cast<uint8_t>(v);
                b[f + 1] = static_cast<uint8_t>(v >> 8);
            }
        }
        WriteFileBytes(dir + "/" + file, b);
    };
    patch("bzip.zip", 8, 10, 0, 12);
    patch("aes.zip", 8, 10, 0, 99);
    patch("strong.zip", 6, 8, 0x41, 0);
    // Two sizes of 2 GB and more: each fits its field, the sum does not.
    patch("huge.zip", 24, 26, 0, 0x8000);
    patch("huge.zip", 24, 26, 0, 0x8000, "empty", "huge.zip");
    // An image given as the stub, and a stub whose last section claims bytes the file lacks: the
    // archive would lie in that section and the loader would map it.
    Run(std::string(MKSFX_PATH) + " stub.exe in.zip image.exe");
    Bytes shortStub = MakeTestStub(true);
    shortStub.resize(TEST_STUB_SIZE - 0x100);
    WriteFileBytes(dir + "/short.exe", shortStub);
    struct Case {
        const char* stub;
        const char* archive;
        const char* expected; // in the one line
    } cases[] = {
        {"stub.exe", "text.txt", "not a ZIP archive"},
        {"plain.exe", "in.zip", "no parameter record"},
        {"stub.exe", "bzip.zip", "entry 'a.txt': compression method 12"},
        {"stub.exe", "aes.zip", "entry 'a.txt': AES encryption"},
        {"stub.exe", "strong.zip", "entry 'a.txt': strong encryption"},
        {"stub.exe", "long.zip", "name is longer than 200 bytes"},
        {"stub.exe", "z64.zip", "entry 'big.txt': ZIP64"},
        {"stub.exe", "huge.zip", "more than 4 GB"},
        {"stub.exe", "missing.zip", "missing.zip"},
        {"image.exe", "in.zip", "already a self-extracting image"},
        {"short.exe", "in.zip", "runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        CommandResult made = MksfxHere(P(c.stub) + " " + P(c.archive) + " " + P("out.exe"));
        EXPECT_EQ(made.status, 1);
        EXPECT_NE(made.err.find(c.expected), std::string::npos) << made.err;
        EXPECT_EQ(made.err.find('\n'), made.err.size() - 1) << made.err;
        EXPECT_FALSE(FileExists(dir + "/out.exe"));
    }
    EXPECT_EQ(Run("ls | grep -c mksfx || true").out, "0\n") << "a temporary file was left";
    EXPECT_EQ(MksfxHere(P("stub.exe") + " " + P("ok200.zip") + " " + P("out.exe")).status, 0);
}

// A method the program cannot decode is named, not only numbered.
TEST_F(Mksfx, NamesTheMethodItCannotUnzip) {
    Run("cd d && zip -q0 ../in.zip a.txt");
    struct Case {
        uint16_t method;
        const char* said;
    } cases[] = {
        {1, "compression method 1 (Shrink) is not supported"},
        {2, "compression method 2 (Reduce)"},
        {5, "compression method 5 (Reduce)"},
        {6, "compression method 6 (Implode)"},
        {9, "compression method 9 (Deflate64)"},
        {12, "compression method 12 (bzip2)"},
        {14, "compression method 14 (LZMA)"},
        {93, "compression method 93 (Zstandard)"},
        {95, "compression method 95 (XZ)"},
        {96, "compression method 96 (JPEG)"},
        {97, "compression method 97 (WavPack)"},
        {98, "compression method 98 (PPMd)"},
        {99, "AES encryption (method 99) is not supported"},
        {42, "compression method 42 is not supported (only stored and deflated)"},
    };
    Bytes archive = ReadFileBytes(dir + "/in.zip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Bytes patched = archive;
        for (size_t at = 0; at + 4 <= patched.size(); ++at) {
            size_t field = std::memcmp(&patched[at], "PK\3\4", 4) == 0   ? at + 8
                           : std::memcmp(&patched[at], "PK\1\2", 4) == 0 ? at + 10
                                                                         : 0;
            if (field != 0) {
                patched[field] = static_cast<uint8_t>(c.method);
                patched[field + 1] = static_cast<uint8_t>(c.method >> 8);
            }
        }
        WriteFileBytes(dir + "/method.zip", patched);
        CommandResult made = MksfxHere("stub.exe method.zip out.exe");
        EXPECT_EQ(made.status, 1);
        EXPECT_EQ(made.err.rfind("mksfx: method.zip: entry 'a.txt': ", 0), 0u) << made.err;
        EXPECT_NE(made.err.find(c.said), std::string::npos) << made.err;
        EXPECT_EQ(made.err.find('\n'), made.err.size() - 1) << made.err;
        EXPECT_FALSE(FileExists(dir + "/out.exe"));
    }
}

// A NUL ends a name for the program's folder and file calls but not for its walk, which decides
// "folder entry" from the last of the name's bytes: such an archive is refused, whichever of the
// two names holds the NUL, folder entry or file entry alike.
TEST_F(Mksfx, RefusesANameHoldingANulByte) {
    const std::string names[] = {
        std::string("C:/nulescape/deeper/x\0/", 23),
        std::string("nulescape-rel/x\0/", 17),
        std::string("\\nulescape-root\\x\0/", 19),
        std::string("../../nulescape/x\0/", 19),
        std::string("dir/a\0b.txt", 11),
    };
    for (const std::string& name : names) {
        std::string clean = name;
        std::replace(clean.begin(), clean.end(), '\0', '_');
        for (int where = 0; where < 3; ++where) {
            const char* whereText[] = {"both names", "local name", "central name"};
            SCOPED_TRACE(clean + ", NUL in the " + whereText[where]);
            StoredEntry entry = {where != 2 ? name : clean, where != 1 ? name : clean,
                                 name.back() == '/' ? "" : "data", 0};
            WriteFileBytes(dir + "/nul.zip",
                           MakeStoredZip({entry, {"after.txt", "after.txt", "ordinary", 0}}));
            CommandResult made = MksfxHere("stub.exe nul.zip out.exe");
            EXPECT_EQ(made.status, 1);
            std::string shown = name;
            std::replace(shown.begin(), shown.end(), '\0', '?');
            EXPECT_NE(made.err.find("entry '" + (where == 1 ? clean : shown) + "'"),
                      std::string::npos)
                << made.err;
            EXPECT_NE(made.err.find("NUL"), std::string::npos) << made.err;
            EXPECT_EQ(made.err.find('\n'), made.err.size() - 1) << made.err;
            EXPECT_FALSE(FileExists(dir + "/out.exe"));
        }
    }
    WriteFileBytes(dir + "/fine.zip", MakeStoredZip({{"x/", "x/", "", 0}, {"x/y", "x/y", "y", 0}}));
    CommandResult made = MksfxHere("stub.exe fine.zip out.exe");
    EXPECT_EQ(made.status, 0) << made.err;
    Run("unzip -tq out.exe");
}

// OUTPUT that is STUB or ARCHIVE under any name would be destroyed while it is read.
TEST_F(Mksfx, RefusesAnOutputThatIsAnInput) {
    Run("cd d && zip -qr ../in.zip . && cd .. && ln in.zip hard.zip && ln -s stub.exe soft.exe && "
        "mkdir sub && ln -s ../in.zip sub/link.zip");
    Bytes stub = ReadFileBytes(dir + "/stub.exe");
    Bytes archive = ReadFileBytes(dir + "/in.zip");
    const char* cases[][3] = {
        {"stub.exe", "in.zip", "stub.exe"}, {"stub.exe", "in.zip", "in.zip"},
        {"stub.exe", "in.zip", "./in.zip"}, {"stub.exe", "in.zip", "hard.zip"},
        {"stub.exe", "in.zip", "soft.exe"}, {"stub.exe", "hard.zip", "sub/link.zip"},
        {"soft.exe", "in.zip", "stub.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c[0]) + " " + c[1] + " " + c[2]);
        for (const char* span : {"", "--span 100000 set "}) {
            CommandResult made = MksfxHere(std::string(span) + c[0] + " " + c[1] + " " + c[2]);
            EXPECT_EQ(made.status, 1);
            EXPECT_NE(made.err.find("same file"), std::string::npos) << made.err;
            EXPECT_EQ(made.err.find('\n'), made.err.size() - 1) << made.err;
            EXPECT_EQ(ReadFileBytes(dir + "/stub.exe"), stub);
            EXPECT_EQ(ReadFileBytes(dir + "/in.zip"), archive);
            EXPECT_FALSE(FileExists(dir + "/set"));
        }
    }
    EXPECT_EQ(Run("ls | grep -c mksfx || true").out, "0\n") << "a temporary file was left";
}

// An archive with encrypted entries can only be unzipped after the password is asked for: the
// image asks, and a note says so, unless --password asked for it already.
TEST_F(Mksfx, EncryptedEntriesTurnThePasswordPromptOn) {
    Run("cd d && zip -qr ../plain.zip . && zip -q -P secret ../mixed.zip a.txt && "
        "zip -q ../mixed.zip sub/lines.txt");
    struct Case {
        const char* archive;
        const char* options;
        bool note;
    } cases[] = {
        {"mixed.zip", "", true},
        {"mixed.zip", "--password ", false},
        {"plain.zip", "", false},
        {"plain.zip", "--password ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + c.archive);
        CommandResult made =
            MksfxHere(std::string(c.options) + "stub.exe " + c.archive + " out.exe");
        EXPECT_EQ(made.status, 0);
        bool asks = std::string(c.options) != "" || std::string(c.archive) == "mixed.zip";
        EXPECT_EQ(ReadRecord(ReadFileBytes(dir + "/out.exe")).flags & SF_ASK_PASSWORD,
                  asks ? uint32_t{SF_ASK_PASSWORD} : 0u);
        if (c.note) {
            EXPECT_EQ(made.err.rfind("mksfx: note: ", 0), 0u) << made.err;
            EXPECT_NE(made.err.find("password"), std::string::npos) << made.err;
            EXPECT_EQ(made.err.find('\n'), made.err.size() - 1) << made.err;
        } else {
            EXPECT_EQ(made.err, "");
        }
    }
}

// Each name that the program will not write as it stands gets one warning line, in the order the
// program meets the entries, and the image is made with the archive as it is: a name it passes
// over (judged as the program judges it), one Windows cannot create (the run stops there), and
// one in UTF-8, flagged or not, which the program reads in the code page.
TEST_F(Mksfx, WarnsOfEachNameTheProgramWillNotWriteAsItStands) {
    const uint16_t utf8 = 0x800;
    const std::string passed = "will not be unzipped: the program passes over a name with ";
    const std::string stops = ": the program will stop unzipping at this entry";
    const std::string notAllowed = ", which Windows does not allow in a name" + stops;
    const std::string renamed = "is named in UTF-8; the program reads names in the Windows code "
                                "page and will write it ";
    struct Case {
        std::string name;
        uint16_t flags;
        std::string warning; // after "entry 'NAME' "; empty: no warning
    } cases[] = {
        {"d/ok.txt", 0, ""},
        {"../x.txt", 0, passed + "a '..' component"},
        {"a/../../x.txt", 0, passed + "a '..' component"},
        {"..\\d\\", 0, passed + "a '..' component"},
        {"a..b.txt", 0, ""},
        {"..x", 0, ""},
        {"./x.txt", 0, ""},
        {"a/. ./b.txt", 0, passed + "a component of dots and blanks alone ('. .')"},
        {"a/.../", 0, passed + "a component of dots and blanks alone ('...')"},
        {"a/CON", 0, passed + "a Windows device name ('CON')"},
        {"con.txt", 0, passed + "a Windows device name ('con.txt')"},
        {"aux.tar.gz", 0, passed + "a Windows device name ('aux.tar.gz')"},
        {"Nul .txt", 0, passed + "a Windows device name ('Nul .txt')"},
        {"prn:stream", 0, passed + "a Windows device name ('prn:stream')"},
        {"d/com1.txt", 0, passed + "a Windows device name ('com1.txt')"},
        {"LPT9", 0, passed + "a Windows device name ('LPT9')"},
        {"conin$", 0, passed + "a Windows device name ('conin$')"},
        {"CONOUT$.log", 0, passed + "a Windows device name ('CONOUT$.log')"},
        {"COM\xB9.txt", 0, passed + "a Windows device name ('COM\xB9.txt')"},
        {"COM10.txt", 0, ""},
        {"console.txt", 0, ""},
        {"com.txt", 0, ""},
        {"x/../con:a:b", 0, passed + "a '..' component"},
        {"a:b.txt", 0, "holds ':'" + notAllowed},
        {"C:/x.txt", 0, "names the drive 'C:' as a folder, which Windows cannot make" + stops},
        {"d\\z:\\x.txt", 0, "names the drive 'z:' as a folder, which Windows cannot make" + stops},
        {"a<b", 0, "holds '<'" + notAllowed},
        {"a>b", 0, "holds '>'" + notAllowed},
        {"a\"b", 0, "holds '\"'" + notAllowed},
        {"a|b", 0, "holds '|'" + notAllowed},
        {"what?", 0, "holds '?'" + notAllowed},
        {"d/*.txt", 0, "holds '*'" + notAllowed},
        {"tab\there", 0, "holds the control character 0x09" + notAllowed},
        {"bell\x07/", 0, "holds the control character 0x07" + notAllowed},
        {"caf\xC3\xA9.txt", utf8, renamed + "as 'caf\xC3\x83\xC2\xA9.txt' (in code page 1252)"},
        {"caf\xC3\xA8.txt", 0, renamed + "as 'caf\xC3\x83\xC2\xA8.txt' (in code page 1252)"},
        {"\xE2\x82\xAC/x.txt", 0,
         renamed + "as '\xC3\xA2\xE2\x80\x9A\xC2\xAC/x.txt' (in code page 1252)"},
        {"COM\xC2\xB9.txt", 0, renamed + "as 'COM\xC3\x82\xC2\xB9.txt' (in code page 1252)"},
        {"caf\xE9.txt", utf8, renamed + "as 'caf\xC3\xA9.txt' (in code page 1252)"},
        {"plain.txt", utf8, ""},
        // Code-page names: not UTF-8 (a lone lead byte, an overlong form, a surrogate).
        {"caf\x82.txt", 0, ""},
        {"caf\xE9.txt", 0, ""},
        {"\xC0\xAF.txt", 0, ""},
        {"\xED\xA0\x80.txt", 0, ""},
    };
    std::vector<StoredEntry> entries;
    std::string expected;
    for (const Case& c : cases) {
        entries.push_back(
            {c.name, c.name, c.name.back() == '/' || c.name.back() == '\\' ? "" : "x", c.flags});
        if (!c.warning.empty()) {
            std::string shown = c.name;
            std::replace_if(
                shown.begin(), shown.end(), [](char ch) { return ch > 0 && ch < 0x20; }, '?');
            expected += "mksfx: warning: entry '" + shown + "' " + c.warning + "\n";
        }
    }
    WriteFileBytes(dir + "/names.zip", MakeStoredZip(entries));
    CommandResult made = MksfxHere("stub.exe names.zip out.exe");
    EXPECT_EQ(made.status, 0);
    std::istringstream got(made.err), want(expected);
    std::string gotLine, wantLine;
    while (std::getline(want, wantLine)) {
        std::getline(got, gotLine);
        EXPECT_EQ(gotLine, wantLine);
    }
    EXPECT_FALSE(std::getline(got, gotLine)) << "more lines than expected: " << gotLine;
    Bytes image = ReadFileBytes(dir + "/out.exe");
    std::vector<WalkedEntry> walked =
        WalkLikeTheStub({image}, ReadRecord(image).payloadOffset, false);
    ASSERT_EQ(walked.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(walked[i].name, entries[i].localName);
        EXPECT_EQ(walked[i].flags, entries[i].flags);
    }
}

// Info-ZIP on Linux stores a name as the system gives it, in UTF-8, without the flag; the
// warning names it in the code page asked for.
TEST_F(Mksfx, WarnsOfAUtf8NameThatInfoZipStoresUnflagged) {
    Run("mkdir u && echo x > 'u/caf\xC3\xA9.txt' && cd u && zip -q ../u.zip 'caf\xC3\xA9.txt'");
    struct Case {
        const char* options;
        const char* shown;
    } cases[] = {
        {"", "as 'caf\xC3\x83\xC2\xA9.txt' (in code page 1252)"},
        {"--codepage 1251 ", "as 'caf\xD0\x93\xC2\xA9.txt' (in code page 1251)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        CommandResult made = MksfxHere(std::string(c.options) + "stub.exe u.zip out.exe");
        EXPECT_EQ(made.status, 0);
        EXPECT_EQ(made.err,
                  "mksfx: warning: entry 'caf\xC3\xA9.txt' is named in UTF-8; the program "
                  "reads names in the Windows code page and will write it " +
                      std::string(c.shown) + "\n");
    }
}

// A set over small disks, walked as the stub walks it, holds exactly the entries of the plain
// image; every disk stays within its size and carries its label.
TEST_F(Mksfx, SpannedSetsWalkLikeTheWholeArchive) {
    Run("cd d && zip -qr -P secret ../in.zip . && cd .. && python3 -c \"import zipfile,os\n"
        "class S:\n"
        "    def __init__(s,f): s.f=f\n"
        "    def write(s,b): return s.f.write(b)\n"
        "    def flush(s): s.f.flush()\n"
        "with open('dd.zip','wb') as f, zipfile.ZipFile(S(f),'w',zipfile.ZIP_STORED) as z:\n"
        "    for n in sorted(os.listdir('d/sub')): z.write('d/sub/'+n)\n"
        "    z.writestr('empty', b'')\n\"");
    const uint64_t diskBytes = 3000;
    for (const char* archive : {"in.zip", "dd.zip"}) {
        ASSERT_EQ(MksfxHere(P("stub.exe") + " " + P(archive) + " " + P("plain.exe")).status, 0);
        Bytes plain = ReadFileBytes(dir + "/plain.exe");
        std::vector<WalkedEntry> whole =
            WalkLikeTheStub({plain}, ReadRecord(plain).payloadOffset, false);
        for (bool exe : {false, true}) {
            SCOPED_TRACE(std::string(archive) + (exe ? " --span-exe" : " .ZIP files"));
            Run("rm -rf set setup.exe");
            CommandResult made = MksfxHere("--span " + std::to_string(diskBytes) + " " + P("set") +
                                           (exe ? " --span-exe " : " ") + P("stub.exe") + " " +
                                           P(archive) + " " + P("setup.exe"));
            ASSERT_EQ(made.status, 0) << made.err;
            std::vector<Bytes> files;
            size_t disks = 0;
            for (size_t n = 1; FileExists(dir + "/set/disk" + std::to_string(n)); ++n) {
                std::string disk = dir + "/set/disk" + std::to_string(n);
                char label[16];
                std::snprintf(label, sizeof label, "PKBACK# %03zu", n);
                Bytes labelBytes = ReadFileBytes(disk + "/label");
                EXPECT_EQ(std::string(labelBytes.begin(), labelBytes.end()), label);
                Bytes exeFile =
                    FileExists(disk + "/setup.EXE") ? ReadFileBytes(disk + "/setup.EXE") : Bytes();
                Bytes zipFile =
                    FileExists(disk + "/setup.ZIP") ? ReadFileBytes(disk + "/setup.ZIP") : Bytes();
                EXPECT_LE(exeFile.size() + zipFile.size(), diskBytes) << "disk " << n;
                EXPECT_TRUE(exe ? zipFile.empty() : (n == 1) == !exeFile.empty());
                files.push_back(exe ? exeFile : zipFile);
                disks = n;
            }
            ASSERT_GT(disks, 2u);
            Bytes first = ReadFileBytes(dir + "/set/disk1/setup.EXE");
            EXPECT_EQ(ReadFileBytes(dir + "/setup.exe"), first);
            RecordView r = ReadRecord(first);
            EXPECT_EQ(r.flags & (SF_SPANNED | SF_SPAN_EXE),
                      exe ? SF_SPANNED | SF_SPAN_EXE : SF_SPANNED);
            EXPECT_EQ(r.endRecordOffset, 0u);
            ExpectStubWithOverlay(first, ReadFileBytes(dir + "/stub.exe"), TEST_STUB_RECORD_AT);
            EXPECT_EQ(r.flags & SF_ASK_PASSWORD,
                      std::string(archive) == "in.zip" ? uint32_t{SF_ASK_PASSWORD} : 0u);
            Run("objdump -p set/disk1/setup.EXE > /dev/null");
            size_t start = exe ? r.payloadOffset : 0;
            EXPECT_EQ(std::memcmp(&files[0][start], "PK\7\x08", 4), 0);
            std::vector<WalkedEntry> spanned = WalkLikeTheStub(files, start, true);
            ASSERT_EQ(spanned.size(), whole.size());
            for (size_t i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(spanned[i].name, whole[i].name);
                EXPECT_EQ(spanned[i].data, whole[i].data) << whole[i].name;
            }
        }
    }
}

// A disk too small for the set is refused naming the least size, and that size serves: disk 1
// holds the program and the marker after it, and every disk the largest record read in one piece
// (here a central header with a long comment).
TEST_F(Mksfx, SpanNamesTheLeastDiskSizeAndThatSizeServes) {
    Run("cd d && zip -qr -P secret ../in.zip . && cd .. && python3 -c \"import zipfile\n"
        "with zipfile.ZipFile('remark.zip','w') as z:\n"
        "    i = zipfile.ZipInfo('a.txt'); i.comment = b'c' * 3000; z.writestr(i, b'data')\n\"");
    // As the help says it: the size of STUB, plus the bytes of the texts, plus 10, unless a record
    // is longer (0: not checked).
    const uint64_t plain = TEST_STUB_SIZE + 10;
    struct Case {
        const char* options;
        const char* archive;
        uint64_t least;
    } cases[] = {
        {"", "in.zip", plain},
        {"--span-exe ", "in.zip", plain},
        {"--creation 'made here' ", "in.zip", plain + 9},
        {"", "remark.zip", 0},
        {"--span-exe ", "remark.zip", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + c.archive);
        Run("rm -rf set out.exe");
        std::string files = "set " + std::string(c.options) + "stub.exe " + c.archive + " out.exe";
        CommandResult tiny = MksfxHere("--span 0 " + files);
        EXPECT_EQ(tiny.status, 2);
        const std::string said = "mksfx: --span: BYTES must be at least ";
        ASSERT_EQ(tiny.err.rfind(said, 0), 0u) << tiny.err;
        EXPECT_EQ(tiny.err.find('\n'), tiny.err.size() - 1) << tiny.err;
        uint64_t least = std::stoull(tiny.err.substr(said.size()));
        if (c.least != 0) {
            EXPECT_EQ(least, c.least);
        } else {
            EXPECT_GT(least, 3000u);
        }
        CommandResult below = MksfxHere("--span " + std::to_string(least - 1) + " " + files);
        EXPECT_EQ(below.status, 2);
        EXPECT_EQ(below.err.rfind(said + std::to_string(least) + " ", 0), 0u) << below.err;
        EXPECT_FALSE(FileExists(dir + "/set"));
        EXPECT_FALSE(FileExists(dir + "/out.exe"));
        CommandResult fits = MksfxHere("--span " + std::to_string(least) + " " + files);
        ASSERT_EQ(fits.status, 0) << fits.err;
        EXPECT_TRUE(FileExists(dir + "/set/disk2"));
    }
}

} // namespace
