// The target folder the dialog offers when nothing else named one: TMP, else TEMP, else the TEMP
// folder under the Windows directory (made when missing); and the small folder helpers around it.
#pragma once

#include "platform/win32.h"

#include <cstdint>

enum : uint32_t {
    CANDIDATE_FOLDER_SIZE = 264,
    ENV_FOLDER_SIZE = 261,     // at most 260 characters of a variable's value
    WINDOWS_FOLDER_SIZE = 250, // leaves room for "\TEMP" in a 260-character path
};

// 1 when a folder was found and copied into folder (which holds 261 bytes); 0 leaves it as it was.
int FindDefaultFolder(char* folder);
// 1 when a double-byte character of the text has '/' or '\' as one of its bytes; null gives 0.
int HasDbcsSlash(const char* text);
char* GetCurrentFolder(char* buffer, DWORD size);
// Drops one trailing backslash, but never the one of a root such as C:\ or of "\\".
void TrimBackslash(char* path);
