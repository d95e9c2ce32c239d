// The image checks run on images that the creating tool made and on files made by hand, through
// the host file layer.
#include "engine/self_check.h"

#include "base/crc32.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/records.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/unit/mksfx_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace {

// The tests place this marker by hand to fix where the record lies; the four bytes right after it
// are counted as zero by the CRC check, as the hand-made cases below show.
const uint8_t kMarker[8] = {'J', 'Q', 'X', 0x01, 's', 'f', 'x', 0x02};

// Carries the two arguments through the void* context that RunUnderRecoveryPoint hands to its
// callback.
struct CrcCall {
    uint32_t length, expected;
};

// 0 is the success answer; a failed check shows up as the jump code RunUnderRecoveryPoint returns,
// JUMP_ABORT in these tests.
int CallCheckStubCrc(void* context) {
    const CrcCall* call = static_cast<const CrcCall*>(context);
    CheckStubCrc(call->length, call->expected, kMarker);
    return 0;
}

class SelfCheck : public ::testing::Test {
  protected:
    // Drive C is mapped to a fresh folder so that C:\image.exe names a real file; FailureJump is
    // cleared so no recovery point from an earlier test is left behind, and the CRC table is built
    // before any check runs.
    void SetUp() override {
        HostReset();
        FailureJump = nullptr;
        UiState.mainDialog = nullptr;
        dir = MakeTempFolder("selfcheck");
        HostMapDrive('C', dir);
        std::strcpy(ExtractState.programPath, "C:\\image.exe");
        // Off by default, so the stretch starts at byte 0 unless a test passes
        // SF_CRC_AFTER_HEADERS.
        ParameterRecord.flags = 0;
        BuildCrcTable();
    }
    void TearDown() override {
        FailureJump = nullptr;
        RunCommand("rm -rf " + Quote(dir));
    }

    // Runs the CRC check on `image` as the program's file; answers 0 or the jump code, and
    // checks that a failure showed the header-corrupt box and left nothing behind.
    int CheckCrc(const Bytes& image, uint32_t length, uint32_t expected, uint32_t flags = 0) {
        WriteFileBytes(dir + "/image.exe", image);
        ParameterRecord.flags = flags;
        // The image is opened under the program's own path into ExtractState.archiveFile before
        // the call and closed after it, whether the check passed or failed.
        ExtractState.archiveFile = _lopen(ExtractState.programPath, OF_READ);
        EXPECT_NE(ExtractState.archiveFile, HFILE_ERROR);
        // Taken before the call: a failure must add exactly one box, and allocations must come
        // back to this count either way.
        size_t boxes = HostMessageBoxes().size();
        int live = HostLiveAllocations();
        CrcCall call = {length, expected};
        int code = RunUnderRecoveryPoint(CallCheckStubCrc, &call);
        _lclose(ExtractState.archiveFile);
        EXPECT_EQ(HostLiveAllocations(), live) << "the copy must be released";
        EXPECT_EQ(HostMessageBoxes().size(), boxes + (code != 0 ? 1 : 0));
        if (code != 0) {
            EXPECT_NE(HostMessageBoxes().back().text.find("header corrupt"), std::string::npos);
        }
        return code;
    }

    // A stub (PE32+ when plus is set), a zip of a 500-line text file, then mksfx with the options;
    // answers the bytes of the made image.
    Bytes MakeImage(bool plus, const std::string& options) {
        WriteFileBytes(dir + "/stub.exe", MakeTestStub(plus));
        RunCommand("cd " + Quote(dir) + " && seq 1 500 > a.txt && zip -q in.zip a.txt");
        CommandResult made = RunMksfx(options + " " + Quote(dir + "/stub.exe") + " " +
                                      Quote(dir + "/in.zip") + " " + Quote(dir + "/made.exe"));
        EXPECT_EQ(made.status, 0) << made.err;
        return ReadFileBytes(dir + "/made.exe");
    }

    std::string dir;
};

// zlib crc32 over the half-open range [from, to), e.g. Crc(file, 0, 100) covers all 100 bytes.
uint32_t Crc(const Bytes& b, size_t from, size_t to) {
    return static_cast<uint32_t>(crc32(0, b.data() + from, static_cast<uInt>(to - from)));
}

