// The tool's files: inputs mapped read-only for the records read here and there and read through
// a small buffer for what is copied whole, and outputs written beside their target and renamed
// over it only when whole, so that a failure leaves no partial file. An output that exists and is
// no regular file (a device, a pipe) is written into directly, as cp does: renaming over it would
// put a file in its place.
#pragma once

#include "tools/mksfx/byte_buffer.h"

#include <sys/types.h>

struct InputFile {
    std::string path;
    int descriptor = -1;
    ByteView bytes; // the whole file as mapped; empty for an empty file
    void* mapping = nullptr;
};

bool OpenInput(const std::string& path, InputFile& file, std::string& error);
void CloseInput(InputFile& file);

bool ReadWholeFile(const std::string& path, Bytes& bytes, std::string& error);

// True when `a` and `b` name one file (the same device and inode: a hard link, a symlink or the
// same path). A path that does not exist names no file.
bool SameFile(const std::string& a, const std::string& b);

struct OutputFile {
    std::string path, temporary;
    int descriptor = -1;
    bool direct = false;  // into the target itself, which is written once, in order
    bool sumOnly = false; // nothing is written: only the sums are taken
    Bytes pending;        // small records, gathered into larger writes
    uint64_t written = 0; // by WriteOutput: the file's length so far
    uint64_t wordSum = 0; // by WriteOutput: the WordSum of the PE checksum over what was written
};

bool BeginOutput(const std::string& path, OutputFile& out, std::string& error);
// An output that writes nothing and sums what it is given as if it stood at `at` in a file.
OutputFile SumOnlyOutput(uint64_t at);
// Appends, and adds the bytes to the running sums.
bool WriteOutput(OutputFile& out, ByteView bytes, std::string& error);
// Appends `n` bytes of `source` from `at`, and adds them to the running sums.
bool CopyToOutput(OutputFile& out, const InputFile& source, uint64_t at, uint64_t n,
                  std::string& error);
// Writes over bytes already written (not summed again): the image's head, sealed once the
// payload's sum is known. Not for a direct output.
bool WriteOutputAt(OutputFile& out, uint64_t at, ByteView bytes, std::string& error);
// Renames the finished file over the target; on failure nothing is left behind (but what went
// into a direct output).
bool FinishOutput(OutputFile& out, std::string& error);
void AbandonOutput(OutputFile& out);

bool WriteFileWhole(const std::string& path, const Bytes& bytes, std::string& error);
