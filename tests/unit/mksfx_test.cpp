// The creating tool run as a program on archives that real tools made: the image must be a valid
// PE that ordinary unzip tools read, and its payload must be walkable by the stub's strict,
// in-sequence rules.
#include "engine/records.h"
#include "tests/unit/mksfx_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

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

class Mksfx : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempFolder("mksfx");
        WriteFileBytes(dir + "/stub.exe", MakeTestStub(true));
        WriteFileBytes(dir + "/stub32.exe", MakeTestStub(false));
        Bytes noise(9000);
        uint32_t x = 12345;
        for (uint8_t& b : noise) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 24);
        }
        Run("mkdir -p d/sub d/folder && seq 1 3000 > d/sub/lines.txt && : > d/empty && "
            "echo hello > d/a.txt");
        WriteFileBytes(dir + "/d/sub/noise.bin", noise);
    }
    void TearDown() override { RunCommand("rm -rf " + Quote(dir)); }

    CommandResult Run(const std::string& command) {
        CommandResult r = RunCommand("cd " + Quote(dir) + " && " + command);
        EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
        return r;
    }
    std::string P(const std::string& name) { return Quote(dir + "/" + name); }

    std::string dir;
};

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
            CommandResult made = RunMksfx(P(stub) + " " + P("in.zip") + " " + P("out.exe"));
            ASSERT_EQ(made.status, 0) << made.err;
            for (std::string reader :
                 {"unzip -t " + std::string(maker.unzipOptions), std::string("zipinfo")}) {
                CommandResult read = Run(reader + " out.exe");
                EXPECT_EQ(read.err, "");
                EXPECT_EQ(read.out.find("warning"), std::string::npos) << read.out;
            }
            CommandResult pe = Run("objdump -h out.exe");
            EXPECT_NE(pe.out.find("_kolbex_"), std::string::npos) << pe.out;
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

TEST_F(Mksfx, FillsTheRecordAndAppendsAValidSection) {
    Run("cd d && zip -qr ../in.zip .");
    ASSERT_EQ(RunMksfx(P("stub.exe") + " " + P("in.zip") + " " + P("out.exe")).status, 0);
    Bytes image = ReadFileBytes(dir + "/out.exe");
    RecordView r = ReadRecord(image);
    EXPECT_EQ(r.completeMark, 1);
    EXPECT_EQ(r.entryPointRva, TEST_STUB_ENTRY);
    EXPECT_EQ(r.flags, uint32_t{SF_RESERVED_BIT3 | SF_RESERVED_BIT5});
    EXPECT_EQ(r.configOffset, uint32_t{TEST_STUB_SIZE}); // already aligned
    EXPECT_EQ(r.payloadOffset, r.configOffset + 5);      // five empty strings
    EXPECT_EQ(Bytes(image.begin() + r.configOffset, image.begin() + r.payloadOffset), Bytes(5, 0));
    EXPECT_EQ(std::memcmp(&image[r.payloadOffset], "PK\3\4", 4), 0);
    EXPECT_EQ(std::memcmp(&image[r.endRecordOffset], "PK\5\6", 4), 0);
    EXPECT_NE(r.stubCrc, 0u);
    EXPECT_EQ(image.size() % 0x200, 0u);
    // The added section: right after the stub in the file and in memory, covering the block and
    // the whole archive, and counted in the image size.
    const size_t header = 0x80 + 24 + 240 + 40;
    EXPECT_EQ(U16At(image, 0x80 + 6), 2);
    EXPECT_EQ(std::string(image.begin() + header, image.begin() + header + 8), "_kolbex_");
    uint32_t virtualSize = U32At(image, header + 8);
    EXPECT_EQ(U32At(image, header + 12), 0x2000u);
    EXPECT_EQ(U32At(image, header + 16), image.size() - TEST_STUB_SIZE);
    EXPECT_EQ(U32At(image, header + 20), uint32_t{TEST_STUB_SIZE});
    EXPECT_EQ(TEST_STUB_SIZE + virtualSize, r.endRecordOffset + 22);
    EXPECT_EQ(U32At(image, 0x80 + 24 + 56), (0x2000 + virtualSize + 0xFFF) & ~0xFFFu);
    Run("objdump -p out.exe");
    CommandResult sections = Run("objdump -h out.exe");
    EXPECT_NE(sections.out.find("_kolbex_"), std::string::npos);
}

