#include "shell/default_folder.h"

#include "base/bytes.h"
#include "base/message_table.h"
#include "engine/output_path.h"

namespace {

const char kTmpName[] = "TMP";
const char kTempName[] = "TEMP";

DWORD GetEnvVar(const char* name, char* buffer, DWORD size) {
    return GetEnvironmentVariableA(name, buffer, size);
}

// 1 when the variable gives a usable folder, now in candidate (CANDIDATE_FOLDER_SIZE bytes).
int TryEnvFolder(const char* name, char* candidate) {
    // A value that did not fit was not stored: its length is at or above the buffer's size.
    const DWORD length = GetEnvVar(name, candidate, ENV_FOLDER_SIZE);
    if (length == 0 || length >= ENV_FOLDER_SIZE) {
        return 0;
    }
    return HasDbcsSlash(candidate) ? 0 : 1;
}

// Appends "\TEMP" to the folder in place; 1 when that folder exists or was created.
int EnsureTempFolder(char* folder) {
    AppendBackslash(folder);
    const char* name = GetMessageText(MSG_TEMP_FOLDER);
    CopyBytes(folder + lstrlenA(folder), name, static_cast<uint32_t>(lstrlenA(name)) + 1);
    uint32_t isFolder = 0;
    if (ProbePath(folder, &isFolder) != 0) {
        return CreateFolder(folder) == 0 ? 1 : 0;
    }
    // A file named TEMP is no place to unzip into.
    return (isFolder & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

// 1 when the Windows directory's TEMP folder exists or was made and is usable, now in candidate.
int TryWindowsTempFolder(char* candidate) {
    const UINT length = GetWindowsDirectoryA(candidate, WINDOWS_FOLDER_SIZE);
    if (length == 0 || length >= WINDOWS_FOLDER_SIZE) {
        return 0;
    }
    if (!EnsureTempFolder(candidate)) {
        return 0;
    }
    return HasDbcsSlash(candidate) ? 0 : 1;
}

} // namespace

int FindDefaultFolder(char* folder) {
    char candidate[CANDIDATE_FOLDER_SIZE];
    if (!TryEnvFolder(kTmpName, candidate) && !TryEnvFolder(kTempName, candidate) &&
        !TryWindowsTempFolder(candidate)) {
        return 0;
    }
    TrimBackslash(candidate);
    CopyBytes(folder, candidate, static_cast<uint32_t>(lstrlenA(candidate)) + 1);
    return 1;
}

int HasDbcsSlash(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    while (*text != '\0') {
        const char* next = CharNextA(text);
        // A '\' trail byte would split the path where the user sees no separator.
        if (next - text > 1) {
            if (text[0] == '/' || text[0] == '\\' || text[1] == '/' || text[1] == '\\') {
                return 1;
            }
        }
        text = next;
    }
    return 0;
}

char* GetCurrentFolder(char* buffer, DWORD size) {
    GetCurrentDirectoryA(size, buffer);
    return buffer;
}

void TrimBackslash(char* path) {
    const int length = lstrlenA(path);
    if (length > 2 && path[length - 1] == '\\' && path[length - 2] != '\\' &&
        path[length - 2] != ':') {
        path[length - 1] = '\0';
    }
}
