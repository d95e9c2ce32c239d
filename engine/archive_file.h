// The archive the engine reads: the program's own image, or for a spanned set one file on each
// disk of the program's drive, found by the number in the disk's volume label. Every read and
// seek of the archive goes through here, and so does the one move to the next disk that a read
// cut short by a disk's end, or a skip past it, makes.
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

// The program path with the text from its last '.' replaced by ".EXE" or ".ZIP", into a buffer of
// DISK_PATH_SIZE bytes.
void BuildDiskFilePath(char* path, int exe);

// The number a volume label gives, or DISK_NONE when it is no label of a set.
uint16_t ParseDiskLabel(const char* label);

// Reads exactly n bytes at the archive's position; false when fewer came or the read failed.
// Never moves to another disk.
bool ReadArchiveWhole(void* buffer, uint32_t n);

// Moves the archive to offset from its start; false when the seek did not land there.
bool SeekArchive(uint32_t offset);

// Reads a record of n bytes. A record that the end of a spanned disk's file cuts is read again,
// whole, from the start of the next disk's file. Still short there: FailRead with nextDiskCode;
// short on a single archive: FailRead with singleCode.
void ReadArchiveRecord(void* buffer, uint32_t n, int nextDiskCode, int singleCode);

// Reads up to n bytes of an entry's data, which a spanning tool may cut anywhere, and answers how
// many came. When the current disk's file ends first, the next disk is asked for: what the old
// disk held is the answer, the rest comes from the new one at the next call; when it held nothing,
// the answer is what the new disk's file gives from its start, possibly less than n, even 0. A
// failed read, or a short one on a single archive, is FailRead with code.
uint32_t ReadEntryData(void* buffer, uint32_t n, int code);

// Passes over n bytes. On a spanned set what the current disk's file does not hold is passed over
// on the next disks, as entry data would be read there.
void SkipArchiveBytes(uint32_t n);
