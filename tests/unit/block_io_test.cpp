#include "engine/block_io.h"

#include "base/crc32.h"
#include "engine/decrypt.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "engine/progress.h"
#include "base/records.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "inflate/huff_table.h"
#include "inflate/inflate_stream.h"
#include "platform/host/host_control.h"
#include "tests/support/inflate_zlib_reference.h"
#include "tests/unit/block_io_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

Bytes Pattern(size_t size, uint32_t seed) {
    Bytes out(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>(seed >> 23);
    }
    return out;
}

// One final stored block holding data (at most 65535 bytes).
Bytes StoredStream(const Bytes& data) {
    const uint16_t n = static_cast<uint16_t>(data.size());
    Bytes s(5 + data.size());
    s[0] = 1;
    s[1] = static_cast<uint8_t>(n);
    s[2] = static_cast<uint8_t>(n >> 8);
    s[3] = static_cast<uint8_t>(~n);
    s[4] = static_cast<uint8_t>(~n >> 8);
    std::copy(data.begin(), data.end(), s.begin() + 5);
    return s;
}

int RunArmed(void (*body)()) {
    return RunUnderRecoveryPoint(
        [](void* context) {
            reinterpret_cast<void (*)()>(context)();
            return 0;
        },
        reinterpret_cast<void*>(body));
}

class BlockIo : public ::testing::Test {
  protected:
    void SetUp() override { folder = StartBlockIoTest(); }
    void TearDown() override {
        CloseEntryFiles();
        FailureJump = nullptr;
    }
    // The archive file is data itself; the entry is all of it.
    void StartEntry(const Bytes& data) {
        WriteHostFile(folder + "/archive.bin", data);
        OpenEntryFiles("archive.bin", 0, "out.bin");
        ExtractState.localHeader.compressedSize = static_cast<uint32_t>(data.size());
    }
    std::string folder;
};

} // namespace

TEST_F(BlockIo, RefillsTakeAtMostABlockAndStopAtTheEntrysEnd) {
    StartEntry(Pattern(3000, 1));
    ExtractState.localHeader.compressedSize = 0;
    StartFileOutput();
    uint16_t byte = 0xABCD;
    EXPECT_EQ(NextInputByte(&byte), 0);
    EXPECT_EQ(byte, 0xABCD);
    EXPECT_EQ(HostReadCallCount(), 0);

    const Bytes data = Pattern(2049, 2);
    StartEntry(data);
    StartFileOutput();
    ASSERT_EQ(NextInputByte(&byte), 8);
    EXPECT_EQ(byte, data[0]);
    EXPECT_EQ(IoBuffers.inputLeft, 2047);
    EXPECT_EQ(static_cast<uint32_t>(ExtractState.localHeader.compressedSize), 1u);
    for (size_t i = 1; i < 2049; ++i) {
        ASSERT_EQ(NextInputByte(&byte), 8);
        ASSERT_EQ(byte, data[i]);
    }
    EXPECT_EQ(IoBuffers.inputLeft, 0);
    EXPECT_EQ(NextInputByte(&byte), 0);
    EXPECT_EQ(static_cast<uint32_t>(ExtractState.localHeader.compressedSize), 0u);
    EXPECT_EQ(HostReadCallCount(), 2);
}

