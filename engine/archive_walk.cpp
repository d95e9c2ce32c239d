#include "engine/archive_walk.h"

#include "engine/archive_file.h"
#include "base/bytes.h"
#include "engine/decrypt.h"
#include "engine/entry_output.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "engine/output_path.h"
#include "engine/progress.h"
#include "base/records.h"
#include "base/ui_state.h"

namespace {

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

void PositionArchive() {
    if (ExtractState.spanned) {
        RequestDisk(1, ExtractState.spanExe);
        // The ".ZIP" file of disk 1 holds the archive from its first byte.
        if (!ExtractState.spanExe) {
            return;
        }
    }
    if (!SeekArchive(ParameterRecord.payloadOffset)) {
        FailWithMessage(GetMessageText(MSG_IO_ERROR));
    }
}

void CopyNameToOutputPath() {
    CopyBytes(ExtractState.outputPath, ExtractState.entryName,
              static_cast<uint32_t>(lstrlenA(ExtractState.entryName) + 1));
}

void ProcessFolderEntry(bool nameWhole) {
    const LocalHeader& header = ExtractState.localHeader;
    if (nameWhole) {
        CopyNameToOutputPath();
        CreateOutputFolders();
    }
    // A folder that claims an uncompressed size has its "data" read as the next record.
    if (header.uncompressedSize == 0 && header.compressedSize != 0) {
        SkipArchiveBytes(header.compressedSize);
    }
}

void ProcessFileEntry(bool nameWhole) {
    CopyNameToOutputPath();
    if (!nameWhole || ComposeOutputPath() == 0 || CreateOutputFolders() == 0 ||
        ConfirmOverwrite() == 0) {
        // The whole data, an encryption header included.
        SkipArchiveBytes(ExtractState.localHeader.compressedSize);
        return;
    }
    if (ExtractState.encrypted && VerifyEntryPassword() == 0) {
        FailWithMessage(
            GetMessageText(ExtractState.password == nullptr ? MSG_NO_PASSWORD : MSG_BAD_PASSWORD));
    }
    ExtractEntry();
}

// Reads exactly n bytes of the archive into buffer and puts a NUL after them, so the buffer must
// hold n + 1 bytes.
void ReadExact(uint32_t n, void* buffer) {
    if (!ReadArchiveWhole(buffer, n)) {
        FailRead(RDERR_NAME);
    }
    static_cast<char*>(buffer)[n] = '\0';
}

// The archive stands right after a local header's signature.
void ProcessLocalEntry() {
    LocalHeader& header = ExtractState.localHeader;
    ReadArchiveRecord(&header, sizeof header, RDERR_LOCAL_NEXT_DISK, RDERR_LOCAL_HEADER);
    ExtractState.encrypted = (header.bitFlags & FLAG_ENCRYPTED) ? 1 : 0;
    ExtractState.dataDescriptor = (header.bitFlags & FLAG_DATA_DESCRIPTOR) ? 1 : 0;
    if (header.nameLength > MAX_NAME_LENGTH) {
        FailWithMessage(GetMessageText(MSG_NAME_TOO_LONG));
    }
    ReadExact(header.nameLength, ExtractState.entryName);
    SkipArchiveBytes(header.extraLength);

    // The kind of entry comes from the name's bytes, but every path call sees it only up to its
    // first NUL: a name holding one would be taken for another, unchecked, and is passed over
    // like a name that leaves the target folder.
    const uint32_t nameLength = header.nameLength;
    const bool nameWhole = static_cast<uint32_t>(lstrlenA(ExtractState.entryName)) == nameLength;
    if (nameLength != 0 && IsSeparator(ExtractState.entryName[nameLength - 1])) {
        ProcessFolderEntry(nameWhole);
    } else {
        ProcessFileEntry(nameWhole);
    }
    // The sizes and the CRC always come from the local header; the descriptor is never read.
    if (header.bitFlags & FLAG_DATA_DESCRIPTOR) {
        SkipArchiveBytes(sizeof(DataDescriptor));
    }
}

// The archive stands right after a central header's signature.
void SkipCentralHeader() {
    CentralHeader central;
    if (!ReadArchiveWhole(&central, sizeof central)) {
        FailRead(RDERR_CENTRAL_HEADER);
    }
    if (central.nameLength > MAX_NAME_LENGTH) {
        FailWithMessage(GetMessageText(MSG_NAME_TOO_LONG));
    }
    ReadExact(central.nameLength, ExtractState.entryName);
    SkipArchiveBytes(central.extraLength);
    SkipArchiveBytes(central.commentLength);
}

// The archive stands right after the end record's signature.
int SkipEndRecord() {
    EndRecord end;
    if (!ReadArchiveWhole(&end, sizeof end)) {
        FailRead(RDERR_END_RECORD);
    }
    SkipArchiveBytes(end.commentLength);
    return 0;
}

// Reads and acts on records from the archive's current position until a record ends the walk.
void WalkArchive() {
    for (;;) {
        uint8_t signature[4];
        ReadArchiveRecord(signature, sizeof signature, RDERR_SIGNATURE_NEXT_DISK, RDERR_SIGNATURE);
        if (IsSignature(signature, SIG_LOCAL_HEADER)) {
            ProcessLocalEntry();
            // The run's own boxes take a choice made meanwhile at once; this catches one left by
            // any other loop that dispatched a close request, before the next entry acts.
            EndRunIfAbortChosen();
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

int RunBody(void*) {
    ChangeCursor(UiState.waitCursor);
    PositionArchive();
    WalkArchive();
    EndRunIfAbortChosen();
    return 0;
}

} // namespace

int RunExtraction() {
    ProgressState.running = 1;
    ProgressState.abortChosen = 0;
    ExtractState.knownFolder[0] = '\0';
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
