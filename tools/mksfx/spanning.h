// A spanned set: the archive laid over disks of a fixed size, one folder per disk, each folder
// with a `label` file holding the disk's volume label.
#pragma once

#include "tools/mksfx/image_writer.h"
#include "tools/mksfx/zip_archive.h"

struct SpanRequest {
    uint64_t diskBytes;      // what one disk holds, all its files together
    std::string folder;      // made here; one subfolder diskN per disk
    bool exe;                // the archive continues in the program's own file on every disk
    std::string programName; // file name of the program on disk 1, ".EXE" at its end
};

// What is known of a set before any of it is written, found by laying it out without writing:
// how many disks, where the archive begins in disk 1's file, and the program's head.
struct SpanPlan {
    size_t disks;
    uint32_t firstBase; // where the archive begins in disk 1's file
    RecordValues values;
    Bytes head; // disk 1's program without --span-exe; with it, sealed again once disk 1 is full
};

// Refuses, before anything is written, a disk too small for a record and a set of more disks than
// the archive can number.
bool PlanSpannedSet(const StubFile& stub, const Bytes& config, const ZipArchive& archive,
                    ByteView source, uint32_t flags, const SpanRequest& request, SpanPlan& plan,
                    std::string& error);

// The least disk size that holds disk 1's program with the marker that opens the set after it,
// and each record that the stub reads in one piece from one disk.
uint64_t LeastDiskBytes(const StubFile& stub, const Bytes& config, const ZipArchive& archive,
                        ByteView source);

// A set written whole under a temporary name beside the folder it goes to.
struct WrittenSet {
    std::string temporary; // empty once moved or removed
    std::string folder;    // request.folder, or where it leads when it is a symbolic link
};

// Where the set goes: request.folder, which must not exist or be an empty folder that a rename
// can replace (a symbolic link is followed). Fills written.folder.
bool FindSetFolder(const SpanRequest& request, WrittenSet& written, std::string& error);
// Writes the set into a temporary folder beside written.folder, one disk after the other, the
// entries' data copied from `source` as it is laid out; nothing is left on failure. Messages name
// the files as they will be named.
bool WriteDiskSet(const StubFile& stub, const Bytes& config, const ZipArchive& archive,
                  const InputFile& source, const SpanRequest& request, const SpanPlan& plan,
                  WrittenSet& written, std::string& error);
// Appends the written set's disk 1 program to `program`.
bool CopyProgram(const WrittenSet& written, const SpanRequest& request, OutputFile& program,
                 std::string& error);
// Moves the set into its folder and `program` (OUTPUT, closed by CloseOutput) over its target as
// one step: both are in place, or neither is and DIR and OUTPUT are as they were before the run.
bool PlaceDiskSet(WrittenSet& written, const SpanRequest& request, OutputFile& program,
                  std::string& error);
void AbandonDiskSet(WrittenSet& written);

// "PKBACK# 001" for disk 1.
std::string DiskLabel(size_t disk);
