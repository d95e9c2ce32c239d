/*
 * Adds a trailing backslash and finds a path's last component by scanning back for a separator.
 */
#include "base/path_text.h"

#include "platform/win32.h"

#include <cstdint>

void AppendBackslash(char* path) {
    const int length = lstrlenA(path);
    if (length == 0 || !IsPathSeparator(path[length - 1])) {
        path[length] = '\\';
        path[length + 1] = '\0';
    }
}

const char* GetFileNamePart(const char* path) {
    // Index 0 is never tested, so "\a" is answered whole.
    for (int i = lstrlenA(path); i > 1; --i) {
        if (IsPathSeparator(path[i - 1])) {
            return path + i;
        }
    }
    return path;
}

char* GetFileNamePart(char* path) {
    // The const scan's offset is put back onto the writable pointer.
    return path + (GetFileNamePart(static_cast<const char*>(path)) - path);
}
