#include "engine/archive_file.h"

#include "base/bytes.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "base/ui_state.h"
#include "engine/progress.h"
#include "platform/win32.h"

namespace {

const char kSetPrefix[] = "PKBACK#";

const UINT READ_FAILED = static_cast<UINT>(HFILE_ERROR);
const uint32_t LARGEST_SEEK = 0x7FFFFFFF;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The open of either operation: the archive is only ever read, and nobody may change it meanwhile.
void OpenArchiveAt(const char* path) {
    ExtractState.archiveFile = _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
    if (ExtractState.archiveFile == HFILE_ERROR) {
        FailHeaderCorrupt();
    }
}

// Asks until a disk of the set, or one the user vouches for, is in the drive.
uint16_t AskForLabelledDisk(uint16_t disk, const char* root) {
    uint16_t found = ReadDiskNumber(root);
    while (found == DISK_NONE) {
        wsprintfA(MessageTable.formatBuffer, GetMessageText(MSG_BAD_DISK_LABEL), disk);
        int answer = AskDuringRun(MessageTable.formatBuffer, MB_ICONQUESTION | MB_ABORTRETRYIGNORE);
        if (answer == IDABORT) {
            AbortRun();
        }
        if (answer == IDIGNORE) {
            return disk;
        }
        found = ReadDiskNumber(root);
    }
    return found;
}

// The drive root text of the program's drive: its first character, ':' and a NUL.
void BuildDriveRoot(char* root) {
    root[0] = ExtractState.programPath[0];
    root[1] = ':';
    root[2] = '\0';
}

UINT ReadArchive(void* buffer, uint32_t n) {
    return _lread(ExtractState.archiveFile, buffer, n);
}

LONG SeekArchiveFrom(int origin, LONG distance) {
    return _llseek(ExtractState.archiveFile, distance, origin);
}

// The one way on through a set: the current disk's file has ended, so the next disk's file takes
// its place, read from its start.
void RequestNextDisk() {
    RequestDisk(static_cast<uint16_t>(ExtractState.currentDisk + 1), ExtractState.spanExe);
}

// Moves the archive file by n bytes. A size from the archive can be anything up to 4 GB while a
// seek takes a signed distance, so the move goes in steps that each keep their direction: a lying
// header must never turn a skip backwards, or the walk would read the same records forever.
void MoveBy(uint32_t n, bool forward) {
    while (n != 0) {
        const uint32_t step = n < LARGEST_SEEK ? n : LARGEST_SEEK;
        const LONG distance = static_cast<LONG>(step);
        SeekArchiveFrom(FILE_CURRENT, forward ? distance : -distance);
        n -= step;
    }
}

} // namespace

int OpenArchiveFile() {
    OpenArchiveAt(ExtractState.programPath);
    return 0;
}

void BuildDiskFilePath(char* path, int exe) {
    uint32_t length = static_cast<uint32_t>(lstrlenA(ExtractState.programPath));
    CopyBytes(path, ExtractState.programPath, length + 1);
    // A path without any '.' gets the extension added at its end.
    uint32_t dot = length;
    for (uint32_t i = length; i > 0; --i) {
        if (path[i - 1] == '.') {
            dot = i - 1;
            break;
        }
    }
    // Only a path without a '.' can lengthen by four; one that long loses its last characters
    // rather than overrun the buffer.
    if (dot > DISK_PATH_SIZE - 5) {
        dot = DISK_PATH_SIZE - 5;
    }
    CopyBytes(path + dot, exe ? ".EXE" : ".ZIP", 5);
}

uint16_t ParseDiskLabel(const char* label) {
    if (CompareBytes(label, kSetPrefix, 7) != 0) {
        return DISK_NONE;
    }
    const char* p = label;
    while (*p != '\0' && *p != '.' && *p != ' ') {
        ++p;
    }
    if (*p == '\0') {
        return DISK_NONE;
    }
    while (*p != '\0' && !IsDigit(*p)) {
        ++p;
    }
    // A label that names no number names no disk of the set.
    if (*p == '\0') {
        return DISK_NONE;
    }
    uint16_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = static_cast<uint16_t>(value * 10 + (*p - '0'));
    }
    return value;
}

uint16_t ReadDiskNumber(const char* root) {
    // The platform reads a volume only from a root given with its backslash.
    char volumeRoot[4] = {root[0], root[1], '\\', '\0'};
    char label[VOLUME_LABEL_SIZE];
    FillBytes(label, 0, sizeof label);
    if (!GetVolumeInformationA(volumeRoot, label, sizeof label, nullptr, nullptr, nullptr, nullptr,
                               0)) {
        return DISK_NONE;
    }
    label[VOLUME_LABEL_SIZE - 1] = '\0';
    return ParseDiskLabel(label);
}

int RequestDisk(uint16_t disk, int exe) {
    if (ExtractState.archiveFile != 0) {
        _lclose(ExtractState.archiveFile);
        ExtractState.archiveFile = 0;
    }
    char root[DISK_ROOT_SIZE];
    BuildDriveRoot(root);
    for (;;) {
        ExtractState.currentDisk = AskForLabelledDisk(disk, root);
        if (ExtractState.currentDisk == disk) {
            break;
        }
        wsprintfA(MessageTable.formatBuffer, GetMessageText(MSG_INSERT_DISK), disk, root);
        if (!AskOkCancel(MessageTable.formatBuffer)) {
            AbortRun();
        }
    }
    char path[DISK_PATH_SIZE];
    BuildDiskFilePath(path, exe);
    OpenArchiveAt(path);
    return 0;
}

bool ReadArchiveWhole(void* buffer, uint32_t n) {
    return ReadArchive(buffer, n) == n;
}

bool SeekArchive(uint32_t offset) {
    // The seek takes a signed distance from the start: an offset past 2 GB is no position it can
    // reach, and taken as that distance 0xFFFFFFFF would equal the failed seek's answer, -1.
    if (offset > LARGEST_SEEK) {
        return false;
    }
    const LONG at = static_cast<LONG>(offset);
    return SeekArchiveFrom(FILE_BEGIN, at) == at;
}

void ReadArchiveRecord(void* buffer, uint32_t n, int nextDiskCode, int singleCode) {
    if (ReadArchiveWhole(buffer, n)) {
        return;
    }
    if (!ExtractState.spanned) {
        FailRead(singleCode);
    }
    // A spanning tool never cuts a record: what came from the old disk is dropped.
    RequestNextDisk();
    if (!ReadArchiveWhole(buffer, n)) {
        FailRead(nextDiskCode);
    }
}

uint32_t ReadEntryData(void* buffer, uint32_t n, int code) {
    UINT got = ReadArchive(buffer, n);
    if (got == n) {
        return got;
    }
    if (got == READ_FAILED || !ExtractState.spanned) {
        FailRead(code);
    }
    RequestNextDisk();
    if (got != 0) {
        return got;
    }
    got = ReadArchive(buffer, n);
    if (got == READ_FAILED || got > n) {
        FailRead(code);
    }
    return got;
}

// Seeking past a disk's end would make the next disk be read from its start, in the middle of the
// passed-over data.
void SkipArchiveBytes(uint32_t n) {
    while (ExtractState.spanned && n != 0) {
        const uint32_t here = static_cast<uint32_t>(SeekArchiveFrom(FILE_CURRENT, 0));
        const uint32_t end = static_cast<uint32_t>(SeekArchiveFrom(FILE_END, 0));
        const uint32_t left = end > here ? end - here : 0;
        if (n <= left) {
            MoveBy(left - n, false);
            return;
        }
        n -= left;
        RequestNextDisk();
    }
    MoveBy(n, true);
}