// Each image checks itself with its own record: payloadOffset as the stretch length and stubCrc as
// the expected value, which CrcState.value must then equal; the recorded entry point must also
// match the file's.
TEST_F(SelfCheck, ImagesOfTheCreatingToolPassTheirOwnChecks) {
    for (bool plus : {false, true}) {
        for (const char* options : {"--message Hello", "--crc-after-headers --message Hello"}) {
            SCOPED_TRACE(std::string(plus ? "PE32+ " : "PE32 ") + options);
            Bytes image = MakeImage(plus, options);
            RecordView r = ReadRecord(image);
            EXPECT_EQ(CheckCrc(image, r.payloadOffset, r.stubCrc, r.flags), 0);
            EXPECT_EQ(CrcState.value, r.stubCrc);
            ParameterRecord.entryPointRva = r.entryPointRva;
            EXPECT_EQ(CheckEntryPoint(), 1);
        }
    }
}

// One changed byte anywhere in the stub part is caught, except in the headers when the CRC
// starts after them; the payload is not this check's business.
TEST_F(SelfCheck, OneChangedByteInTheStubPartIsCaught) {
    // Header flips are caught only when the CRC starts at byte 0; the stub data, marker, record
    // and configuration block lie in the stretch in both modes.
    for (bool afterHeaders : {false, true}) {
        Bytes image =
            MakeImage(true, afterHeaders ? "--crc-after-headers --message Hi" : "--message Hi");
        RecordView r = ReadRecord(image);
        struct Flip {
            const char* where;
            size_t at;
            bool caughtAlways; // else caught only when the headers are hashed
        } flips[] = {
            {"DOS header", 2, false},
            {"entry point in the PE headers", 0x80 + 24 + 16, false},
            {"stub data", 0x300, true},
            {"the marker", TEST_STUB_RECORD_AT, true},
            {"payloadOffset in the record", TEST_STUB_RECORD_AT + 12, true},
            {"configuration block", r.configOffset, true},
        };
        for (const Flip& flip : flips) {
            SCOPED_TRACE(std::string(flip.where) + (afterHeaders ? ", after headers" : ""));
            Bytes changed = image;
            // XOR with 0x20 flips one bit, so the byte always differs from the original.
            changed[flip.at] ^= 0x20;
            bool caught = flip.caughtAlways || !afterHeaders;
            EXPECT_EQ(CheckCrc(changed, r.payloadOffset, r.stubCrc, r.flags),
                      caught ? JUMP_ABORT : 0);
        }
        // The stored CRC itself counts as zero, and the payload lies outside the stretch.
        for (size_t at : {size_t{TEST_STUB_RECORD_AT + 9}, size_t{r.payloadOffset + 10}}) {
            Bytes changed = image;
            changed[at] ^= 0x20;
            EXPECT_EQ(CheckCrc(changed, r.payloadOffset, r.stubCrc, r.flags), 0) << at;
        }
    }
}

TEST_F(SelfCheck, TheRecordAndTheStretchAtTheirLimits) {
    // Bytes vary with their position, so the CRC depends on where each byte lies.
    Bytes file(100);
    for (size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    // A marker in the last 8 bytes: its CRC field lies beyond the stretch, nothing is zeroed.
    Bytes last = file;
    // Marker at 92..99: its field would start at 100, outside a 100-byte stretch, so the plain CRC
    // of the whole file is expected.
    std::memcpy(&last[92], kMarker, 8);
    EXPECT_EQ(CheckCrc(last, 100, Crc(last, 0, 100)), 0);

    Bytes marked = file;
    // Marker at 20..27, so bytes 28..31 count as zero: the expected value is the CRC of a copy
    // with those four bytes cleared.
    std::memcpy(&marked[20], kMarker, 8);
    Bytes zeroed = marked;
    std::memset(&zeroed[28], 0, 4);
    uint32_t good = Crc(zeroed, 0, 100);
    EXPECT_EQ(CheckCrc(marked, 100, good), 0);

    struct Case {
        const char* what;
        Bytes image;
        uint32_t length, expected;
    } failures[] = {
        {"no marker", file, 100, Crc(file, 0, 100)},     {"wrong CRC", marked, 100, good ^ 1},
        {"stretch shorter than a marker", marked, 7, 0}, {"empty stretch", marked, 0, 0},
        {"stretch beyond the file", marked, 101, good},
    };
    // Each must end with JUMP_ABORT and the header-corrupt box: no marker, a CRC one bit off,
    // lengths of 7 and 0 that cannot hold the 8-byte marker, and a length one byte past the file.
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckCrc(c.image, c.length, c.expected), JUMP_ABORT);
    }
}

