/*
 * Drives the inflate engine over the host file double for the tests and the fuzzer. A stream is
 * written to a temporary folder mapped as drive T, opened as the archive and inflated into an
 * output file whose bytes are read back. ResetInflateTestHost sets up the window, the I/O blocks,
 * the CRC table and the messages, and PrepareFileStream calls it while the window is still empty.
 * PrepareFileStream then resets the extract, progress and CRC state for each run. InflateToMemory
 * shares the buffers but unpacks straight into a target of the exact size and checks that memory
 * mode leaves the CRC untouched.
 */
#include "tests/unit/inflate_block_run.h"

#include "base/crc32.h"
#include "base/extract_state.h"
#include "base/progress_state.h"
#include "inflate/inflate_codes.h"
#include "inflate/inflate_stream.h"
#include "platform/host/host_control.h"
#include "tests/unit/test_messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

// Shared harness state: the buffers lent to IoBuffers, the temporary folder, the write call at
// which to fake a full disk and the write count before a run.
InflateTestHostData InflateTestHost;

namespace {

// Both paths lie on drive T, which PrepareFileStream maps to the temporary folder, so the engine
// reaches them through the host file layer.
const char kDrive = 'T';
const char kStreamPath[] = "T:\\stream.bin";
const char kOutputPath[] = "T:\\output.bin";

void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(InflateTestHost.folder, ignored);
}

// Every run writes its stream and its output as files; memory-backed storage keeps the many
// short runs of the tests and the fuzzer quick.
const std::string& Folder() {
    InflateTestHostData& host = InflateTestHost;
    // The folder is made once per process, under the first base where mkdtemp succeeds; with
    // neither, the process aborts. atexit then removes the folder with every run's files.
    if (host.folder.empty()) {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/kolbex_inflate_XXXXXX";
            if (mkdtemp(&pattern[0]) != nullptr) {
                host.folder = pattern;
                break;
            }
        }
        if (host.folder.empty()) {
            std::abort();
        }
        std::atexit(RemoveFolder);
    }
    return host.folder;
}

void CloseFiles() {
    // A handle of 0 means no open file here, so each handle is closed once and then zeroed for the
    // next run.
    if (ExtractState.archiveFile != 0) {
        _lclose(ExtractState.archiveFile);
        ExtractState.archiveFile = 0;
    }
    if (ExtractState.outputFile != 0) {
        _lclose(ExtractState.outputFile);
        ExtractState.outputFile = 0;
    }
}

} // namespace

void ResetInflateTestHost() {
    InflateTestHostData& host = InflateTestHost;
    // The window has WINDOW_SIZE plus 8 bytes, and each I/O block has IO_BLOCK_ALLOCATION bytes,
    // all zeroed on every reset.
    host.window.assign(WINDOW_SIZE + 8, 0);
    host.inputBlock.assign(IO_BLOCK_ALLOCATION, 0);
    host.outputBlock.assign(IO_BLOCK_ALLOCATION, 0);
    host.abortAtFlush = 0;
    // Zero-filled like the program's data: the block layer alone must make it ready.
    IoBuffers = IoBuffersData{};
    IoBuffers.window = host.window.data();
    IoBuffers.inputBuffer = host.inputBlock.data();
    IoBuffers.outputBuffer = host.outputBlock.data();
    BuildCrcTable();
    LoadMessageTableForTests();
}

void PrepareFileStream(const uint8_t* data, size_t size) {
    InflateTestHostData& host = InflateTestHost;
    // An empty window means no reset has run yet in this process.
    if (host.window.empty()) {
        ResetInflateTestHost();
    }
    // A previous run's handles are closed before the stream file is rewritten.
    CloseFiles();
    const std::string& folder = Folder();
    {
        // The inner scope closes the ofstream, so the whole stream is on disk before _lopen opens
        // it.
        std::ofstream out(folder + "/stream.bin", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    HostMapDrive(kDrive, folder);
    ExtractState.spanned = 0;
    ExtractState.encrypted = 0;
    // Not spanned and not encrypted, with the compressed size equal to the whole stream.
    ExtractState.localHeader.compressedSize = static_cast<uint32_t>(size);
    ExtractState.archiveFile = _lopen(kStreamPath, OF_READ);
    ExtractState.outputFile = _lcreat(kOutputPath, 0);
    // HFILE_ERROR from either open aborts the process.
    if (ExtractState.archiveFile == HFILE_ERROR || ExtractState.outputFile == HFILE_ERROR) {
        std::abort();
    }
    std::strcpy(ExtractState.outputPath, kOutputPath);
    ProgressState = ProgressStateData{};
    // The running CRC starts at all ones, the usual CRC-32 preset.
    CrcState.value = 0xFFFFFFFF;
    // abortAtFlush picks the write call at which the host reports a full disk, and write calls are
    // counted from here.
    HostDiskFullAt(host.abortAtFlush, 0);
    host.writesBefore = HostWriteCallCount();
    StartFileOutput();
}

// The write calls since PrepareFileStream, which a run records as its flush calls.
int WrittenBlocks() {
    return HostWriteCallCount() - InflateTestHost.writesBefore;
}

std::vector<uint8_t> WrittenOutput() {
    std::ifstream in(Folder() + "/output.bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

InflateTestRun InflateToFile(const uint8_t* data, size_t size) {
    PrepareFileStream(data, size);
    InflateTestRun run;
    run.result = InflateStream();
    // These are read before FlushLastOutputBlock, so they show what InflateStream itself left. The
    // last block is flushed and the files closed before the output is read back.
    run.flushCalls = WrittenBlocks();
    run.countLeft = IoBuffers.outputCount;
    run.emptyAnswers = static_cast<int>(InflateState.emptyFetches);
    FlushLastOutputBlock();
    CloseFiles();
    run.output = WrittenOutput();
    return run;
}

InflateTestRun InflateToFile(const std::vector<uint8_t>& stream) {
    return InflateToFile(stream.data(), stream.size());
}

InflateTestRun InflateToMemory(const uint8_t* data, size_t size, size_t targetSize) {
    if (InflateTestHost.window.empty()) {
        ResetInflateTestHost();
    }
    // A target of its own, exactly as large as asked, so that the sanitizer sees any overrun.
    std::vector<uint8_t> target(targetSize);
    // A zero-size target passes a null start rather than the empty vector's pointer.
    uint8_t* const start = targetSize == 0 ? nullptr : target.data();
    const uint32_t crcBefore = CrcState.value;
    // Zeroed first so that countLeft reflects only this run.
    IoBuffers.outputCount = 0;
    InflateTestRun run;
    run.result =
        UnpackToMemory(data, static_cast<uint32_t>(size), start, static_cast<uint32_t>(targetSize));
    // Memory mode neither checksums nor counts.
    if (CrcState.value != crcBefore) {
        std::abort();
    }
    // -1 marks that memory mode makes no flush calls.
    run.flushCalls = -1;
    run.countLeft = IoBuffers.outputCount;
    run.emptyAnswers = static_cast<int>(InflateState.emptyFetches);
    run.output = target;
    return run;
}
