// The archive the engine reads: the program's own image, or for a spanned set one file on each
// disk of the program's drive, found by the number in the disk's volume label.
#pragma once

#include <cstdint>

enum : uint16_t {
    DISK_NONE = 0xFFFF, // the drive holds no disk of a set
};

enum : uint32_t {
    DISK_ROOT_SIZE = 3,   // "A:" and its NUL
    DISK_PATH_SIZE = 264, // the program path with its extension made ".EXE" or ".ZIP"
    VOLUME_LABEL_SIZE = 32,
};

// Opens the program's own file as the archive; does not return when it cannot be opened.
int OpenArchiveFile();

// Returns once the file of `disk` is open as ExtractState.archiveFile, at its start, asking the
// user for the disk until it is in the drive. exe non-zero: the disk's file ends in ".EXE", else
// ".ZIP". Abort, Cancel and a failed open unwind with JUMP_ABORT.
int RequestDisk(uint16_t disk, int exe);

// The number of the set's disk in the drive named by root ("A:"), or DISK_NONE.
uint16_t ReadDiskNumber(const char* root);

// The drive root text of the program's drive: its first character, ':' and a NUL.
void BuildDriveRoot(char* root);

// The program path with the text from its last '.' replaced by ".EXE" or ".ZIP", into a buffer of
// DISK_PATH_SIZE bytes.
void BuildDiskFilePath(char* path, int exe);

// The number a volume label gives, or DISK_NONE when it is no label of a set.
uint16_t ParseDiskLabel(const char* label);