TEST_F(Mksfx, OptionsSetFlagsAndTheConfigurationBlock) {
    Run("cd d && zip -qr ../in.zip .");
    struct Case {
        std::string options;
        uint32_t flags;
        std::string block;
    } cases[] = {
        {"--folder 'C:\\out' --creation 'made by test'", 0,
         std::string("C:\\out\0\0\0\0made by test\0", 23)},
        {"--message Hi --ask yesno", SF_PREMESSAGE_ASK, std::string("\0\0Hi\0\0\0", 7)},
        {"--message Hi --ask okcancel", SF_PREMESSAGE_ASK | SF_PREMESSAGE_OKCANCEL,
         std::string("\0\0Hi\0\0\0", 7)},
        {"--title T --title-on-dialog", SF_CUSTOM_TITLE | SF_TITLE_ON_DIALOG,
         std::string("\0\0\0T\0\0", 6)},
        {"--auto --overwrite --password --crc-after-headers",
         SF_AUTO_UNZIP | SF_OVERWRITE_NO_PROMPT | SF_ASK_PASSWORD | SF_CRC_AFTER_HEADERS,
         std::string(5, '\0')},
        {"--title " + std::string(64, 't'), SF_CUSTOM_TITLE,
         std::string(3, '\0') + std::string(64, 't') + std::string(2, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        CommandResult made =
            RunMksfx(c.options + " " + P("stub.exe") + " " + P("in.zip") + " " + P("out.exe"));
        ASSERT_EQ(made.status, 0) << made.err;
        Bytes image = ReadFileBytes(dir + "/out.exe");
        RecordView r = ReadRecord(image);
        EXPECT_EQ(r.flags, c.flags | SF_RESERVED_BIT3 | SF_RESERVED_BIT5);
        EXPECT_EQ(std::string(image.begin() + r.configOffset, image.begin() + r.payloadOffset),
                  c.block);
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        CommandResult made = RunMksfx(P(c.stub) + " " + P(c.archive) + " " + P("out.exe"));
        EXPECT_EQ(made.status, 1);
        EXPECT_NE(made.err.find(c.expected), std::string::npos) << made.err;
        EXPECT_EQ(made.err.find('\n'), made.err.size() - 1) << made.err;
        EXPECT_FALSE(FileExists(dir + "/out.exe"));
    }
    EXPECT_EQ(Run("ls | grep -c mksfx || true").out, "0\n") << "a temporary file was left";
    EXPECT_EQ(RunMksfx(P("stub.exe") + " " + P("ok200.zip") + " " + P("out.exe")).status, 0);
}

TEST_F(Mksfx, RefusesAWrongCommandLine) {
    Run("cd d && zip -qr ../in.zip .");
    const std::string files = " " + P("stub.exe") + " " + P("in.zip") + " " + P("out.exe");
    const std::string cases[] = {
        "--ask maybe --message x" + files,
        "--ask yesno" + files,
        "--span 10 " + P("set") + files,
        "--span-exe" + files,
        "--bogus" + files,
        P("stub.exe") + " " + P("in.zip"),
        "--title",
    };
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        CommandResult made = RunMksfx(arguments);
        EXPECT_EQ(made.status, 2);
        EXPECT_EQ(made.err.find('\n'), made.err.size() - 1) << made.err;
        EXPECT_FALSE(FileExists(dir + "/out.exe"));
    }
    CommandResult tooLong = RunMksfx("--folder " + std::string(261, 'f') + files);
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_NE(tooLong.err.find("--folder"), std::string::npos);
    CommandResult blockTooLong =
        RunMksfx("--folder " + std::string(260, 'f') + " --message " + std::string(513, 'm') +
                 " --creation " + std::string(511, 'c') + files);
    EXPECT_EQ(blockTooLong.status, 1);
    EXPECT_NE(blockTooLong.err.find("1256"), std::string::npos);
    CommandResult help = RunMksfx("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: mksfx [options] STUB ARCHIVE OUTPUT"), std::string::npos);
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
        ASSERT_EQ(RunMksfx(P("stub.exe") + " " + P(archive) + " " + P("plain.exe")).status, 0);
        Bytes plain = ReadFileBytes(dir + "/plain.exe");
        std::vector<WalkedEntry> whole =
            WalkLikeTheStub({plain}, ReadRecord(plain).payloadOffset, false);
        for (bool exe : {false, true}) {
            SCOPED_TRACE(std::string(archive) + (exe ? " --span-exe" : " .ZIP files"));
            Run("rm -rf set setup.exe");
            CommandResult made = RunMksfx("--span " + std::to_string(diskBytes) + " " + P("set") +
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
            EXPECT_EQ(first.size() % 0x200, 0u) << "the section's data must end the file";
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
    CommandResult small = RunMksfx("--span 64 " + P("tiny") + " " + P("stub.exe") + " " +
                                   P("in.zip") + " " + P("tiny.exe"));
    EXPECT_EQ(small.status, 1);
    EXPECT_NE(small.err.find("too small"), std::string::npos) << small.err;
    EXPECT_FALSE(FileExists(dir + "/tiny"));
    EXPECT_FALSE(FileExists(dir + "/tiny.exe"));
}

} // namespace
