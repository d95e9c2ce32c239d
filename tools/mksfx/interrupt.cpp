#include "tools/mksfx/interrupt.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Every signal whose default action ends the process and that comes from outside: from a user,
// a terminal, a timer, a limit, a pipe. Not the faults that the tool's own code raises (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS): they mean a bug, whose state is best seen as it was,
// and a sanitizer or a debugger has its own handler for them. SIGABRT is here: a user may send it,
// and abort() ends the tool on an allocation that cannot be made (an uncaught std::bad_alloc),
// which would leave a temporary as large as what was written.
// The real-time signals, SIGRTMIN to SIGRTMAX, are added to these.
const int kInterrupts[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
    SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

enum : int {
    TREE_DEPTH = 8,   // a set is its folder, one folder per disk, the disk's files
    TREE_PASSES = 64, // listings of one folder while entries still go away
};

// Written only with the interrupts held, read only by the handler: the handler never sees a
// path half copied.
volatile sig_atomic_t gKept[2];
char gKeptPath[2][PATH_MAX];

void InterruptSet(sigset_t& set) {
    sigemptyset(&set);
    for (int interrupt : kInterrupts) {
        sigaddset(&set, interrupt);
    }
    for (int interrupt = SIGRTMIN; interrupt <= SIGRTMAX; ++interrupt) {
        sigaddset(&set, interrupt);
    }
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Entries leave the listing while it is read, so a folder is listed again until it is empty or
// nothing more can be removed.
void RemoveInside(int folder, int depth) {
    alignas(8) char listing[4096];
    for (int pass = 0; pass < TREE_PASSES; ++pass) {
        if (lseek(folder, 0, SEEK_SET) < 0) {
            return;
        }
        bool seen = false, removed = false;
        ssize_t got;
        while ((got = getdents64(folder, listing, sizeof listing)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const dirent64* item = reinterpret_cast<const dirent64*>(listing + at);
                at += item->d_reclen;
                if (IsDotOrDotDot(item->d_name)) {
                    continue;
                }
                seen = true;
                if (unlinkat(folder, item->d_name, 0) == 0) {
                    removed = true;
                    continue;
                }
                int inner = depth > 0 ? openat(folder, item->d_name,
                                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                      : -1;
                if (inner >= 0) {
                    RemoveInside(inner, depth - 1);
                    close(inner);
                }
                removed = unlinkat(folder, item->d_name, AT_REMOVEDIR) == 0 || removed;
            }
        }
        if (!seen || !removed) {
            return;
        }
    }
}

// Removes a folder and everything in it, using only calls that a signal handler may make.
void RemoveFolderTree(const char* path) {
    int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        RemoveInside(folder, TREE_DEPTH);
        close(folder);
    }
    rmdir(path);
}

void HoldInterrupts(sigset_t& saved) {
    sigset_t held;
    InterruptSet(held);
    sigprocmask(SIG_BLOCK, &held, &saved);
}

void ReleaseInterrupts(const sigset_t& saved) {
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void KeepTemporary(TemporaryKind kind, const std::string& path) {
    // A path longer than the system takes cannot have been made.
    if (path.size() < sizeof gKeptPath[kind]) {
        path.copy(gKeptPath[kind], path.size());
        gKeptPath[kind][path.size()] = '\0';
        gKept[kind] = 1;
    }
}

void ForgetTemporary(TemporaryKind kind) {
    gKept[kind] = 0;
}

// Only calls that a signal handler may make.
void Remove(TemporaryKind kind, const char* path) {
    if (kind == TEMPORARY_FOLDER) {
        RemoveFolderTree(path);
    } else {
        unlink(path);
    }
}

void OnInterrupt(int interrupt) {
    for (TemporaryKind kind : {TEMPORARY_FILE, TEMPORARY_FOLDER}) {
        if (gKept[kind]) {
            Remove(kind, gKeptPath[kind]);
        }
    }
    // Ended by the signal itself, so that whoever started the tool sees why it ended.
    signal(interrupt, SIG_DFL);
    raise(interrupt);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, interrupt);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

} // namespace

void RemoveTemporariesOnInterrupt() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    InterruptSet(action.sa_mask);
    for (int interrupt = 1; interrupt < NSIG; ++interrupt) {
        struct sigaction before;
        if (sigismember(&action.sa_mask, interrupt) == 1 &&
            sigaction(interrupt, nullptr, &before) == 0 && before.sa_handler == SIG_DFL) {
            sigaction(interrupt, &action, nullptr);
        }
    }
}

int MakeTemporary(TemporaryKind kind, std::string& path) {
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    sigset_t saved;
    HoldInterrupts(saved);
    int made = kind == TEMPORARY_FOLDER ? (mkdtemp(name.data()) != nullptr ? 0 : -1)
                                        : mkstemp(name.data());
    const int why = errno;
    if (made >= 0) {
        path = name.data();
        KeepTemporary(kind, path);
    }
    ReleaseInterrupts(saved);
    errno = why;
    return made;
}

bool MoveTemporaryFile(const std::string& path, const std::string& target) {
    sigset_t saved;
    HoldInterrupts(saved);
    const bool moved = std::rename(path.c_str(), target.c_str()) == 0;
    const int why = errno;
    if (!moved) {
        Remove(TEMPORARY_FILE, path.c_str());
    }
    ForgetTemporary(TEMPORARY_FILE);
    ReleaseInterrupts(saved);
    errno = why;
    return moved;
}

namespace {

// The owner goes first, since giving it clears a set-group bit; one that cannot be given stays
// the tool's, and so do the bits meant for it.
void GiveOwnerAndMode(const char* path, const struct stat& before) {
    mode_t mode = before.st_mode & 07777;
    if (lchown(path, before.st_uid, before.st_gid) != 0) {
        mode &= 0777;
    }
    chmod(path, mode);
}

} // namespace

bool MoveTemporaries(const std::string& folder, const std::string& folderTarget,
                     const std::string& file, const std::string& fileTarget,
                     TemporaryKind& failed) {
    sigset_t saved;
    HoldInterrupts(saved);
    // The set takes the place of an empty folder as that folder: its owner and permissions are
    // given before it appears there, so that it is never seen with more.
    struct stat before;
    const bool wasFolder = lstat(folderTarget.c_str(), &before) == 0 && S_ISDIR(before.st_mode);
    if (wasFolder) {
        GiveOwnerAndMode(folder.c_str(), before);
    }
    const bool displaced = wasFolder && rmdir(folderTarget.c_str()) == 0;
    failed = TEMPORARY_FOLDER;
    bool moved = std::rename(folder.c_str(), folderTarget.c_str()) == 0;
    int why = errno;
    // The permissions it was given may keep the tool from emptying it.
    if (moved && !file.empty()) {
        failed = TEMPORARY_FILE;
        moved = std::rename(file.c_str(), fileTarget.c_str()) == 0;
        why = errno;
        if (!moved) {
            chmod(folderTarget.c_str(), 0700);
            RemoveFolderTree(folderTarget.c_str());
        }
    }
    if (!moved) {
        chmod(folder.c_str(), 0700);
        Remove(TEMPORARY_FOLDER, folder.c_str()); // already gone when it was moved and taken out
        if (!file.empty()) {
            Remove(TEMPORARY_FILE, file.c_str());
        }
        // Made again as it was, but for its times and extended attributes.
        if (displaced && mkdir(folderTarget.c_str(), 0700) == 0) {
            GiveOwnerAndMode(folderTarget.c_str(), before);
        }
    }
    ForgetTemporary(TEMPORARY_FOLDER);
    ForgetTemporary(TEMPORARY_FILE);
    ReleaseInterrupts(saved);
    errno = why;
    return moved;
}

void RemoveTemporary(TemporaryKind kind, const std::string& path) {
    sigset_t saved;
    HoldInterrupts(saved);
    Remove(kind, path.c_str());
    ForgetTemporary(kind);
    ReleaseInterrupts(saved);
}
