// The tool's files: inputs mapped read-only for the records read here and there and read through
// a small buffer for what is copied whole, and outputs written beside their target and renamed
// over it only when whole, so that a failure leaves no partial file. An output that exists and is
// no regular file (a device, a pipe) is written into directly, as cp does: renaming over it would
// put a file in its place. A symbolic link is followed as cp follows it: the link stays, and what
// it leads to is written by the rule for that.
#pragma once

#include "tools/mksfx/byte_buffer.h"

#include <sys/stat.h>
#include <sys/types.h>

struct InputFile {
    std::string path;
    int descriptor = -1;
    ByteView bytes; // the whole file as mapped; empty for an empty file
    void* mapping = nullptr;
};

// Every file opened here is remembered by device and inode for the rest of the run: BeginOutput
// refuses to write it, however OUTPUT names it (a hard link, a link, /dev/stdout or /proc/self/fd/N
// that names an input only once the input is open).
bool OpenInput(const std::string& path, InputFile& file, std::string& error);
void CloseInput(InputFile& file);
// Lets the pages of the file's mapping that reading touched go (they are read again when needed),
// so that what stays resident does not grow with the archive.
void ReleaseMappedPages(const InputFile& file);

// Puts a pipe of its own on each of the standard descriptors 0, 1 and 2 that is closed, so that no
// file opened afterwards gets one of them. BeginOutput refuses that pipe, however OUTPUT reaches
// it (/dev/stdout, /proc/self/fd/1, a link to them): what the user meant to write there would go
// nowhere.
bool StandInForClosedStreams(std::string& error);

bool ReadWholeFile(const std::string& path, Bytes& bytes, std::string& error);

// True when `a` and `b` name one file (the same device and inode: a hard link, a symlink or the
// same path). A path that does not exist names no file.
bool SameFile(const std::string& a, const std::string& b);

// Where writing `path` lands: `path` itself, or for a symbolic link (or a chain of them) the file
// it leads to. A regular file or a folder reached through a link is named by its real path, so
// that a temporary can go beside it; a device or a pipe keeps the name it was given, which opens
// it. Refuses a link that leads nowhere, as cp refuses to write through one, naming the link of
// the chain whose target is missing and that target.
struct OutputTarget {
    std::string path;
    bool exists = false;
    struct stat info = {}; // when it exists
};
bool FindTarget(const std::string& path, OutputTarget& target, std::string& error);

// The folder part of `path` with its final slash ("a/" of "a/b"); empty for a name alone.
std::string FolderOf(const std::string& path);

// The name pattern (for MakeTemporary) of a temporary that goes beside `target`: in its folder, so
// that the rename that puts it in place stays on one file system, and short, so that a target
// name as long as the file system takes still leaves room for it. mkstemp and mkdtemp make a name
// that does not exist yet, so it is never that of an existing target.
std::string TemporaryBeside(const std::string& target);

// The permissions of a new file or folder, as the process's umask leaves them of `requested`.
mode_t CreationMode(mode_t requested);

struct OutputFile {
    std::string path;      // as the user named it: what messages say
    std::string target;    // what the finished temporary is renamed over
    std::string temporary; // empty once moved or removed, and for a direct output
    mode_t mode = 0;       // what the temporary gets: a new file's, or the replaced one's
    int descriptor = -1;
    bool direct = false;  // into the target itself, which is written once, in order
    bool sumOnly = false; // nothing is written: only the sums are taken
    Bytes pending;        // small records, gathered into larger writes
    uint64_t written = 0; // by WriteOutput: the file's length so far
    uint64_t wordSum = 0; // by WriteOutput: the WordSum of the PE checksum over what was written
};

// Refuses a folder, a file that OpenInput opened in this run and a stream that was closed at the
// start; the rest as FindTarget.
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
// Writes what is gathered, gives the temporary its mode and closes it: each step that can fail,
// so that what remains, CommitOutput, is one rename. On failure nothing is left behind (but what
// went into a direct output).
bool CloseOutput(OutputFile& out, std::string& error);
// Renames the closed temporary over the target (nothing for a direct output); on failure it is
// removed.
bool CommitOutput(OutputFile& out, std::string& error);
// CloseOutput, then CommitOutput.
bool FinishOutput(OutputFile& out, std::string& error);
void AbandonOutput(OutputFile& out);

// A new file at `path`, in a folder that is itself a temporary (it goes away with the folder,
// whatever happens here); messages name `shown`, the path it will have once the folder is moved.
// BeginNewFile opens it for WriteOutput, CopyToOutput and WriteOutputAt (it is a regular file),
// then CloseOutput; WriteNewFile writes it whole.
bool BeginNewFile(const std::string& path, const std::string& shown, OutputFile& out,
                  std::string& error);
bool WriteNewFile(const std::string& path, const std::string& shown, const Bytes& bytes,
                  std::string& error);
