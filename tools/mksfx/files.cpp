#include "tools/mksfx/files.h"

#include "tools/mksfx/interrupt.h"
#include "tools/mksfx/pe_checksum.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum : size_t {
    GATHER_LIMIT = 64 * 1024,    // pieces below this are gathered, larger ones written directly
    PENDING_LIMIT = 1024 * 1024, // gathered bytes are written once they reach this
    COPY_STEP = 128 * 1024,      // a copy's buffer: far below the processor's cache
};

bool Failed(const std::string& path, std::string& error) {
    error = path + ": " + std::strerror(errno);
    return false;
}

bool WriteAll(const OutputFile& out, const uint8_t* data, uint64_t n) {
    if (out.sumOnly) {
        return true;
    }
    while (n > 0) {
        ssize_t wrote = write(out.descriptor, data, n < 0x40000000u ? n : 0x40000000u);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            if (wrote == 0) {
                errno = EIO;
            }
            return false;
        }
        data += wrote;
        n -= static_cast<uint64_t>(wrote);
    }
    return true;
}

// What no output may be: the inputs of this run, and the pipes that stand in for the standard
// descriptors that were closed when it started.
struct Forbidden {
    dev_t device;
    ino_t inode;
    std::string is; // what the file is, as a refusal says it
};
std::vector<Forbidden> gForbidden;

bool CheckNotForbidden(const std::string& path, const struct stat& info, std::string& error) {
    for (const Forbidden& file : gForbidden) {
        if (file.device == info.st_dev && file.inode == info.st_ino) {
            error = path + ": is " + file.is + "; choose another OUTPUT";
            return false;
        }
    }
    return true;
}

bool FlushPending(OutputFile& out, std::string& error) {
    if (!WriteAll(out, out.pending.data(), out.pending.size())) {
        return Failed(out.path, error);
    }
    out.pending.clear();
    return true;
}

} // namespace

