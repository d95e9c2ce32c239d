/*
 * Compares the layout of the records the program reads, from its own file and from ZIP archives,
 * with fixed byte offsets, then checks the built-in parameter record and the signature tables.
 * Each offset row names its field, so a failing row shows which member moved. The signature test
 * scans the raw tables for any whole four-byte signature before calling AssembleSignatures, then
 * expects ZipSignatures to hold each one complete, so ZipSignatures is expected to be whole only
 * after that call.
 */
#include "base/records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

// Where each field that the program reads lies in its record, as the creating tool and the ZIP
// format write them.
TEST(Records, FieldsLieAtTheirFileOffsets) {
    struct Case {
        const char* field;
        size_t offset;
        size_t expected;
    };
    // Offsets are byte counts from the start of each record; entryPointRva at 54 is not a multiple
    // of 4, so a uint32_t there holds only if the structure is packed.
    const Case cases[] = {
        {"ParameterRecord.stubCrc", offsetof(ParameterRecordData, stubCrc), 8},
        {"ParameterRecord.payloadOffset", offsetof(ParameterRecordData, payloadOffset), 12},
        {"ParameterRecord.configOffset", offsetof(ParameterRecordData, configOffset), 16},
        {"ParameterRecord.endRecordOffset", offsetof(ParameterRecordData, endRecordOffset), 20},
        {"ParameterRecord.totalUncompressed", offsetof(ParameterRecordData, totalUncompressed), 24},
        {"ParameterRecord.flags", offsetof(ParameterRecordData, flags), 28},
        {"ParameterRecord.completeMark", offsetof(ParameterRecordData, completeMark), 42},
        {"ParameterRecord.entryPointRva", offsetof(ParameterRecordData, entryPointRva), 54},
        {"LocalHeader.bitFlags", offsetof(LocalHeader, bitFlags), 2},
        {"LocalHeader.method", offsetof(LocalHeader, method), 4},
        {"LocalHeader.modTime", offsetof(LocalHeader, modTime), 6},
        {"LocalHeader.modDate", offsetof(LocalHeader, modDate), 8},
        {"LocalHeader.crc", offsetof(LocalHeader, crc), 10},
        {"LocalHeader.compressedSize", offsetof(LocalHeader, compressedSize), 14},
        {"LocalHeader.uncompressedSize", offsetof(LocalHeader, uncompressedSize), 18},
        {"LocalHeader.nameLength", offsetof(LocalHeader, nameLength), 22},
        {"LocalHeader.extraLength", offsetof(LocalHeader, extraLength), 24},
        {"CentralHeader.nameLength", offsetof(CentralHeader, nameLength), 24},
        {"CentralHeader.extraLength", offsetof(CentralHeader, extraLength), 26},
        {"CentralHeader.commentLength", offsetof(CentralHeader, commentLength), 28},
        {"EndRecord.commentLength", offsetof(EndRecord, commentLength), 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.offset, c.expected) << c.field;
    }
}

TEST(Records, ParameterRecordReadsItsUnalignedEntryPointFromTheBytes) {
    // The creating tool writes the field into the file's bytes; the program reads it in place.
    ParameterRecordData record{};
    // Little-endian bytes written straight into offset 54, bypassing the member, so the read below
    // checks offset and byte order together: 78 56 34 12 must read as 0x12345678.
    const uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + 54, bytes, 4);
    const uint32_t entryPointRva = record.entryPointRva; // a packed field is read by value only
    EXPECT_EQ(entryPointRva, 0x12345678u);
}

TEST(Records, StubCarriesItsMarkerAndIsNotYetComplete) {
    const uint8_t marker[8] = {'J', 'Q', 'X', 0x01, 's', 'f', 'x', 0x02};
    EXPECT_EQ(std::memcmp(ParameterRecord.marker, marker, 8), 0);
    // Copied into a local first because EXPECT_EQ takes its arguments by reference, which cannot
    // bind to a packed member.
    const uint16_t completeMark = ParameterRecord.completeMark;
    EXPECT_EQ(completeMark, 0) << "only the creating tool completes a stub";
}

// Rows follow the SIG_ enumerator order, since row sig is compared with ZipSignatures[sig] below.
const uint8_t kSignatures[SIG_COUNT][4] = {
    {'P', 'K', 0x03, 0x04}, // SIG_LOCAL_HEADER
    {'P', 'K', 0x01, 0x02}, // SIG_CENTRAL_HEADER
    {'P', 'K', 0x05, 0x06}, // SIG_END_RECORD
    {'P', 'K', 0x07, 0x08}, // SIG_SPANNING
    {'P', 'K', '0', '0'},   // SIG_SPANNING_TEMP
};

TEST(Records, SignaturesAreWholeOnlyOnceAssembled) {
    const uint8_t* tails = &SignatureTails[0][0];
    // The window slides one byte at a time over the whole table as one flat run, so a signature
    // split across two rows is caught too.
    for (size_t i = 0; i + 4 <= sizeof SignatureTails; ++i) {
        for (const uint8_t* signature : kSignatures) {
            EXPECT_NE(std::memcmp(tails + i, signature, 4), 0) << "at byte " << i;
        }
    }
    const uint8_t* record = reinterpret_cast<const uint8_t*>(&ParameterRecord);
    // The parameter record gets the same scan, so no whole signature may appear in its bytes
    // either.
    for (size_t i = 0; i + 4 <= sizeof ParameterRecord; ++i) {
        for (const uint8_t* signature : kSignatures) {
            EXPECT_NE(std::memcmp(record + i, signature, 4), 0) << "record byte " << i;
        }
    }

    // From here every index 0 to SIG_COUNT - 1 must hold its full signature.
    AssembleSignatures();
    for (int sig = 0; sig < SIG_COUNT; ++sig) {
        EXPECT_EQ(std::memcmp(ZipSignatures[sig], kSignatures[sig], 4), 0) << "SIG_ " << sig;
    }
}

} // namespace
