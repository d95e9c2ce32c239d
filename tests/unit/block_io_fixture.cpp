/*
 * Prepares the engine's global state for each block-layer test and drives one entry's I/O through
 * host-mapped drives. StartBlockIoTest resets the host layer, message and CRC tables, re-points
 * IoBuffers at freshly zeroed blocks, clears the extract and progress state, then maps a new
 * temporary folder as T:; every such folder is removed at exit. OpenEntryFiles comes before
 * WriteCurrentEntry, and CloseEntryFiles closes both handles and zeroes them.
 */
#include "tests/unit/block_io_fixture.h"

#include "engine/block_io.h"
#include "base/crc32.h"
#include "engine/entry_output.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/progress_state.h"
#include "base/ui_state.h"
#include "inflate/inflate_stream.h"
#include "inflate/inflate_window.h"
#include "platform/host/host_control.h"
#include "tests/support/test_messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::string>& Folders() {
    // Function-local static, so folders gather across every test in the process until the exit
    // handler removes them.
    static std::vector<std::string> folders;
    return folders;
}

void RemoveFolders() {
    for (const std::string& folder : Folders()) {
        std::error_code ignored;
        // The error_code overload keeps a failed removal at exit from throwing.
        std::filesystem::remove_all(folder, ignored);
    }
}

// The window and the two I/O blocks, zero-filled and hung into a zero-filled IoBuffers as start-up
// leaves them: the block layer alone must make them ready.
void ResetBuffers() {
    // Static so the pointers hung into IoBuffers stay valid after return; assign both resizes and
    // zeroes, wiping what an earlier test left.
    static std::vector<uint8_t> window;
    static std::vector<uint8_t> inputBlock;
    static std::vector<uint8_t> outputBlock;
    window.assign(WINDOW_SIZE + 8, 0);
    inputBlock.assign(IO_BLOCK_ALLOCATION, 0);
    outputBlock.assign(IO_BLOCK_ALLOCATION, 0);
    // Clears every other field before the three pointers are set again.
    IoBuffers = IoBuffersData{};
    IoBuffers.window = window.data();
    IoBuffers.inputBuffer = inputBlock.data();
    IoBuffers.outputBuffer = outputBlock.data();
}

} // namespace

std::string StartBlockIoTest() {
    HostReset();
    LoadMessageTableForTests();
    BuildCrcTable();
    ResetBuffers();
    FailureJump = nullptr;
    UiState.mainDialog = nullptr;
    ProgressState = ProgressStateData{};
    ExtractState.archiveFile = 0;
    ExtractState.outputFile = 0;
    ExtractState.spanned = 0;
    ExtractState.spanExe = 0;
    ExtractState.currentDisk = 1;
    ExtractState.encrypted = 0;
    ExtractState.dataDescriptor = 0;
    ExtractState.password = nullptr;
    ExtractState.localHeader = LocalHeader{};
    char pattern[] = "/tmp/kolbex_blockio_XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    // Registers the cleanup only once, on the first folder.
    if (Folders().empty()) {
        std::atexit(RemoveFolders);
    }
    Folders().push_back(pattern);
    HostMapDrive('T', pattern);
    return pattern;
}

void WriteHostFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void OpenEntryFiles(const char* archiveName, uint32_t offset, const char* outputName) {
    char path[64];
    std::snprintf(path, sizeof path, "T:\\%s", archiveName);
    ExtractState.archiveFile = _lopen(path, OF_READ);
    _llseek(ExtractState.archiveFile, static_cast<LONG>(offset), FILE_BEGIN);
    std::snprintf(ExtractState.outputPath, sizeof ExtractState.outputPath, "T:\\%s", outputName);
    ExtractState.outputFile = _lcreat(ExtractState.outputPath, 0);
}

void CloseEntryFiles() {
    // Zero means no handle, so closing twice is harmless.
    if (ExtractState.archiveFile != 0) {
        _lclose(ExtractState.archiveFile);
    }
    if (ExtractState.outputFile != 0) {
        _lclose(ExtractState.outputFile);
    }
    ExtractState.archiveFile = 0;
    ExtractState.outputFile = 0;
}

int WriteCurrentEntry(int method) {
    StartFileOutput();
    // Starts at all ones and is inverted at the end, so the value matches zlib's crc32 of the
    // written bytes.
    CrcState.value = 0xFFFFFFFF;
    int result = 0;
    if (method == 8) {
        result = InflateStream();
    } else {
        CopyStoredData();
    }
    // Runs even when the decoder fails, so bytes already decoded still reach the file.
    FlushLastOutputBlock();
    CrcState.value = ~CrcState.value;
    return result;
}
