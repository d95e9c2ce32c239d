#include "engine/archive_walk.h"

#include "engine/archive_file.h"
#include "engine/bytes.h"
#include "engine/decrypt.h"
#include "engine/entry_output.h"
#include "engine/extract_state.h"
#include "engine/failure.h"
#include "engine/message_table.h"
#include "engine/output_path.h"
#include "engine/progress.h"
#include "engine/records.h"
#include "engine/ui_state.h"

namespace {

enum : LONG {
    SEEK_FROM_START = 0,
    SEEK_FROM_HERE = 1,
    LARGEST_SEEK = 0x7FFFFFFF,
};

enum : uint16_t {
    FLAG_ENCRYPTED = 0x1,
    FLAG_DATA_DESCRIPTOR = 0x8,
};

bool IsSignature(const uint8_t* bytes, int which) {
    return CompareBytes(bytes, ZipSignatures[which], 4) == 0;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Passes over n bytes of the current disk's file. A size from the archive can be anything up to 4
// GB, and a seek takes a signed distance: one such size must never move backwards, or a lying
// header would make the walk read the same records forever.
void SkipBytes(uint32_t n) {
    if (n > static_cast<uint32_t>(LARGEST_SEEK)) {
        _llseek(ExtractState.archiveFile, LARGEST_SEEK, SEEK_FROM_HERE);
        n -= static_cast<uint32_t>(LARGEST_SEEK);
    }
    if (n != 0) {
        _llseek(ExtractState.archiveFile, static_cast<LONG>(n), SEEK_FROM_HERE);
    }
}

bool ReadWhole(void* buffer, uint32_t n) {
    return static_cast<uint32_t>(_lread(ExtractState.archiveFile, buffer, n)) == n;
}

// A record that the end of a spanned disk's file cuts is read again, whole, from the start of the
// next disk's file.
void ReadRecord(void* buffer, uint32_t n, int nextDiskCode, int singleCode) {
    if (ReadWhole(buffer, n)) {
        return;
    }
    if (!ExtractState.spanned) {
        FailRead(singleCode);
    }
    RequestDisk(static_cast<uint16_t>(ExtractState.currentDisk + 1), ExtractState.spanExe);
    if (!ReadWhole(buffer, n)) {
        FailRead(nextDiskCode);
    }
}

void PositionArchive() {
    if (ExtractState.spanned) {
        RequestDisk(1, ExtractState.spanExe);
        // The ".ZIP" file of disk 1 holds the archive from its first byte.
        if (!ExtractState.spanExe) {
            return;
        }
    }
    const LONG offset = static_cast<LONG>(ParameterRecord.payloadOffset);
    if (_llseek(ExtractState.archiveFile, offset, SEEK_FROM_START) != offset) {
        FailWithMessage(GetMessageText(MSG_IO_ERROR));
    }
}

void CopyNameToOutputPath() {
    CopyBytes(ExtractState.outputPath, ExtractState.entryName,
              static_cast<uint32_t>(lstrlenA(ExtractState.entryName) + 1));
}

void ProcessFolderEntry() {
    const LocalHeader& header = ExtractState.localHeader;
    CopyNameToOutputPath();
    CreateOutputFolders();
    // A folder that claims an uncompressed size has its "data" read as the next record.
    if (header.uncompressedSize == 0 && header.compressedSize != 0) {
        SkipBytes(header.compressedSize);
    }
}

void ProcessFileEntry() {
    CopyNameToOutputPath();
    if (ComposeOutputPath() == 0 || CreateOutputFolders() == 0 || ConfirmOverwrite() == 0) {
        // The whole data, an encryption header included.
        SkipBytes(ExtractState.localHeader.compressedSize);
        return;
    }
    if (ExtractState.encrypted && VerifyEntryPassword() == 0) {
        FailWithMessage(
            GetMessageText(ExtractState.password == nullptr ? MSG_NO_PASSWORD : MSG_BAD_PASSWORD));
    }
    ExtractEntry();
}

int RunBody(void*) {
    ChangeCursor(UiState.waitCursor);
    PositionArchive();
    WalkArchive();
    return 0;
}

} // namespace

void ReadExact(uint32_t n, void* buffer) {
    if (!ReadWhole(buffer, n)) {
        FailRead(RDERR_NAME);
    }
    static_cast<char*>(buffer)[n] = '\0';
}

void ProcessLocalEntry() {
    LocalHeader& header = ExtractState.localHeader;
    ReadRecord(&header, sizeof header, RDERR_LOCAL_NEXT_DISK, RDERR_LOCAL_HEADER);
    ExtractState.encrypted = (header.bitFlags & FLAG_ENCRYPTED) ? 1 : 0;
    ExtractState.dataDescriptor = (header.bitFlags & FLAG_DATA_DESCRIPTOR) ? 1 : 0;
    if (header.nameLength > MAX_NAME_LENGTH) {
        FailWithMessage(GetMessageText(MSG_NAME_TOO_LONG));
    }
    ReadExact(header.nameLength, ExtractState.entryName);
    _llseek(ExtractState.archiveFile, header.extraLength, SEEK_FROM_HERE);

    const uint32_t nameLength = header.nameLength;
    if (nameLength != 0 && IsSeparator(ExtractState.entryName[nameLength - 1])) {
        ProcessFolderEntry();
    } else {
        ProcessFileEntry();
    }
    // The sizes and the CRC always come from the local header; the descriptor is never read.
    if (header.bitFlags & FLAG_DATA_DESCRIPTOR) {
        SkipBytes(sizeof(DataDescriptor));
    }
}

void SkipCentralHeader() {
    CentralHeader central;
    if (!ReadWhole(&central, sizeof central)) {
        FailRead(RDERR_CENTRAL_HEADER);
    }
    if (central.nameLength > MAX_NAME_LENGTH) {
        FailWithMessage(GetMessageText(MSG_NAME_TOO_LONG));
    }
    ReadExact(central.nameLength, ExtractState.entryName);
    SkipBytes(central.extraLength);
    SkipBytes(central.commentLength);
}

int SkipEndRecord() {
    EndRecord end;
    if (!ReadWhole(&end, sizeof end)) {
        FailRead(RDERR_END_RECORD);
    }
    SkipBytes(end.commentLength);
    return 0;
}

void WalkArchive() {
    for (;;) {
        uint8_t signature[4];
        ReadRecord(signature, sizeof signature, RDERR_SIGNATURE_NEXT_DISK, RDERR_SIGNATURE);
        if (IsSignature(signature, SIG_LOCAL_HEADER)) {
            ProcessLocalEntry();
        } else if (IsSignature(signature, SIG_SPANNING)) {
            if (!ExtractState.spanned) {
                FailWithMessage(GetMessageText(MSG_BAD_HEADER));
            }
        } else if (IsSignature(signature, SIG_CENTRAL_HEADER)) {
            // A spanned set ends at its central directory, which may lie on a later disk.
            if (ExtractState.spanned) {
                return;
            }
            SkipCentralHeader();
        } else if (IsSignature(signature, SIG_END_RECORD)) {
            SkipEndRecord();
            return;
        } else if (IsSignature(signature, SIG_SPANNING_TEMP)) {
            // Marks an archive written for spanning that fitted on one disk: nothing to do.
        } else if (!ExtractState.spanned) {
            FailWithMessage(GetMessageText(MSG_BAD_HEADER));
        }
    }
}

int RunExtraction() {
    ProgressState.running = 1;
    const int code = RunUnderRecoveryPoint(RunBody, nullptr);
    // Only an unwinding leaves a file open: the one being written, which stays as far as it got.
    if (ExtractState.outputFile != 0) {
        _lclose(ExtractState.outputFile);
        ExtractState.outputFile = 0;
    }
    ChangeCursor(UiState.arrowCursor);
    ProgressState.running = 0;
    return code;
}