bool OpenInput(const std::string& path, InputFile& file, std::string& error) {
    CloseInput(file);
    file.path = path;
    file.descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (file.descriptor < 0 || fstat(file.descriptor, &info) != 0) {
        Failed(path, error);
        CloseInput(file);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + ": not a regular file";
        CloseInput(file);
        return false;
    }
    gForbidden.push_back({info.st_dev, info.st_ino, "the same file as " + path});
    if (info.st_size > 0) {
        void* mapping = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE,
                             file.descriptor, 0);
        if (mapping == MAP_FAILED) {
            Failed(path, error);
            CloseInput(file);
            return false;
        }
        file.mapping = mapping;
        file.bytes =
            ByteView(static_cast<const uint8_t*>(mapping), static_cast<uint64_t>(info.st_size));
    }
    posix_fadvise(file.descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool StandInForClosedStreams(std::string& error) {
    const char* const streams[] = {"standard input", "standard output", "standard error"};
    for (int standard = 0; standard <= 2; ++standard) {
        if (fcntl(standard, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // A closed input gets the end that is written and a closed output the end that is read:
        // using the stream fails as on a closed one, and never waits or raises SIGPIPE. The
        // other end stays open, so that opening the pipe by a name does not wait either.
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return Failed(streams[standard], error);
        }
        const int given = ends[standard == 0 ? 1 : 0];
        int kept = ends[standard == 0 ? 0 : 1];
        // The pipe takes the lowest free descriptors: this one, and another closed one perhaps.
        if (kept <= 2) {
            const int moved = fcntl(kept, F_DUPFD_CLOEXEC, 3);
            close(kept);
            kept = moved;
        }
        struct stat info;
        if (kept < 0 || dup2(given, standard) != standard || fstat(standard, &info) != 0) {
            return Failed(streams[standard], error);
        }
        if (given != standard) {
            close(given);
        }
        gForbidden.push_back(
            {info.st_dev, info.st_ino,
             std::string(streams[standard]) + ", which was closed when mksfx started"});
    }
    return true;
}

void ReleaseMappedPages(const InputFile& file) {
    if (file.mapping != nullptr) {
        madvise(file.mapping, file.bytes.size, MADV_DONTNEED);
    }
}

void CloseInput(InputFile& file) {
    if (file.mapping != nullptr) {
        munmap(file.mapping, file.bytes.size);
    }
    if (file.descriptor >= 0) {
        close(file.descriptor);
    }
    file = InputFile();
}

bool ReadWholeFile(const std::string& path, Bytes& bytes, std::string& error) {
    InputFile file;
    if (!OpenInput(path, file, error)) {
        return false;
    }
    bytes.assign(file.bytes.data, file.bytes.data + file.bytes.size);
    CloseInput(file);
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

// An existing target that is no regular file is opened as it is, as cp opens it. What was opened
// is checked, not what the name led to a moment before, and it is truncated only then (a regular
// file stands here only when one replaced the device meanwhile).
bool BeginDirectOutput(const std::string& target, OutputFile& out, std::string& error) {
    out.descriptor = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat info = {};
    bool ok = (out.descriptor >= 0 && fstat(out.descriptor, &info) == 0) || Failed(out.path, error);
    ok = ok && CheckNotForbidden(out.path, info, error);
    if (ok && S_ISREG(info.st_mode) && ftruncate(out.descriptor, 0) != 0) {
        ok = Failed(out.path, error);
    }
    if (!ok) {
        AbandonOutput(out);
        return false;
    }
    out.direct = true;
    return true;
}

std::string LinkText(const std::string& path) {
    char text[PATH_MAX];
    ssize_t length = readlink(path.c_str(), text, sizeof text);
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// A chain of links whose end is missing: the message names the link that points at nothing,
// reached from `path` as a relative link is, and what it points at.
bool RefuseDanglingLink(const std::string& path, std::string& error) {
    std::string link = path, text = LinkText(path);
    struct stat info;
    // The kernel follows no more links than this; stat would have said ELOOP.
    for (int step = 0; step < 40; ++step) {
        std::string next = !text.empty() && text[0] == '/' ? text : FolderOf(link) + text;
        if (lstat(next.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        link = next;
        text = LinkText(link);
    }
    error = path + ": " +
            (link == path ? "is a symbolic link to '" + text + "', which does not exist"
                          : "leads to the symbolic link '" + link + "', whose target '" + text +
                                "' does not exist") +
            "; not writing through it";
    return false;
}

} // namespace

bool FindTarget(const std::string& path, OutputTarget& target, std::string& error) {
    target = OutputTarget();
    target.path = path;
    if (lstat(path.c_str(), &target.info) != 0) {
        return errno == ENOENT || Failed(path, error);
    }
    target.exists = true;
    if (!S_ISLNK(target.info.st_mode)) {
        return true;
    }
    // stat follows the whole chain, links that the kernel makes (/dev/stdout) included.
    if (stat(path.c_str(), &target.info) != 0) {
        if (errno != ENOENT) {
            return Failed(path, error);
        }
        return RefuseDanglingLink(path, error);
    }
    if (!S_ISREG(target.info.st_mode) && !S_ISDIR(target.info.st_mode)) {
        return true;
    }
    // Replaced in its own folder: the rename that puts the finished file in place does not follow
    // links, and would put it in the link's place.
    char* real = realpath(path.c_str(), nullptr);
    struct stat found;
    const bool same = real != nullptr && stat(real, &found) == 0 &&
                      found.st_dev == target.info.st_dev && found.st_ino == target.info.st_ino;
    if (same) {
        target.path = real;
    }
    std::free(real);
    if (!same) {
        error = path + ": the file this link leads to has no path to write beside";
    }
    return same;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string TemporaryBeside(const std::string& target) {
    return FolderOf(target) + "mksfx-XXXXXX";
}

mode_t CreationMode(mode_t requested) {
    // The umask is read by setting it; the tool runs one thread.
    mode_t mask = umask(0);
    umask(mask);
    return requested & ~mask;
}

bool BeginOutput(const std::string& path, OutputFile& out, std::string& error) {
    out = OutputFile();
    out.path = path;
    OutputTarget target;
    if (!FindTarget(path, target, error)) {
        return false;
    }
    if (target.exists && S_ISDIR(target.info.st_mode)) {
        error = path + ": is a folder; OUTPUT names the file to write";
        return false;
    }
    if (target.exists && !S_ISREG(target.info.st_mode)) {
        return BeginDirectOutput(target.path, out, error);
    }
    if (target.exists && !CheckNotForbidden(path, target.info, error)) {
        return false;
    }
    // A file written over keeps its permissions, as with cp, but not a set-user or set-group bit
    // meant for other contents; a new file gets what the umask leaves, as with any other tool.
    out.target = target.path;
    out.mode = target.exists ? (target.info.st_mode & 0777) : CreationMode(0666);
    std::string temporary = TemporaryBeside(target.path);
    out.descriptor = MakeTemporary(TEMPORARY_FILE, temporary);
    if (out.descriptor < 0) {
        return Failed(path, error);
    }
    out.temporary = temporary;
    return true;
}

OutputFile SumOnlyOutput(uint64_t at) {
    OutputFile out;
    out.sumOnly = true;
    out.written = at;
    return out;
}

bool WriteOutput(OutputFile& out, ByteView bytes, std::string& error) {
    out.wordSum += WordSum(bytes, out.written);
    out.written += bytes.size;
    if (bytes.size < GATHER_LIMIT) {
        out.pending.insert(out.pending.end(), bytes.data, bytes.data + bytes.size);
        return out.pending.size() < PENDING_LIMIT || FlushPending(out, error);
    }
    return FlushPending(out, error) &&
           (WriteAll(out, bytes.data, bytes.size) || Failed(out.path, error));
}

// Read into a buffer that stays in the processor's cache, summed there and written from there:
// each byte comes from memory once, as with a copy the kernel makes itself, and no page of the
// source is mapped.
bool CopyToOutput(OutputFile& out, const InputFile& source, uint64_t at, uint64_t n,
                  std::string& error) {
    if (!FlushPending(out, error)) {
        return false;
    }
    out.pending.resize(COPY_STEP);
    while (n > 0) {
        ssize_t got = pread(source.descriptor, out.pending.data(), std::min<uint64_t>(n, COPY_STEP),
                            static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            out.pending.clear();
            error = source.path + ": " + (got == 0 ? "shorter than it was" : std::strerror(errno));
            return false;
        }
        ByteView step(out.pending.data(), static_cast<uint64_t>(got));
        out.wordSum += WordSum(step, out.written);
        out.written += step.size;
        if (!WriteAll(out, step.data, step.size)) {
            out.pending.clear();
            return Failed(out.path, error);
        }
        at += step.size;
        n -= step.size;
    }
    out.pending.clear();
    return true;
}

bool WriteOutputAt(OutputFile& out, uint64_t at, ByteView bytes, std::string& error) {
    if (!FlushPending(out, error)) {
        return false;
    }
    off_t end = lseek(out.descriptor, 0, SEEK_CUR);
    if (end < 0 || lseek(out.descriptor, static_cast<off_t>(at), SEEK_SET) < 0 ||
        !WriteAll(out, bytes.data, bytes.size) || lseek(out.descriptor, end, SEEK_SET) < 0) {
        return Failed(out.path, error);
    }
    return true;
}

bool CloseOutput(OutputFile& out, std::string& error) {
    bool ok = FlushPending(out, error);
    // mkstemp makes the file private.
    if (ok && !out.direct && fchmod(out.descriptor, out.mode) != 0) {
        ok = Failed(out.path, error);
    }
    int closed = close(out.descriptor);
    out.descriptor = -1;
    if (ok && closed != 0) {
        ok = Failed(out.path, error);
    }
    if (!ok) {
        AbandonOutput(out);
    }
    return ok;
}

bool CommitOutput(OutputFile& out, std::string& error) {
    if (out.temporary.empty()) {
        return true;
    }
    bool ok = MoveTemporaryFile(out.temporary, out.target) || Failed(out.path, error);
    out.temporary.clear();
    return ok;
}

bool FinishOutput(OutputFile& out, std::string& error) {
    return CloseOutput(out, error) && CommitOutput(out, error);
}

void AbandonOutput(OutputFile& out) {
    if (out.descriptor >= 0) {
        close(out.descriptor);
        out.descriptor = -1;
    }
    if (!out.temporary.empty()) {
        RemoveTemporary(TEMPORARY_FILE, out.temporary);
        out.temporary.clear();
    }
}

bool BeginNewFile(const std::string& path, const std::string& shown, OutputFile& out,
                  std::string& error) {
    out = OutputFile();
    out.path = shown;
    out.direct = true;
    out.descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return out.descriptor >= 0 || Failed(shown, error);
}

bool WriteNewFile(const std::string& path, const std::string& shown, const Bytes& bytes,
                  std::string& error) {
    OutputFile out;
    if (!BeginNewFile(path, shown, out, error)) {
        return false;
    }
    if (!WriteOutput(out, bytes, error)) {
        AbandonOutput(out);
        return false;
    }
    return CloseOutput(out, error);
}
