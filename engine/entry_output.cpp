#include "engine/entry_output.h"

#include "engine/block_io.h"
#include "engine/output_path.h"
#include "base/bytes.h"
#include "base/crc32.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "engine/progress.h"
#include "inflate/inflate_stream.h"

namespace {

enum : uint16_t {
    METHOD_STORED = 0,
    METHOD_DEFLATED = 8,
};

uint16_t Clamp(uint16_t value, uint16_t low, uint16_t high) {
    if (value < low) {
        return low;
    }
    return value > high ? high : value;
}

// Creates the entry's file, named by its composed path, and keeps it open in
// ExtractState.outputFile. A folder removed since it was made is made again before a failure is
// reported.
void CreateOutputFile() {
    CopyBytes(ExtractState.outputPath, ExtractState.entryName,
              static_cast<uint32_t>(lstrlenA(ExtractState.entryName) + 1));
    HFILE file = _lcreat(ExtractState.outputPath, 0);
    if (file == HFILE_ERROR && RemakeKnownFolders() != 0) {
        file = _lcreat(ExtractState.outputPath, 0);
    }
    if (file == HFILE_ERROR) {
        wsprintfA(MessageTable.formatBuffer, GetMessageText(MSG_CANT_CREATE),
                  ExtractState.outputPath);
        FailWithMessage(MessageTable.formatBuffer);
    }
    ExtractState.outputFile = file;
}

// The DOS date and time, taken as local time, become the file's three times.
void SetFileTimesFromDos(HFILE file, uint16_t date, uint16_t time) {
    // A date that is no day of the calendar (the 30th of February) fails to convert; the file then
    // keeps the times it got when it was written rather than a made-up one.
    FILETIME local = {0, 0};
    FILETIME universal = {0, 0};
    if (DosDateTimeToFileTime(date, time, &local) && LocalFileTimeToFileTime(&local, &universal)) {
        SetFileTime(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)), &universal, &universal,
                    &universal);
    }
}

// Out-of-range fields are clamped rather than refused: the file gets the nearest valid time.
void StampOutputFile() {
    const LocalHeader& header = ExtractState.localHeader;
    const uint16_t seconds = Clamp(header.modTime & 0x1F, 0, 29);
    const uint16_t minutes = Clamp((header.modTime >> 5) & 0x3F, 0, 59);
    const uint16_t hours = Clamp(header.modTime >> 11, 0, 23);
    const uint16_t day = Clamp(header.modDate & 0x1F, 1, 31);
    const uint16_t month = Clamp((header.modDate >> 5) & 0x0F, 1, 12);
    const uint16_t years = header.modDate >> 9;
    const uint16_t time = static_cast<uint16_t>(hours << 11 | minutes << 5 | seconds);
    const uint16_t date = static_cast<uint16_t>(years << 9 | month << 5 | day);
    SetFileTimesFromDos(ExtractState.outputFile, date, time);
}

} // namespace

void CopyStoredData() {
    // The first byte of each refill comes through NextInputByte, which refills when the block is
    // used up and answers 0 at the end of the entry's data; the rest of the refill follows in
    // pieces that fit the output block.
    uint16_t first = 0;
    while (NextInputByte(&first) == 8) {
        *IoBuffers.outputNext++ = static_cast<uint8_t>(first);
        ++IoBuffers.outputCount;
        for (;;) {
            if (IoBuffers.outputCount == IO_BLOCK_SIZE) {
                FlushOutputBlock();
            }
            const uint32_t room = IO_BLOCK_SIZE - IoBuffers.outputCount;
            const uint32_t left = static_cast<uint32_t>(IoBuffers.inputLeft);
            const uint32_t n = left < room ? left : room;
            if (n == 0) {
                break;
            }
            CopyBytes(IoBuffers.outputNext, IoBuffers.inputNext, n);
            IoBuffers.outputNext += n;
            IoBuffers.outputCount += n;
            IoBuffers.inputNext += n;
            IoBuffers.inputLeft -= static_cast<int32_t>(n);
        }
    }
}

void ExtractEntry() {
    const LocalHeader& header = ExtractState.localHeader;
    CrcState.value = 0xFFFFFFFFu;
    StartFileOutput();
    CreateOutputFile();

    // An entry without data is an empty file whatever its method claims.
    if (header.compressedSize != 0) {
        if (header.method == METHOD_STORED) {
            ShowStatusText();
            CopyStoredData();
        } else if (header.method == METHOD_DEFLATED) {
            ShowStatusText();
            // Damaged data is caught by the CRC test below, with the text that names the file.
            InflateStream();
        } else {
            FailWithMessage(GetMessageText(MSG_BAD_METHOD));
        }
    }
    ++ExtractState.fileCount;
    if (IoBuffers.outputCount > 0) {
        FlushLastOutputBlock();
    }
    StampOutputFile();
    _lclose(ExtractState.outputFile);
    ExtractState.outputFile = 0;

    CrcState.value = ~CrcState.value;
    if (CrcState.value != header.crc) {
        wsprintfA(MessageTable.formatBuffer, GetMessageText(MSG_BAD_CRC), ExtractState.outputPath,
                  CrcState.value, header.crc);
        FailWithMessage(MessageTable.formatBuffer);
    }
}
