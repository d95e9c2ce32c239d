/*
 * Tests the entry password check and decryption against archives made by the zip command, against
 * a header encrypted here with a chosen check byte, and on the no-password and short-read paths.
 * TryEntry follows the extract order. It opens the archive at an entry's data, copies the local
 * header and flags into ExtractState and calls VerifyEntryPassword. Only when that answers 1 does
 * it call WriteCurrentEntry and read the output file back. ExtractState and CrcState are shared
 * globals, so each case sets the fields it relies on before calling.
 */
#include "engine/decrypt.h"

#include "engine/block_io.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "inflate/huff_table.h"
#include "platform/host/host_control.h"
#include "tests/unit/block_io_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

struct ZipEntry {
    LocalHeader header;
    std::string name;
    uint32_t dataOffset; // the encryption header's first byte
};

// Walks the local records from offset 0 until a signature other than a local header's, such as the
// central directory's. The 30 is the fixed record size with its signature; the header struct is
// copied from the bytes after the signature, and the data follows the name and extra field.
std::vector<ZipEntry> LocalEntries(const Bytes& zip) {
    std::vector<ZipEntry> entries;
    size_t at = 0;
    while (at + 30 <= zip.size() && std::memcmp(&zip[at], "PK\x03\x04", 4) == 0) {
        ZipEntry e;
        std::memcpy(&e.header, &zip[at + 4], sizeof e.header);
        e.name.assign(reinterpret_cast<const char*>(&zip[at + 30]), e.header.nameLength);
        e.dataOffset = static_cast<uint32_t>(at + 30 + e.header.nameLength + e.header.extraLength);
        entries.push_back(e);
        at = e.dataOffset + e.header.compressedSize;
        if (e.header.bitFlags & 8) {
            // Bit 3 puts a descriptor after the data: 12 bytes of CRC and sizes, plus 4 when it
            // carries its own signature.
            at += std::memcmp(&zip[at], "PK\x07\x08", 4) == 0 ? 16 : 12;
        }
    }
    return entries;
}

class Decrypt : public ::testing::Test {
  protected:
    void SetUp() override { folder = StartBlockIoTest(); }
    void TearDown() override { CloseEntryFiles(); }

    // Files of text and of incompressible bytes, zipped by Info-ZIP with the password.
    Bytes MakeArchive(const std::string& options, const std::string& password) {
        // a.txt is cleared and refilled on each call; its repetitive lines compress, unlike the
        // pseudo-random bytes of b.bin.
        files["a.txt"] = Bytes();
        for (int i = 0; i < 400; ++i) {
            const std::string line = "line " + std::to_string(i) + " of the text file\n";
            files["a.txt"].insert(files["a.txt"].end(), line.begin(), line.end());
        }
        uint32_t x = 12345;
        for (int i = 0; i < 5000; ++i) {
            x = x * 1103515245u + 12345u;
            files["b.bin"].push_back(static_cast<uint8_t>(x >> 24));
        }
        for (const auto& f : files) {
            WriteHostFile(folder + "/" + f.first, f.second);
        }
        // Needs a zip program on the shell path: -q silences it, the options pick the method (-0
        // stores, a higher digit deflates) and -P passes the password.
        const std::string command = "cd '" + folder + "' && zip -q " + options + " -P '" +
                                    password + "' archive.zip a.txt b.bin";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadHostFile(folder + "/archive.zip");
    }

    // Tests the password on the entry and, when it passes, writes the entry's data; *decoded is
    // then the decoder's answer.
    int TryEntry(const ZipEntry& e, const char* password, Bytes* output, int* decoded) {
        CloseEntryFiles();
        OpenEntryFiles("archive.zip", e.dataOffset, "out.bin");
        ExtractState.localHeader = e.header;
        ExtractState.encrypted = e.header.bitFlags & 1;
        ExtractState.dataDescriptor = (e.header.bitFlags >> 3) & 1;
        ExtractState.password = const_cast<char*>(password);
        const int passed = VerifyEntryPassword();
        if (passed) {
            // Passing consumes the 12-byte encryption header, so the size left for the decoder
            // covers the data alone.
            EXPECT_EQ(static_cast<uint32_t>(ExtractState.localHeader.compressedSize),
                      e.header.compressedSize - 12);
            *decoded = WriteCurrentEntry(e.header.method);
            CloseEntryFiles();
            *output = ReadHostFile(folder + "/out.bin");
        }
        return passed;
    }

    std::string folder;
    std::map<std::string, Bytes> files;
};

} // namespace

