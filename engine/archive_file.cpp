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
        int answer = MessageBoxA(UiState.mainDialog, MessageTable.formatBuffer, APP_CAPTION,
                                 MB_ICONQUESTION | MB_ABORTRETRYIGNORE);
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

} // namespace

int OpenArchiveFile() {
    OpenArchiveAt(ExtractState.programPath);
    return 0;
}

void BuildDriveRoot(char* root) {
    root[0] = ExtractState.programPath[0];
    root[1] = ':';
    root[2] = '\0';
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