TEST_F(BlockIo, AShortOrFailedReadOnASingleArchiveIsReadError2) {
    struct Case {
        const char* name;
        uint32_t declared; // the archive holds 3000 bytes
        int failRead;
    };
    const Case cases[] = {{"ends inside the entry", 5000, 0},
                          {"ends inside the second refill", 3001, 0},
                          {"read fails", 100, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder = StartBlockIoTest();
        std::strcpy(ExtractState.programPath, "C:\\SETUP.EXE");
        StartEntry(Pattern(3000, 3));
        ExtractState.localHeader.compressedSize = c.declared;
        HostFailReadAt(c.failRead);
        StartFileOutput();
        EXPECT_EQ(RunArmed([] {
                      uint16_t byte;
                      while (NextInputByte(&byte) == 8) {
                      }
                  }),
                  JUMP_ABORT);
        ASSERT_EQ(HostMessageBoxes().size(), 1u);
        const std::string& text = HostMessageBoxes()[0].text;
        EXPECT_NE(text.find("C:\\SETUP.EXE"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - 4), " <2>") << text;
        CloseEntryFiles();
    }
}

// A set of two disks in drive A:, the second put in before the refill that needs it.
TEST_F(BlockIo, SpannedDataRunsOnFromTheNextDisk) {
    struct Case {
        const char* name;
        size_t onFirstDisk;
        int encrypted;
    };
    const Case cases[] = {{"disk ends 100 bytes into a refill", 2048 + 100, 0},
                          {"disk ends at a refill boundary", 4096, 0},
                          {"encrypted stored data across the change", 3000, 1}};
    const Bytes plain = Pattern(6000, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder = StartBlockIoTest();
        Bytes data = plain;
        char password[] = "pw";
        Bytes header(12, 0x5A);
        if (c.encrypted) {
            // Encrypt by decrypting's inverse, one byte after the other.
            InitKeys(password);
            for (uint8_t& b : header) {
                const uint8_t p = b;
                b = static_cast<uint8_t>(b ^ KeystreamByte());
                UpdateKeys(p);
            }
            for (uint8_t& b : data) {
                const uint8_t p = b;
                b = static_cast<uint8_t>(b ^ KeystreamByte());
                UpdateKeys(p);
            }
            InitKeys(password);
            DecryptBytes(header.data(), 12);
        }
        const std::string disk1 = folder + "/disk1", disk2 = folder + "/disk2";
        std::filesystem::create_directories(disk1);
        std::filesystem::create_directories(disk2);
        WriteHostFile(disk1 + "/SETUP.ZIP", Bytes(data.begin(), data.begin() + c.onFirstDisk));
        WriteHostFile(disk2 + "/SETUP.ZIP", Bytes(data.begin() + c.onFirstDisk, data.end()));
        HostMapDrive('A', disk1);
        HostSetVolumeLabel('A', "PKBACK# 001");
        std::strcpy(ExtractState.programPath, "A:\\SETUP.EXE");
        ExtractState.spanned = 1;
        ExtractState.spanExe = 0;
        ExtractState.currentDisk = 1;
        ExtractState.encrypted = c.encrypted;
        ExtractState.archiveFile = _lopen("A:\\SETUP.ZIP", OF_READ);
        std::strcpy(ExtractState.outputPath, "T:\\out.bin");
        ExtractState.outputFile = _lcreat(ExtractState.outputPath, 0);
        ExtractState.localHeader.compressedSize = static_cast<uint32_t>(data.size());
        HostMapDrive('A', disk2);
        HostSetVolumeLabel('A', "PKBACK# 002");

        EXPECT_EQ(WriteCurrentEntry(0), 0);
        EXPECT_EQ(ExtractState.currentDisk, 2);
        EXPECT_TRUE(HostMessageBoxes().empty());
        CloseEntryFiles();
        EXPECT_TRUE(ReadHostFile(folder + "/out.bin") == plain);
    }
}

TEST_F(BlockIo, FileModeOnAZeroFilledRecordWritesEveryByte) {
    const Bytes data = Pattern(40000, 5);
    const uint8_t* window = IoBuffers.window;
    uint8_t* input = IoBuffers.inputBuffer;
    uint8_t* output = IoBuffers.outputBuffer;
    IoBuffers = IoBuffersData{};
    IoBuffers.window = const_cast<uint8_t*>(window);
    IoBuffers.inputBuffer = input;
    IoBuffers.outputBuffer = output;
    // Also after an unpack that was unwound while memory mode was on.
    IoBuffers.memoryMode = 1;
    StartEntry(StoredStream(data));
    EXPECT_EQ(WriteCurrentEntry(8), INFLATE_OK);
    CloseEntryFiles();
    EXPECT_TRUE(ReadHostFile(folder + "/out.bin") == data);
}

TEST_F(BlockIo, MemoryModeTouchesNoFileCrcOrProgressAndReadsNoArchive) {
    const Bytes data = Pattern(9000, 6);
    const Bytes stream = StoredStream(data);
    // An archive entry is open and has data left: a memory stream must never draw on it.
    StartEntry(Pattern(4000, 7));
    CrcState.value = 0x12345678;
    ProgressState.bytesDone = 4096;
    Bytes target(9000 + 16, 0);
    for (size_t cut : {stream.size(), stream.size() - 3000}) {
        SCOPED_TRACE(cut);
        std::fill(target.begin(), target.end(), 0);
        const int result =
            UnpackToMemory(stream.data(), static_cast<uint32_t>(cut), target.data(), 9000);
        EXPECT_EQ(result, cut == stream.size() ? INFLATE_OK : INFLATE_BAD_DATA);
        // A stream that fails hands on nothing still in the window; a whole one everything.
        if (cut == stream.size()) {
            EXPECT_TRUE(std::equal(data.begin(), data.end(), target.begin()));
        }
        EXPECT_TRUE(
            std::all_of(target.begin() + 9000, target.end(), [](uint8_t b) { return b == 0; }));
    }
    EXPECT_EQ(IoBuffers.memoryMode, 0);
    EXPECT_EQ(HostReadCallCount(), 0);
    EXPECT_EQ(HostWriteCallCount(), 0);
    EXPECT_EQ(CrcState.value, 0x12345678u);
    EXPECT_EQ(ProgressState.bytesDone, 4096u);
    EXPECT_EQ(static_cast<uint32_t>(ExtractState.localHeader.compressedSize), 4000u);
}

// The decoder's own tests feed it from memory; here it reads compressed entries of every kind of
// block from the archive file, in refills that cut its input anywhere, and writes them with their
// CRC. An entry declared shorter than its stream is damage: the bytes after it are never read.
TEST_F(BlockIo, CompressedEntriesDecodeFromTheArchiveIntoTheirFileWithTheirCrc) {
    struct Case {
        const char* name;
        DataKind kind;
        int level;
        int strategy;
    };
    const Case cases[] = {
        {"stored", DATA_BINARY, 0, Z_DEFAULT_STRATEGY},
        {"fixed", DATA_TEXT, 6, Z_FIXED},
        {"dynamic text", DATA_TEXT, 9, Z_DEFAULT_STRATEGY},
        {"dynamic binary", DATA_BINARY, 1, Z_DEFAULT_STRATEGY},
        {"runs", DATA_RUNS, 6, Z_RLE},
        {"random, Huffman only", DATA_RANDOM, 6, Z_HUFFMAN_ONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeflateSettings settings;
        settings.level = c.level;
        settings.strategy = c.strategy;
        const Bytes data = MakeData(c.kind, 70001, 17);
        const Bytes stream = CompressRaw(data, settings);
        StartEntry(stream);
        EXPECT_EQ(WriteCurrentEntry(8), INFLATE_OK);
        EXPECT_EQ(CrcState.value, crc32(0, data.data(), static_cast<uInt>(data.size())));
        CloseEntryFiles();
        EXPECT_TRUE(ReadHostFile(folder + "/out.bin") == data);

        Bytes archive = stream;
        archive.insert(archive.end(), 4096, 0xA5);
        StartEntry(archive);
        ExtractState.localHeader.compressedSize = static_cast<uint32_t>(stream.size() - 2);
        EXPECT_EQ(WriteCurrentEntry(8), INFLATE_BAD_DATA);
        EXPECT_EQ(static_cast<uint32_t>(ExtractState.localHeader.compressedSize), 0u);
        CloseEntryFiles();
    }
}

// Packed streams unpacked in memory, whole, cut or damaged, never touch the entry's CRC, progress
// or files, whatever kind of block they hold.
TEST_F(BlockIo, MemoryModeLeavesTheEntryAloneForEveryKindOfStream) {
    const Bytes data = MakeData(DATA_TEXT, 9000, 3);
    DeflateSettings fixed;
    fixed.strategy = Z_FIXED;
    const Bytes streams[] = {CompressRaw(data, fixed), CompressRaw(data)};
    StartEntry(Pattern(4000, 7));
    CrcState.value = 0x12345678;
    ProgressState.bytesDone = 4096;
    Lcg rng{5};
    for (const Bytes& stream : streams) {
        std::vector<Bytes> inputs = {stream};
        for (size_t missing = 1; missing <= 3; ++missing) {
            inputs.emplace_back(stream.begin(), stream.end() - static_cast<ptrdiff_t>(missing));
        }
        for (int trial = 0; trial < 50; ++trial) {
            Bytes damaged = stream;
            damaged[rng.Next() % damaged.size()] ^= static_cast<uint8_t>(1 << (rng.Next() % 8));
            inputs.push_back(damaged);
        }
        for (const Bytes& input : inputs) {
            Bytes target(data.size());
            const int result = UnpackToMemory(input.data(), static_cast<uint32_t>(input.size()),
                                              target.data(), static_cast<uint32_t>(target.size()));
            if (&input == &inputs[0]) {
                EXPECT_EQ(result, INFLATE_OK);
                EXPECT_TRUE(target == data);
            }
        }
    }
    EXPECT_EQ(IoBuffers.memoryMode, 0);
    EXPECT_EQ(HostReadCallCount(), 0);
    EXPECT_EQ(HostWriteCallCount(), 0);
    EXPECT_EQ(CrcState.value, 0x12345678u);
    EXPECT_EQ(ProgressState.bytesDone, 4096u);
    EXPECT_EQ(static_cast<uint32_t>(ExtractState.localHeader.compressedSize), 4000u);
}

// Shown, the meter paints itself as it takes its position (its own tests count that paint), and
// the step adds no repaint of its own. Hidden, the step invalidates it and updates the dialog.
// Without a dialog nothing is sent or painted: a null window would repaint the whole screen.
TEST_F(BlockIo, TheMeterMovesEvery64KBytesToTheTruncatedPercentage) {
    enum Window { NONE, METER, DIALOG };
    struct Repaint {
        Window window;
        int update;
    };
    struct Case {
        uint32_t total;
        uint32_t startAt; // bytesDone and bytesAtUpdate before the 32 blocks
        int shown;
        bool withDialog;
        std::vector<WPARAM> positions;
        std::vector<Repaint> repaints;
    };
    const Case cases[] = {
        // 50,003,968: the first multiple past 50,000,000
        {100000000, 49938432, 1, true, {50}, {}},
        {100000000, 49872896, 1, true, {49}, {}},    // one step earlier still shows 49
        {0, 0, 1, true, {0}, {}},                    // no total: no division, position 0
        {0xFFFFFFFF, 0xFFFE0000, 1, true, {99}, {}}, // the product needs more than 32 bits
        {100000000, 49938432, 0, true, {}, {{METER, 0}, {DIALOG, 1}}}, // hidden: not moved
        {100000000, 49938432, 0, false, {}, {}},                       // the engine on its own
        {100000000, 49938432, 1, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.total << " shown " << c.shown << " dialog " << c.withDialog);
        folder = StartBlockIoTest();
        HWND dialog = HostCreateWindow(nullptr, 0, nullptr);
        HWND meter = HostCreateWindow(dialog, IDC_METER, nullptr);
        UiState.mainDialog = c.withDialog ? dialog : nullptr;
        ParameterRecord.totalUncompressed = c.total;
        ProgressState.bytesDone = c.startAt;
        ProgressState.bytesAtUpdate = c.startAt;
        ProgressState.meterShown = c.shown;
        StartEntry(Bytes());
        StartFileOutput();
        for (int block = 0; block < 32; ++block) {
            IoBuffers.outputCount = IO_BLOCK_SIZE;
            FlushOutputBlock();
            if (block < 31) {
                EXPECT_TRUE(HostSentMessages().empty());
                EXPECT_TRUE(HostPaintCalls().empty());
            }
        }
        EXPECT_EQ(ProgressState.bytesDone, c.startAt + 0x10000u);
        EXPECT_EQ(ProgressState.bytesAtUpdate, ProgressState.bytesDone);
        EXPECT_EQ(HostSentParameters(dialog, IDC_METER, MTR_SETPOS), c.positions);
        EXPECT_EQ(HostSentMessages().size(), c.positions.size());
        ASSERT_EQ(HostPaintCalls().size(), c.repaints.size());
        for (size_t i = 0; i < c.repaints.size(); ++i) {
            const HostPaintCall& call = HostPaintCalls()[i];
            EXPECT_EQ(call.window, c.repaints[i].window == METER ? meter : dialog);
            EXPECT_EQ(call.update, c.repaints[i].update);
            EXPECT_EQ(call.hadRect, 0);
            EXPECT_EQ(call.erase, FALSE);
        }
        CloseEntryFiles();
    }
}

TEST_F(BlockIo, ADiskFullEndsWithTheWriteErrorAndKeepsWhatWasWritten) {
    const Bytes data = Pattern(5000, 8);
    StartEntry(StoredStream(data));
    HostDiskFullAt(2, 100);
    EXPECT_EQ(RunArmed([] { WriteCurrentEntry(8); }), JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text,
              "Error writing to T:\\out.bin.  Possible cause: disk full.");
    CloseEntryFiles();
    const Bytes written = ReadHostFile(folder + "/out.bin");
    ASSERT_EQ(written.size(), 2048u + 100u);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), data.begin()));
}

