#include "engine/engine_start.h"

#include "base/extract_state.h"
#include "base/failure.h"
#include "base/io_buffers.h"
#include "base/message_table.h"
#include "base/records.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/support/engine_run_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char kHeaderCorrupt[] =
    "Kolbex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
const char kDamaged[] = "Zip file is damaged, truncated, or has been changed since it was "
                        "created.   If you downloaded this file, try downloading again.";

std::vector<std::string> One(const char* text) {
    return std::vector<std::string>{text};
}

TEST(EngineStart, ReadyEngineHasItsTableBuffersAndConfiguration) {
    EngineSession session;
    ImageSpec spec(SimpleZip({StoredEntry("a", "b")}));
    spec.withConfig = true;
    spec.config = {"C:\\Target", "ignored", "Read me first", "Title", "Made today"};
    spec.flags = SF_CUSTOM_TITLE;
    session.WriteImage(spec);
    ASSERT_EQ(session.Start(), 0);
    EXPECT_TRUE(session.Boxes().empty());
    EXPECT_STREQ(GetMessageText(MSG_BAD_METHOD), "Unsupported compression method");
    EXPECT_STREQ(ExtractState.targetFolder, "C:\\Target");
    ASSERT_NE(UiState.preMessage, nullptr);
    EXPECT_STREQ(UiState.preMessage, "Read me first");
    EXPECT_STREQ(UiState.customTitle, "Title");
    EXPECT_STREQ(UiState.creationText, "Made today");
    EXPECT_EQ(ExtractState.currentDisk, 1);
    EXPECT_EQ(ExtractState.spanned, 0);
    EXPECT_NE(IoBuffers.window, nullptr);
    EXPECT_NE(IoBuffers.inputBuffer, nullptr);
    EXPECT_NE(IoBuffers.outputBuffer, nullptr);
    EXPECT_EQ(IoBuffers.memoryMode, 0);
}

