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

enum : LONG {
    SEEK_FROM_START = 0,
    SEEK_FROM_HERE = 1,
    SEEK_FROM_END = 2,
};

const uint32_t LARGEST_SEEK = 0x7FFFFFFF;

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

// Moves the archive file by n bytes. A size from the archive can be anything up to 4 GB while a
// seek takes a signed distance, so the move goes in steps that each keep their direction: a lying
// header must never turn a skip backwards, or the walk would read the same records forever.
void MoveBy(uint32_t n, bool forward) {
    while (n != 0) {
        const uint32_t step = n < LARGEST_SEEK ? n : LARGEST_SEEK;
        const LONG distance = static_cast<LONG>(step);
        _llseek(ExtractState.archiveFile, forward ? distance : -distance, SEEK_FROM_HERE);
        n -= step;
    }
}

// Passes over n bytes of the archive. On a spanned set what the current disk's file does not hold
// is passed over on the next disks, as a refill would read it there; seeking past a disk's end
// would make the next disk be read from its start, in the middle of the passed-over data.
void SkipBytes(uint32_t n) {
    while (ExtractState.spanned && n != 0) {
        const uint32_t here =
            static_cast<uint32_t>(_llseek(ExtractState.archiveFile, 0, SEEK_FROM_HERE));
        const uint32_t end =
            static_cast<uint32_t>(_llseek(ExtractState.archiveFile, 0, SEEK_FROM_END));
        const uint32_t left = end > here ? end - here : 0;
        if (n <= left) {
            MoveBy(left - n, false);
            return;
        }
        n -= left;
        RequestDisk(static_cast<uint16_t>(ExtractState.currentDisk + 1), ExtractState.spanExe);
    }
    MoveBy(n, true);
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

void ProcessFolderEntry(bool nameWhole) {
    const LocalHeader& header = ExtractState.localHeader;
    if (nameWhole) {
        CopyNameToOutputPath();
        CreateOutputFolders();
    }
    // A folder that claims an uncompressed size has its "data" read as the next record.
    if (header.uncompressedSize == 0 && header.compressedSize != 0) {
        SkipBytes(header.compressedSize);
    }
}

void ProcessFileEntry(bool nameWhole) {
    CopyNameToOutputPath();
    if (!nameWhole || ComposeOutputPath() == 0 || CreateOutputFolders() == 0 ||
        ConfirmOverwrite() == 0) {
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
    SkipBytes(header.extraLength);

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