// Every written block is followed by a poll, for a stored copy as for a decoded stream: the key
// pressed before the first block is asked about after it (No), the next one after the second.
TEST_F(BlockIo, YesToTheAbortQuestionAfterAWriteUnwindsWithNoFurtherBox) {
    const Bytes data = Pattern(5000, 9);
    for (int method : {0, 8}) {
        SCOPED_TRACE(method);
        folder = StartBlockIoTest();
        HWND dialog = HostCreateWindow(nullptr, 0, nullptr);
        UiState.mainDialog = dialog;
        StartEntry(method == 8 ? StoredStream(data) : data);
        HostQueueMessage(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        HostQueueMessage(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        HostQueueMessageBoxAnswer(IDNO);
        HostQueueMessageBoxAnswer(IDYES);
        const int code = method == 8 ? RunArmed([] { WriteCurrentEntry(8); })
                                     : RunArmed([] { WriteCurrentEntry(0); });
        EXPECT_EQ(code, JUMP_ABORT);
        EXPECT_EQ(HostMessageBoxes().size(), 2u);
        EXPECT_EQ(HostWriteCallCount(), 2);
        CloseEntryFiles();
        const Bytes written = ReadHostFile(folder + "/out.bin");
        ASSERT_EQ(written.size(), 2u * IO_BLOCK_SIZE);
        EXPECT_TRUE(std::equal(written.begin(), written.end(), data.begin()));
    }
}

namespace {

// The main dialog's answer to a close request during a run: it asks, and leaves the choice for
// the poll.
void CloseRequestMeanwhile() {
    ProgressState.abortChosen = AskToAbort();
}

} // namespace

// A close request dispatched by the abort question's own loop asks again, over it. Both answers
// are read as the question returns: a Yes to either ends the run after the block that brought the
// question, and no choice is left over.
TEST_F(BlockIo, AnAbortChosenWhileTheAbortQuestionIsUpEndsThatPoll) {
    const Bytes data = Pattern(5000, 10);
    const struct {
        int question;
        int closeRequest;
    } cases[] = {{IDNO, IDNO}, {IDYES, IDNO}, {IDNO, IDYES}, {IDYES, IDYES}};
    for (const auto& c : cases) {
        const bool abort = c.question == IDYES || c.closeRequest == IDYES;
        SCOPED_TRACE(std::string("question ") + (c.question == IDYES ? "Yes" : "No") +
                     ", close request " + (c.closeRequest == IDYES ? "Yes" : "No"));
        folder = StartBlockIoTest();
        ProgressState.abortChosen = 0;
        HWND dialog = HostCreateWindow(nullptr, 0, nullptr);
        UiState.mainDialog = dialog;
        StartEntry(data);
        HostQueueMessage(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        HostQueueMessageBoxAnswer(c.question, CloseRequestMeanwhile);
        HostQueueMessageBoxAnswer(c.closeRequest);
        EXPECT_EQ(RunArmed([] { WriteCurrentEntry(0); }), abort ? JUMP_ABORT : 0);
        EXPECT_EQ(HostMessageBoxes().size(), 2u);
        EXPECT_EQ(ProgressState.abortChosen, 0) << "the choice is not left for the next run";
        CloseEntryFiles();
        const Bytes written = ReadHostFile(folder + "/out.bin");
        EXPECT_EQ(written.size(), abort ? size_t{IO_BLOCK_SIZE} : data.size());
        EXPECT_TRUE(std::equal(written.begin(), written.end(), data.begin()));
    }
}