// The destinations are fixed blocks: a string too long is cut to fit; strings that the block's
// end cuts off are empty; the title needs its flag.
TEST(EngineStart, ConfigurationStringsFitTheirDestinations) {
    struct Case {
        const char* what;
        Bytes raw;
        uint32_t flags;
        std::string folder;
        bool preMessage;
        std::string title;
        std::string creation;
    } cases[] = {
        {"five empty strings", Bytes(5, 0), SF_CUSTOM_TITLE, "", false, "", ""},
        {"title without its flag", BytesOf(std::string("f\0r\0\0T\0c", 9)), 0, "f", false, "", "c"},
        {"cut by the block's end", BytesOf(std::string("folder\0res", 10)), SF_CUSTOM_TITLE,
         "folder", false, "", ""},
        {"too long", BytesOf(std::string(300, 'F') + '\0' + '\0' + '\0' + std::string(80, 'T')),
         SF_CUSTOM_TITLE, std::string(260, 'F'), false, std::string(64, 'T'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineSession session;
        ImageSpec spec(SimpleZip({}));
        spec.configRaw = c.raw;
        spec.flags = c.flags;
        session.WriteImage(spec);
        ASSERT_EQ(session.Start(), 0);
        EXPECT_EQ(ExtractState.targetFolder, c.folder);
        EXPECT_EQ(UiState.preMessage != nullptr, c.preMessage);
        EXPECT_EQ(UiState.customTitle, c.title);
        EXPECT_EQ(UiState.creationText, c.creation);
    }
}

TEST(EngineStart, ConfigurationBlockOf1256BytesIsReadAndOneMoreIsCorrupt) {
    for (size_t size : {1256u, 1257u}) {
        EngineSession session;
        ImageSpec spec(SimpleZip({}));
        spec.configRaw = Bytes(size, 'a');
        session.WriteImage(spec);
        const int code = session.Start();
        if (size == 1256) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(std::string(ExtractState.targetFolder), std::string(260, 'a'));
        } else {
            EXPECT_EQ(code, JUMP_ABORT);
            EXPECT_EQ(session.Boxes(), One(kHeaderCorrupt));
        }
    }
}

TEST(EngineStart, EndRecordTest) {
    struct Case {
        const char* what;
        int64_t endRecordOffset; // -1: where it is
        int code;
    } cases[] = {
        {"where it is", -1, 0},
        {"no test", 0, 0},
        {"elsewhere", 3, JUMP_ABORT},
        {"beyond the file", 1 << 20, JUMP_ABORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineSession session;
        session.WriteImage(SimpleZip({StoredEntry("x", "y")}));
        if (c.endRecordOffset >= 0) {
            ParameterRecord.endRecordOffset = static_cast<uint32_t>(c.endRecordOffset);
        }
        EXPECT_EQ(session.Start(), c.code);
        EXPECT_EQ(session.Boxes(), c.code == 0 ? std::vector<std::string>{} : One(kDamaged));
    }
}

// An end-record offset past 2 GB is no position a seek from the start can reach. Here the
// configuration block is read last, so the file stands at the payload, which is only an end
// record: a failed seek taken for a good one would find it there.
TEST(EngineStart, AnEndRecordOffsetNoSeekReachesIsDamage) {
    for (uint32_t offset : {0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(offset);
        EngineSession session;
        ImageSpec spec(SimpleZip({}));
        spec.withConfig = true;
        spec.config = {"C:\\out", "", "", "", ""};
        session.WriteImage(spec);
        ASSERT_EQ(session.Start(), 0) << "where it is";
        session.Restart();
        ParameterRecord.endRecordOffset = offset;
        EXPECT_EQ(session.Start(), JUMP_ABORT);
        EXPECT_EQ(session.Boxes(), One(kDamaged));
    }
}

TEST(EngineStart, MissingImageOrWrongStubCrcIsAHeaderCorruptFailure) {
    EngineSession session;
    session.WriteImage(SimpleZip({}));
    ParameterRecord.stubCrc = 0x12345678; // and the stub part holds no record to find
    EXPECT_EQ(session.Start(), JUMP_ABORT);
    EXPECT_EQ(session.Boxes(), One(kHeaderCorrupt));

    EngineSession missing;
    std::strcpy(ExtractState.programPath, "C:\\absent.exe");
    EXPECT_EQ(missing.Start(), JUMP_ABORT);
    EXPECT_EQ(missing.Boxes(), One(kHeaderCorrupt));
}

// Allocations come in order: the window, the two I/O blocks, the unpack buffer, then the decoder's
// tables (its own tests cover those), the long-lived table and last the pre-extraction message.
// Each missing block of the engine's but the last ends start-up in the header-corrupt box;
// without the last there is simply no pre-extraction message.
TEST(EngineStart, EveryMissingBlockIsReported) {
    ImageSpec spec(SimpleZip({}));
    spec.withConfig = true;
    spec.config = {"", "", "message", "", ""};
    int total = 0;
    {
        EngineSession session;
        session.WriteImage(spec);
        const int before = HostAllocationCount();
        ASSERT_EQ(session.Start(), 0);
        total = HostAllocationCount() - before;
    }
    for (int nth : {1, 2, 3, 4, total - 1, total}) {
        SCOPED_TRACE(nth);
        EngineSession session;
        session.WriteImage(spec);
        HostFailAllocationAt(nth);
        const int code = session.Start();
        if (nth < total) {
            EXPECT_EQ(code, JUMP_ABORT);
            EXPECT_EQ(session.Boxes(), One(kHeaderCorrupt));
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(UiState.preMessage, nullptr);
        }
    }
}

// A packed table that unpacks to 5617 bytes fits; one byte more reaches the guards.
TEST(EngineStart, UnpackedTableMustEndBeforeTheGuardBytes) {
    const MessageTableData saved = MessageTable;
    for (size_t size : {5617u, 5618u, 9000u}) {
        SCOPED_TRACE(size);
        const Bytes packed = DeflateRaw(Bytes(size, 'm'));
        EngineSession session;
        session.WriteImage(SimpleZip({}));
        MessageTable.packed = packed.data();
        MessageTable.packedLength = static_cast<uint32_t>(packed.size());
        const int code = session.Start();
        MessageTable.packed = saved.packed;
        MessageTable.packedLength = saved.packedLength;
        EXPECT_EQ(code, size == 5617 ? 0 : JUMP_ABORT);
        if (code != 0) {
            EXPECT_EQ(session.Boxes(), One(kHeaderCorrupt));
        }
    }
}

TEST(EngineStart, ShutdownReleasesBlocksAndClosesFilesOnce) {
    EngineSession session;
    session.WriteImage(SimpleZip({StoredEntry("f", "g")}));
    const int liveBefore = HostLiveAllocations();
    ASSERT_EQ(session.Start(), 0);
    EXPECT_EQ(HostOpenFileCount(), 1);
    session.Shutdown();
    EXPECT_EQ(HostOpenFileCount(), 0);
    EXPECT_EQ(ExtractState.archiveFile, 0);
    EXPECT_EQ(IoBuffers.window, nullptr);
    // Only the message table outlives the engine: start-up's caller releases it.
    EXPECT_EQ(HostLiveAllocations(), liveBefore + 1);
    session.Shutdown();
    EXPECT_EQ(HostOpenFileCount(), 0);
}

// The password and the keys derived from it are as good as each other: neither outlives the
// engine.
TEST(EngineStart, ShutdownWipesThePasswordAndTheKeys) {
    EngineSession session;
    session.WriteImage(SimpleZip({StoredEntry("f", "g")}));
    ASSERT_EQ(session.Start(), 0);
    const int liveBefore = HostLiveAllocations();
    SetPassword("secret");
    CipherKeys = CipherKeysData{1, 2, 3};
    session.Shutdown();
    EXPECT_EQ(ExtractState.password, nullptr);
    EXPECT_EQ(CipherKeys.key0 | CipherKeys.key1 | CipherKeys.key2, 0u);
    EXPECT_LE(HostLiveAllocations(), liveBefore) << "the password's block went back";
}

} // namespace
