// The text of a path, with no platform call: both separators, the last component, a trailing
// backslash. The engine's output paths and the status line, as well as the shell, read paths so.
#pragma once

// '/' and '\' separate alike in every path the program reads.
inline bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

// Appends '\' unless the path already ends in '\' or '/'; an empty path becomes "\". The buffer
// must have room for one more character.
void AppendBackslash(char* path);

// The last component of path: just after its last separator, never taking the first character
// as one; the path itself when it has none.
const char* GetFileNamePart(const char* path);
char* GetFileNamePart(char* path);
