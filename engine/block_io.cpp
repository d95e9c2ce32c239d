#include "engine/block_io.h"

#include "engine/archive_file.h"
#include "base/crc32.h"
#include "engine/decrypt.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "engine/progress.h"
#include "base/records.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "inflate/inflate_stream.h"
#include "platform/win32.h"

namespace {

// The meter moves once per 64 KB of output.
void AdvanceProgress() {
    ProgressState.bytesDone += IoBuffers.outputCount;
    if (ProgressState.bytesDone < ProgressState.bytesAtUpdate + 0x10000u) {
        return;
    }
    ProgressState.bytesAtUpdate = ProgressState.bytesDone;
    UpdateMeter();
}

// Returns only when the write of the IoBuffers.outputCount bytes of the output block was whole and
// the user did not ask to abort.
void CheckWriteResult(int32_t written) {
    if (written == -1 || static_cast<uint32_t>(written) != IoBuffers.outputCount) {
        wsprintfA(MessageTable.formatBuffer, GetMessageText(MSG_WRITE_ERROR),
                  ExtractState.outputPath);
        FailWithMessage(MessageTable.formatBuffer);
    }
    if (PollForAbort()) {
        AbortRun();
    }
}

void WriteOutputBlock() {
    UpdateCrc(IoBuffers.outputBuffer, IoBuffers.outputCount);
    const UINT written =
        _lwrite(ExtractState.outputFile, reinterpret_cast<const char*>(IoBuffers.outputBuffer),
                IoBuffers.outputCount);
    CheckWriteResult(static_cast<int32_t>(written));
}

} // namespace

uint32_t RefillInput() {
    LocalHeader& local = ExtractState.localHeader;
    // A stream unpacked in memory ends with its own bytes: nothing of the archive may join it.
    if (IoBuffers.memoryMode || local.compressedSize == 0) {
        IoBuffers.inputLeft = 0;
        return 0;
    }
    const uint32_t n = local.compressedSize < IO_BLOCK_SIZE ? local.compressedSize : IO_BLOCK_SIZE;
    // A chunk cut at a disk's end is this refill's data; the rest follows at the next refill.
    const uint32_t got = ReadEntryData(IoBuffers.inputBuffer, n, RDERR_DATA);
    local.compressedSize -= got;
    IoBuffers.inputNext = IoBuffers.inputBuffer;
    if (ExtractState.encrypted) {
        DecryptBytes(IoBuffers.inputBuffer, got);
    }
    // The first byte goes out at once.
    IoBuffers.inputLeft = got == 0 ? 0 : static_cast<int32_t>(got - 1);
    return got;
}

int FlushOutputBlock() {
    if (IoBuffers.memoryMode) {
        // The bytes already run on through the caller's target; only the block count restarts.
        IoBuffers.outputCount = 0;
        return 0;
    }
    AdvanceProgress();
    WriteOutputBlock();
    IoBuffers.outputNext = IoBuffers.outputBuffer;
    IoBuffers.outputLimit = IoBuffers.outputBuffer + IO_BLOCK_SIZE;
    IoBuffers.outputCount = 0;
    return 0;
}

void StartFileOutput() {
    IoBuffers.memoryMode = 0;
    IoBuffers.inputLeft = 0;
    IoBuffers.outputCount = 0;
    IoBuffers.outputNext = IoBuffers.outputBuffer;
    IoBuffers.outputLimit = IoBuffers.outputBuffer + IO_BLOCK_SIZE;
}

void FlushLastOutputBlock() {
    if (IoBuffers.outputCount == 0) {
        return;
    }
    WriteOutputBlock();
}

int UnpackToMemory(const uint8_t* packed, uint32_t packedLength, uint8_t* target,
                   uint32_t targetSize) {
    IoBuffers.inputNext = packed;
    IoBuffers.inputLeft = static_cast<int32_t>(packedLength);
    IoBuffers.outputNext = target;
    IoBuffers.outputLimit = target + targetSize;
    IoBuffers.memoryMode = 1;
    const int result = InflateStream();
    IoBuffers.memoryMode = 0;
    return result;
}