TEST_F(Decrypt, InfoZipEntriesDecryptToTheirFilesWithTheRightPasswordOnly) {
    struct Case {
        const char* options;
        const char* password;
        const char* wrong;
    };
    const Case cases[] = {
        {"-6", "secret", "Secret"},                   // deflated; only the case differs
        {"-0", "secret", "secret "},                  // stored
        {"-9", "p\xE4ss w\xF6rd", "p\xC4ss w\xD6rd"}, // ANSI bytes beyond ASCII, as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Bytes zip = MakeArchive(c.options, c.password);
        const std::vector<ZipEntry> entries = LocalEntries(zip);
        ASSERT_EQ(entries.size(), 2u);
        // Both entries in a row: the keys start again at each header.
        for (const ZipEntry& e : entries) {
            SCOPED_TRACE(e.name);
            ASSERT_EQ(e.header.bitFlags & 1, 1);
            Bytes output;
            int decoded = -1;
            ASSERT_EQ(TryEntry(e, c.password, &output, &decoded), 1);
            EXPECT_EQ(decoded, INFLATE_OK);
            EXPECT_TRUE(output == files[e.name]);
            // Writing leaves the CRC of the decrypted output in CrcState, and it must match the
            // header's.
            EXPECT_EQ(CrcState.value, static_cast<uint32_t>(e.header.crc));
            // A wrong password fails the check, but for the one header in 256 whose check byte
            // it happens to meet (Info-ZIP's headers are random, so that is one run in about 40
            // here); then the data comes out wrong, and a deflated entry may not even decode.
            if (TryEntry(e, c.wrong, &output, &decoded) == 1) {
                EXPECT_FALSE(output == files[e.name]);
            }
        }
    }
}

// Encrypts like the scheme's writers, for headers whose check byte the test chooses.
Bytes EncryptForTest(const char* password, Bytes plain) {
    uint32_t k[3] = {0x12345678, 0x23456789, 0x34567890};
    auto crc = [](uint32_t c, uint8_t b) {
        c ^= b;
        for (int i = 0; i < 8; ++i) {
            // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is folded in only for a set bit, without a branch.
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return c;
    };
    auto update = [&](uint8_t b) {
        k[0] = crc(k[0], b);
        k[1] = (k[1] + (k[0] & 0xFF)) * 134775813u + 1;
        k[2] = crc(k[2], static_cast<uint8_t>(k[1] >> 24));
    };
    for (const char* p = password; *p; ++p) {
        update(static_cast<uint8_t>(*p));
    }
    for (uint8_t& b : plain) {
        const uint32_t t = (k[2] | 2) & 0xFFFF;
        const uint8_t plainByte = b;
        // The key-stream byte comes from the low 16 bits of key 2 with bit 1 forced on. The keys
        // are then updated with the plain byte, as the decrypter must also do after decrypting.
        b = static_cast<uint8_t>(b ^ ((t * (t ^ 1)) >> 8));
        update(plainByte);
    }
    return plain;
}

TEST_F(Decrypt, TheCheckByteIsTheTimesHighByteWithADescriptorElseTheCrcs) {
    struct Case {
        int descriptor;
        uint8_t checkByte;
        int expected;
    };
    // modTime 0xA31B, crc 0xFD015805.
    const Case cases[] = {{1, 0xA3, 0}, {1, 0xFD, -1}, {0, 0xFD, 0}, {0, 0xA3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.descriptor << " " << int(c.checkByte));
        Bytes header = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, c.checkByte};
        header = EncryptForTest("pw", header);
        ExtractState.localHeader.modTime = 0xA31B;
        ExtractState.localHeader.crc = 0xFD015805;
        ExtractState.dataDescriptor = c.descriptor;
        ExtractState.password = const_cast<char*>("pw");
        EXPECT_EQ(TestCryptHeader(header.data()), c.expected);
    }
}

TEST_F(Decrypt, NoPasswordReadsNothing) {
    WriteHostFile(folder + "/archive.zip", Bytes(100, 0));
    OpenEntryFiles("archive.zip", 0, "out.bin");
    ExtractState.localHeader.compressedSize = 50;
    const int reads = HostReadCallCount();
    // With no password set in this test, the check answers 0 before reading and leaves the size as
    // it was.
    EXPECT_EQ(VerifyEntryPassword(), 0);
    EXPECT_EQ(HostReadCallCount(), reads);
    EXPECT_EQ(static_cast<uint32_t>(ExtractState.localHeader.compressedSize), 50u);
}

TEST_F(Decrypt, AShortHeaderIsReadError14) {
    // Eleven bytes is one short of the header, so the read fails. The failure then jumps back to
    // the recovery point with JUMP_ABORT instead of returning, after one message box that names
    // the program path and ends with error 14.
    WriteHostFile(folder + "/archive.zip", Bytes(11, 0));
    OpenEntryFiles("archive.zip", 0, "out.bin");
    std::strcpy(ExtractState.programPath, "C:\\SETUP.EXE");
    ExtractState.password = const_cast<char*>("pw");
    ExtractState.localHeader.compressedSize = 50;
    const int code = RunUnderRecoveryPoint(
        [](void*) {
            VerifyEntryPassword();
            return 0;
        },
        nullptr);
    EXPECT_EQ(code, JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    const std::string& text = HostMessageBoxes()[0].text;
    EXPECT_NE(text.find("C:\\SETUP.EXE"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 5), " <14>") << text;
}