TEST_F(SelfCheck, CrcAfterHeadersNeedsHeadersInsideTheStretch) {
    // Marker at 300, so the zeroed field is 308..311; each case writes its e_lfanew at byte 60.
    Bytes image(400);
    std::memcpy(&image[300], kMarker, 8);
    struct Case {
        const char* what;
        uint32_t lfanew, length;
        int code;
    } cases[] = {
        {"section table inside", 0x40, 400, 0},
        {"section table at the very end", 400 - 248, 400, 0},
        {"section table beyond the end", 400 - 247, 400, JUMP_ABORT},
        {"e_lfanew so large the sum wraps", 0xFFFFFFF0u, 400, JUMP_ABORT},
        {"stretch shorter than the DOS header", 0x40, 63, JUMP_ABORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = image;
        std::memcpy(&file[60], &c.lfanew, 4);
        Bytes zeroed = file;
        std::memset(&zeroed[308], 0, 4);
        // The stretch starts where GetSectionTableOffset puts the section table, e_lfanew + 248.
        // For 152 the start is 400, the CRC of an empty range; for 153 it is 401, past the end.
        uint32_t start = c.lfanew + 248;
        // start >= 248 catches a wrapped sum: 0xFFFFFFF0 + 248 wraps to 232. A start the stretch
        // cannot reach expects 0, and the check must fail for it.
        uint32_t expected = start <= c.length && start >= 248 ? Crc(zeroed, start, c.length) : 0;
        EXPECT_EQ(CheckCrc(file, c.length, expected, SF_CRC_AFTER_HEADERS), c.code);
    }
    std::memcpy(&image[60], "\x80\0\0\0", 4);
    EXPECT_EQ(GetSectionTableOffset(image.data()), 0x80u + 248);
}

// An allocation failure must end like a corrupt header, with the same box, JUMP_ABORT and no block
// left allocated.
TEST_F(SelfCheck, NoMemoryForTheCopyIsACorruptHeader) {
    Bytes image(64);
    std::memcpy(&image[10], kMarker, 8);
    HostFailAllocationAt(1);
    EXPECT_EQ(CheckCrc(image, 64, 0), JUMP_ABORT);
}

// 1 only when the file's entry point equals ParameterRecord.entryPointRva; a file cut one byte
// short of the 248 bytes after e_lfanew, or shorter than the DOS header, answers 0. Every run must
// close each file it opened and free each block.
TEST_F(SelfCheck, EntryPointIsComparedOrTheCheckAnswersZero) {
    Bytes stub = MakeTestStub(false);
    uint32_t lfanew = 0x80;
    struct Case {
        const char* what;
        Bytes file;
        uint32_t expected;
        int answer;
    } cases[] = {
        {"entry point equal", stub, TEST_STUB_ENTRY, 1},
        {"entry point differs", stub, TEST_STUB_ENTRY + 1, 0},
        {"file ends inside the NT headers", Bytes(stub.begin(), stub.begin() + lfanew + 247),
         TEST_STUB_ENTRY, 0},
        {"shorter than the DOS header", Bytes(stub.begin(), stub.begin() + 63), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(dir + "/image.exe", c.file);
        ParameterRecord.entryPointRva = c.expected;
        int live = HostLiveAllocations();
        EXPECT_EQ(CheckEntryPoint(), c.answer);
        EXPECT_EQ(HostOpenFileCount(), 0);
        EXPECT_EQ(HostLiveAllocations(), live);
    }
    // NT headers beyond the end of the file, also past 2 GB where a signed seek answer is -1.
    for (uint32_t far : {0x10000u, 0xFFFFFFFFu}) {
        Bytes file = stub;
        std::memcpy(&file[60], &far, 4);
        WriteFileBytes(dir + "/image.exe", file);
        ParameterRecord.entryPointRva = U32At(file, 64 + 40);
        EXPECT_EQ(CheckEntryPoint(), 0) << far;
    }
    // A path with no file behind it answers 0 too.
    std::strcpy(ExtractState.programPath, "C:\\missing.exe");
    EXPECT_EQ(CheckEntryPoint(), 0);
}

} // namespace
