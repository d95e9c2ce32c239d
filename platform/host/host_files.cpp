// The file subset over real host files. Windows paths reach the host through a drive map; names
// are matched without regard to case, as Windows file systems do, and the rules that Win32 applies
// to a path before it opens anything (separators, "." and "..", trailing dots and blanks, invalid
// characters) are applied here in the same way, so that the engine meets the same names.
#include "platform/host/host_internal.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

// One drive letter. A drive with an empty hostFolder counts as absent for GetDriveTypeA and
// GetVolumeInformationA, and hasLabel tells a drive with no label apart from one whose label is
// empty text.
struct Drive {
    std::string hostFolder;
    UINT type = DRIVE_FIXED;
    bool hasLabel = false;
    std::string label;
};

// A disk waiting to go into a drive. The next GetVolumeInformationA that names its letter copies
// these fields into that drive and removes the entry, so disks queued for one letter arrive in
// order, one per read.
struct QueuedDisk {
    char letter;
    bool hasLabel;
    std::string label;
    std::string hostFolder;
};

// One slot of the handle table; fd -1 marks a free slot that AddFile reuses. device and inode
// identify the host file, so sharing checks catch two opens of one file made under different
// spellings.
struct OpenFile {
    int fd = -1;
    std::string hostPath;
    int access = OF_READ; // the low bits of the open mode
    int share = 0;        // the OF_SHARE_ bits
    dev_t device = 0;
    ino_t inode = 0;
};

// All state of the file calls lives in this one object, so HostResetFiles can close the
// descriptors and replace it whole.
struct FilesState {
    std::map<char, Drive> drives;              // upper-case letter
    std::map<std::string, std::string> shares; // upper-case "\\SERVER\SHARE" to host folder
    std::string currentFolder;                 // full Windows form, "" before one is set
    std::vector<OpenFile> files;               // slot i is handle i + 1
    // The number of FindFirstFileA handles not yet given to FindClose; HostOpenFileCount adds it
    // to the open files.
    int searches = 0;
    int writeCalls = 0;
    int readCalls = 0;
    int findCalls = 0;
    int diskFullAt = 0; // write call number that fills the disk, 0 none
    // The most bytes that the disk-filling write may still put.
    UINT diskRoom = 0;
    // A read call number counted from the last reset, as diskFullAt is; 0 means none.
    int failReadAt = 0;
    // Runs once, at the start of the next CreateDirectoryA, which clears it first.
    void (*beforeCreateDirectory)() = nullptr;
    std::vector<QueuedDisk> queuedDisks;
    int volumeReads = 0;
    std::map<std::string, FILETIME> creationTimes; // the host cannot keep one: kept here
};

FilesState& Files() {
    static FilesState state;
    return state;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Empty parts are kept: "a//b/" gives "a", "", "b" and "". Resolve relies on this to see an empty
// server or share name.
std::vector<std::string> SplitComponents(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (IsSeparator(c)) {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    parts.push_back(part);
    return parts;
}

// Windows refuses these in a name, and so does Wine.
bool HasInvalidCharacter(const std::string& component) {
    // Separators are already split off, so only control characters and the listed ones are tested
    // here; a wildcard thus stops a path from resolving.
    for (char c : component) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || std::strchr("*?\"<>|", c) != nullptr) {
            return true;
        }
    }
    return false;
}

// When ok is false the path reaches nothing: no root, an unmapped drive or share, no current
// folder to count from, or an invalid character. The other fields then mean nothing.
struct Resolved {
    bool ok = false;
    // Taken before splitting, since a trailing separator only leaves an empty component that the
    // loop drops.
    bool endsInSeparator = false;
    std::string root;                    // "C:" or "\\SERVER\SHARE" as written
    std::string hostRoot;                // the mapped host folder
    std::vector<std::string> components; // below the root, "." and ".." already applied
};

// Splits off the root and turns the rest into plain components, as Win32 makes a full path.
Resolved Resolve(const std::string& path) {
    FilesState& s = Files();
    Resolved r;
    if (path.empty()) {
        return r;
    }
    std::string rest;
    // Two leading separators make a UNC path. Server and share must both be non-empty and mapped;
    // the key is upper-cased, so "\\srv\data" finds a share mapped as "\\SRV\DATA".
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        std::vector<std::string> parts = SplitComponents(path.substr(2));
        if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) {
            return r;
        }
        std::string key = "\\\\" + Upper(parts[0]) + "\\" + Upper(parts[1]);
        auto share = s.shares.find(key);
        if (share == s.shares.end()) {
            return r;
        }
        // The root keeps the caller's spelling for WindowsPath, while the host folder comes from
        // the map.
        r.root = "\\\\" + parts[0] + "\\" + parts[1];
        r.hostRoot = share->second;
        // The parts below the share are joined again with backslashes so the shared loop below
        // treats them like the rest of a drive path.
        for (size_t i = 2; i < parts.size(); ++i) {
            rest += "\\" + parts[i];
        }
    } else {
        std::string full;
        if (path.size() >= 2 && path[1] == ':') {
            full = path;
            if (path.size() == 2 || !IsSeparator(path[2])) {
                // "C:name" counts from the current folder when it lies on that drive.
                const std::string& current = s.currentFolder;
                bool sameDrive = current.size() >= 2 && current[1] == ':' &&
                                 std::toupper(static_cast<unsigned char>(current[0])) ==
                                     std::toupper(static_cast<unsigned char>(path[0]));
                // With current folder "C:\WORK", "C:a.txt" becomes "C:\WORK\a.txt"; with a current
                // folder on D:, it becomes "C:\a.txt".
                full = (sameDrive ? current : path.substr(0, 2)) + "\\" + path.substr(2);
            }
        } else if (IsSeparator(path[0])) {
            if (s.currentFolder.size() < 2) {
                return r;
            }
            // A rooted path takes the drive of the current folder: with "D:\GAME" current, "\SAVE"
            // becomes "D:\SAVE".
            full = s.currentFolder.substr(0, 2) + path;
        } else {
            if (s.currentFolder.empty()) {
                return r;
            }
            // A relative name is appended to the current folder, which is kept without a trailing
            // separator except at a root.
            full = s.currentFolder + "\\" + path;
        }
        // Without a drive colon, the full path came from a current folder on a share, and it goes
        // through the UNC branch again.
        if (full.size() < 2 || full[1] == '\0' || full[1] != ':') {
            // A current folder on a share: resolve that instead.
            if (IsSeparator(full[0])) {
                return Resolve(full);
            }
            return r;
        }
        // HostMapDrive and the other setters key drives by upper-case letter, so "c:" finds drive
        // C.
        auto drive =
            s.drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(full[0]))));
        if (drive == s.drives.end()) {
            return r;
        }
        // The root is the first two characters as written, for example "c:".
        r.root = full.substr(0, 2);
        r.hostRoot = drive->second.hostFolder;
        rest = full.substr(2);
    }
    r.endsInSeparator = !rest.empty() && IsSeparator(rest.back());
    std::vector<std::string> parts = SplitComponents(rest);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string part = parts[i];
        if (i + 1 == parts.size()) {
            // Win32 drops trailing dots and blanks of the last name.
            while (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
                part.pop_back();
            }
        }
        // Empty parts from doubled or trailing separators, and ".", add nothing.
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // ".." at the root stays at the root, so "C:\..\X" resolves to "C:\X".
            if (!r.components.empty()) {
                r.components.pop_back();
            }
            continue;
        }
        // One invalid character fails the whole path, with nothing created or opened.
        if (HasInvalidCharacter(part)) {
            return r;
        }
        r.components.push_back(part);
    }
    r.ok = true;
    return r;
}

// The host name of one component in a host folder: an existing name in any case, else as given.
std::string MatchName(const std::string& hostFolder, const std::string& name) {
    struct stat info;
    // An exact name is tried first, so it wins over any case variant; lstat also finds a symbolic
    // link whose target is missing.
    if (lstat((hostFolder + "/" + name).c_str(), &info) == 0) {
        return name;
    }
    DIR* dir = opendir(hostFolder.c_str());
    // A missing or unreadable folder keeps the name as given, so a later create uses that
    // spelling.
    if (dir == nullptr) {
        return name;
    }
    std::string wanted = Upper(name);
    std::string found = name;
    // The first entry in readdir order that matches without regard to case wins; when several
    // names differ only in case and none matches exactly, that order decides.
    while (dirent* entry = readdir(dir)) {
        if (Upper(entry->d_name) == wanted) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Each component is matched inside the host path built so far, so "C:\DATA\FILE.TXT" can reach the
// host's "data/file.txt". Once a component is missing, it and all below keep the caller's
// spelling.
std::string HostPath(const Resolved& r) {
    std::string host = r.hostRoot;
    for (const std::string& part : r.components) {
        host = host + "/" + MatchName(host, part);
    }
    return host;
}

// Builds the full Windows form from the caller's spelling, not the host's. A root alone gets its
// backslash, so "C:" gives "C:\", while "C:\A\" gives "C:\A".
std::string WindowsPath(const Resolved& r) {
    std::string full = r.root;
    for (const std::string& part : r.components) {
        full += "\\" + part;
    }
    if (r.components.empty()) {
        full += "\\";
    }
    return full;
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& hostPath) {
    struct stat info;
    return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Handle 0, a negative handle, one past the table or one whose slot was closed gives null, so a
// second _lclose of one handle fails.
OpenFile* FileOf(HFILE file) {
    FilesState& s = Files();
    if (file < 1 || static_cast<size_t>(file) > s.files.size() || s.files[file - 1].fd < 0) {
        return nullptr;
    }
    return &s.files[static_cast<size_t>(file) - 1];
}

// The lowest free slot is reused first: with handles 1 and 2 open and 1 closed, the next open gets
// 1 again.
HFILE AddFile(const OpenFile& file) {
    FilesState& s = Files();
    for (size_t i = 0; i < s.files.size(); ++i) {
        if (s.files[i].fd < 0) {
            s.files[i] = file;
            return static_cast<HFILE>(i + 1);
        }
    }
    s.files.push_back(file);
    return static_cast<HFILE>(s.files.size());
}

// access holds only the low two bits; the value 3 counts as neither writing nor reading.
bool Writes(int access) {
    return access == OF_WRITE || access == OF_READWRITE;
}

bool Reads(int access) {
    return access == OF_READ || access == OF_READWRITE;
}

// Whether one open of a file leaves room for another, as the platform's sharing modes say.
bool SharingAllows(const OpenFile& held, int access, int share) {
    // Both directions are checked: the held open must allow the new access, and the new sharing
    // mode must allow the held access. For example, if the file is held for reading with
    // OF_SHARE_DENY_WRITE, a new OF_READ with OF_SHARE_DENY_NONE passes, while a new OF_WRITE
    // fails, and so does a new OF_SHARE_DENY_READ. OF_SHARE_COMPAT denies nothing here.
    int heldShare = held.share & 0x70;
    int newShare = share & 0x70;
    bool heldDeniesWrite = heldShare == OF_SHARE_EXCLUSIVE || heldShare == OF_SHARE_DENY_WRITE;
    bool heldDeniesRead = heldShare == OF_SHARE_EXCLUSIVE || heldShare == OF_SHARE_DENY_READ;
    bool newDeniesWrite = newShare == OF_SHARE_EXCLUSIVE || newShare == OF_SHARE_DENY_WRITE;
    bool newDeniesRead = newShare == OF_SHARE_EXCLUSIVE || newShare == OF_SHARE_DENY_READ;
    return !(heldDeniesWrite && Writes(access)) && !(heldDeniesRead && Reads(access)) &&
           !(newDeniesWrite && Writes(held.access)) && !(newDeniesRead && Reads(held.access));
}

bool SharingAllowsAll(const std::string& host, int access, int share) {
    struct stat info;
    // A file that does not exist yet, as for _lcreat of a new name, has no open to conflict with.
    if (stat(host.c_str(), &info) != 0) {
        return true;
    }
    for (const OpenFile& held : Files().files) {
        if (held.fd >= 0 && held.device == info.st_dev && held.inode == info.st_ino &&
            !SharingAllows(held, access, share)) {
            return false;
        }
    }
    return true;
}

HFILE OpenHost(LPCSTR path, int flags, int access, int share) {
    if (path == nullptr) {
        return HFILE_ERROR;
    }
    Resolved r = Resolve(path);
    // A name is needed: a folder, a root or a path ending in a separator is no file.
    if (!r.ok || r.components.empty() || r.endsInSeparator) {
        return HFILE_ERROR;
    }
    std::string host = HostPath(r);
    // Folders and sharing are checked before open(), so a refused _lcreat truncates nothing that
    // is held.
    if (IsFolder(host) || !SharingAllowsAll(host, access, share)) {
        return HFILE_ERROR;
    }
    // The mode 0644 matters only when O_CREAT makes a new file.
    int fd = open(host.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        return HFILE_ERROR;
    }
    struct stat info;
    // The identity is taken from the descriptor, because a newly created file has none before the
    // open.
    fstat(fd, &info);
    OpenFile file;
    file.fd = fd;
    file.hostPath = host;
    file.access = access;
    file.share = share;
    file.device = info.st_dev;
    file.inode = info.st_ino;
    return AddFile(file);
}

// Days from 1601-01-01 to 1970-01-01.
constexpr uint64_t kEpochDifferenceSeconds = 11644473600ull;

// A FILETIME counts 100 ns ticks from 1601. The seconds are moved to the Unix epoch, and the
// leftover ticks times 100 give nanoseconds: ticks 116444736000000005 give tv_sec 0 and tv_nsec
// 500.
timespec TimespecOf(const FILETIME& time) {
    uint64_t ticks = TicksOf(time);
    timespec spec;
    spec.tv_sec =
        static_cast<time_t>(ticks / kTicksPerSecond) - static_cast<time_t>(kEpochDifferenceSeconds);
    spec.tv_nsec = static_cast<long>(ticks % kTicksPerSecond) * 100;
    return spec;
}

// The inverse of TimespecOf; nanoseconds are cut down to whole 100 ns ticks.
FILETIME FileTimeOfTimespec(const timespec& spec) {
    uint64_t seconds = static_cast<uint64_t>(spec.tv_sec) + kEpochDifferenceSeconds;
    return FileTimeOf(seconds * kTicksPerSecond + static_cast<uint64_t>(spec.tv_nsec) / 100);
}

} // namespace

void HostResetFiles() {
    FilesState& s = Files();
    // Host descriptors are closed before the state is replaced. The reset also clears drives,
    // shares, the current folder, queued disks and creation times.
    for (OpenFile& file : s.files) {
        if (file.fd >= 0) {
            close(file.fd);
        }
    }
    s = FilesState();
}

void HostMapDrive(char letter, const std::string& hostFolder) {
    // A new letter starts as a fixed drive with no label; remapping keeps its type and label.
    Drive& drive =
        Files().drives[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))];
    drive.hostFolder = hostFolder;
}

void HostMapShare(const std::string& uncRoot, const std::string& hostFolder) {
    // "\\srv\data" gives the key "\\SRV\DATA". A root without both parts is ignored, and parts
    // below the share are dropped.
    std::vector<std::string> parts = SplitComponents(uncRoot.size() > 2 ? uncRoot.substr(2) : "");
    if (parts.size() < 2) {
        return;
    }
    Files().shares["\\\\" + Upper(parts[0]) + "\\" + Upper(parts[1])] = hostFolder;
}

void HostSetDriveType(char letter, UINT type) {
    // operator[] may create the drive with no host folder, which GetDriveTypeA reports as no root
    // until the letter is mapped.
    Files().drives[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))].type = type;
}

void HostSetVolumeLabel(char letter, const char* label) {
    Drive& drive =
        Files().drives[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))];
    // A null label makes GetVolumeInformationA fail for the drive, unlike an empty label.
    drive.hasLabel = label != nullptr;
    drive.label = label ? label : "";
}

void HostQueueDisk(char letter, const char* label, const std::string& hostFolder) {
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    Files().queuedDisks.push_back({upper, label != nullptr, label ? label : "", hostFolder});
}

int HostVolumeReadCount() {
    return Files().volumeReads;
}

std::string HostPathOf(const std::string& windowsPath) {
    // Returns an empty string when the path does not resolve; whether the path ended in a
    // separator is not kept.
    Resolved r = Resolve(windowsPath);
    return r.ok ? HostPath(r) : std::string();
}

void HostDiskFullAt(int nth, UINT room) {
    FilesState& s = Files();
    // Counted from now: after 5 writes, nth 2 makes call 7 write at most room bytes, and every
    // later call writes none. Calls with bad handles and zero-byte calls count too.
    s.diskFullAt = nth > 0 ? s.writeCalls + nth : 0;
    s.diskRoom = room;
}

void HostFailReadAt(int nth) {
    FilesState& s = Files();
    // Counted from now as in HostDiskFullAt; that one call returns HFILE_ERROR with nothing read.
    s.failReadAt = nth > 0 ? s.readCalls + nth : 0;
}

void HostBeforeNextCreateDirectory(void (*action)()) {
    Files().beforeCreateDirectory = action;
}

int HostOpenFileCount() {
    int count = 0;
    for (const OpenFile& file : Files().files) {
        count += file.fd >= 0 ? 1 : 0;
    }
    // Open find handles count as open files.
    return count + Files().searches;
}

int HostWriteCallCount() {
    return Files().writeCalls;
}

int HostReadCallCount() {
    return Files().readCalls;
}

int HostFindCallCount() {
    return Files().findCalls;
}

// ---- the Win32 calls ----

HFILE _lopen(LPCSTR path, int readWrite) {
    // The low two bits give the access and the 0x70 bits give the sharing mode; a value of 3 opens
    // read-only on the host.
    int access = readWrite & 3;
    int flags = access == OF_WRITE ? O_WRONLY : access == OF_READWRITE ? O_RDWR : O_RDONLY;
    return OpenHost(path, flags, access, readWrite & 0x70);
}

HFILE _lcreat(LPCSTR path, int attribute) {
    (void)attribute;
    // The attribute is ignored. The call creates or truncates the file, open for read and write
    // with compatible sharing.
    return OpenHost(path, O_RDWR | O_CREAT | O_TRUNC, OF_READWRITE, OF_SHARE_COMPAT);
}

UINT _lread(HFILE file, LPVOID buffer, UINT bytes) {
    FilesState& s = Files();
    // Counted before the handle is checked, so failReadAt numbering includes calls that fail
    // anyway.
    ++s.readCalls;
    OpenFile* open = FileOf(file);
    if (open == nullptr || (s.failReadAt != 0 && s.readCalls == s.failReadAt)) {
        return static_cast<UINT>(HFILE_ERROR);
    }
    UINT done = 0;
    // Host reads are repeated until the request is filled or the file ends, so fewer bytes come
    // back only at end of file.
    while (done < bytes) {
        ssize_t got = read(open->fd, static_cast<char*>(buffer) + done, bytes - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return static_cast<UINT>(HFILE_ERROR);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<UINT>(got);
    }
    return done;
}

UINT _lwrite(HFILE file, LPCCH buffer, UINT bytes) {
    FilesState& s = Files();
    // Counted before anything is checked, so disk-full numbering includes failing and zero-byte
    // calls.
    ++s.writeCalls;
    OpenFile* open = FileOf(file);
    if (open == nullptr) {
        return static_cast<UINT>(HFILE_ERROR);
    }
    if (bytes == 0) {
        // A write of nothing cuts the file at the current position, as it always has.
        off_t here = lseek(open->fd, 0, SEEK_CUR);
        return here >= 0 && ftruncate(open->fd, here) == 0 ? 0 : static_cast<UINT>(HFILE_ERROR);
    }
    UINT allowed = bytes;
    // With diskRoom 10, a 30-byte write puts 10 bytes and returns 10; later writes return 0 and
    // leave the file unchanged.
    if (s.diskFullAt != 0 && s.writeCalls == s.diskFullAt) {
        allowed = s.diskRoom < bytes ? s.diskRoom : bytes;
    } else if (s.diskFullAt != 0 && s.writeCalls > s.diskFullAt) {
        allowed = 0;
    }
    UINT done = 0;
    while (done < allowed) {
        ssize_t put = write(open->fd, buffer + done, allowed - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return static_cast<UINT>(HFILE_ERROR);
        }
        done += static_cast<UINT>(put);
    }
    return done;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    OpenFile* open = FileOf(file);
    int whence = origin == FILE_BEGIN ? SEEK_SET : origin == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    if (open == nullptr || origin < FILE_BEGIN || origin > FILE_END) {
        return HFILE_ERROR;
    }
    // FILE_BEGIN counts from 0; otherwise the base is the current position or the file size.
    off_t base = origin == FILE_BEGIN ? 0 : lseek(open->fd, 0, whence);
    // Wine takes any position below 4 GB and answers its low 32 bits, which the caller reads as
    // an unsigned value; a position it cannot answer that way is refused.
    if (base < 0 || base + offset < 0 || base + offset > 0xFFFFFFFFLL) {
        return HFILE_ERROR; // the position stays where it was
    }
    off_t now = lseek(open->fd, base + offset, SEEK_SET);
    // A position of 0xFFFFFFF0 comes back as the LONG -16, which the caller reads as unsigned.
    return now < 0 ? HFILE_ERROR : static_cast<LONG>(static_cast<uint32_t>(now));
}

HFILE _lclose(HFILE file) {
    OpenFile* open = FileOf(file);
    if (open == nullptr) {
        return HFILE_ERROR;
    }
    close(open->fd);
    // The slot becomes free for AddFile to reuse.
    open->fd = -1;
    return 0;
}

HANDLE FindFirstFileA(LPCSTR path, LPWIN32_FIND_DATAA found) {
    ++Files().findCalls;
    if (path == nullptr || found == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    Resolved r = Resolve(path);
    // A root or a path ending in a separator names no entry to be found.
    if (!r.ok || r.components.empty() || r.endsInSeparator || std::strpbrk(path, "*?") != nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    std::string host = HostPath(r);
    struct stat info;
    if (stat(host.c_str(), &info) != 0) {
        return INVALID_HANDLE_VALUE;
    }
    // Zeroing first leaves the last byte of cFileName as NUL, so a name cut off by strncpy stays
    // terminated.
    std::memset(found, 0, sizeof *found);
    found->dwFileAttributes =
        S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    found->ftLastWriteTime = FileTimeOfTimespec(info.st_mtim);
    found->ftLastAccessTime = FileTimeOfTimespec(info.st_atim);
    // A creation time recorded by SetFileTime for this host path is used; otherwise the write time
    // stands in.
    auto creation = Files().creationTimes.find(host);
    found->ftCreationTime =
        creation != Files().creationTimes.end() ? creation->second : found->ftLastWriteTime;
    uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
    found->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    found->nFileSizeLow = static_cast<DWORD>(size);
    // The name is the host's spelling found by MatchName, not the caller's.
    std::string name = host.substr(host.rfind('/') + 1);
    std::strncpy(found->cFileName, name.c_str(), MAX_PATH - 1);
    ++Files().searches;
    // The value is built from the count of open searches; FindClose only lowers that count.
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5EA2C000u + Files().searches));
}

BOOL FindClose(HANDLE search) {
    FilesState& s = Files();
    // Any handle other than null or INVALID_HANDLE_VALUE closes one search while some are open.
    if (search == INVALID_HANDLE_VALUE || search == nullptr || s.searches == 0) {
        return FALSE;
    }
    --s.searches;
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
    (void)security;
    // The action is cleared before it runs, so a CreateDirectoryA inside it does not run it again;
    // it runs even when the path turns out to be null.
    if (void (*action)() = Files().beforeCreateDirectory) {
        Files().beforeCreateDirectory = nullptr;
        action();
    }
    if (path == nullptr) {
        return FALSE;
    }
    Resolved r = Resolve(path);
    if (!r.ok || r.components.empty()) {
        return FALSE;
    }
    // mkdir fails when the entry exists or its parent is missing; a trailing separator is
    // accepted, as its empty component is dropped.
    return mkdir(HostPath(r).c_str(), 0755) == 0 ? TRUE : FALSE;
}

UINT GetDriveTypeA(LPCSTR root) {
    FilesState& s = Files();
    std::string text = root ? root : s.currentFolder;
    if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
        Resolved r = Resolve(text);
        // Any resolvable UNC path, not only a share root, reports a remote drive.
        return r.ok ? DRIVE_REMOTE : DRIVE_NO_ROOT_DIR;
    }
    // Only a root is a root: "C:\" or "C:".
    if (text.size() < 2 || text[1] != ':' || text.size() > 3 ||
        (text.size() == 3 && !IsSeparator(text[2]))) {
        // "C:" and "c:\" pass; "C:\X" and "C:X" do not.
        return DRIVE_NO_ROOT_DIR;
    }
    auto drive =
        s.drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
    // A letter known only through HostSetDriveType or HostSetVolumeLabel has no host folder and
    // reports no root.
    if (drive == s.drives.end() || drive->second.hostFolder.empty()) {
        return DRIVE_NO_ROOT_DIR;
    }
    return drive->second.type;
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize,
                           LPDWORD serialNumber, LPDWORD maximumComponentLength,
                           LPDWORD fileSystemFlags, LPSTR fileSystemName,
                           DWORD fileSystemNameSize) {
    FilesState& s = Files();
    // Every call counts, including those that fail.
    ++s.volumeReads;
    std::string text = root ? root : s.currentFolder.substr(0, 2) + "\\";
    char letter =
        text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    // A queued disk is swapped in before the root's form is checked, so each read naming the
    // letter takes one disk off the queue, even when that read then fails.
    for (auto queued = s.queuedDisks.begin(); queued != s.queuedDisks.end(); ++queued) {
        if (queued->letter == letter) {
            // operator[] creates the drive if the letter was never mapped.
            Drive& drive = s.drives[letter];
            drive.hasLabel = queued->hasLabel;
            drive.label = queued->label;
            drive.hostFolder = queued->hostFolder;
            s.queuedDisks.erase(queued);
            break;
        }
    }
    // The documented form is "A:\"; the platform also takes "A:".
    if (text.size() < 2 || text.size() > 3 || text[1] != ':' ||
        (text.size() == 3 && !IsSeparator(text[2]))) {
        return FALSE;
    }
    auto drive =
        s.drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
    if (drive == s.drives.end() || drive->second.hostFolder.empty() || !drive->second.hasLabel) {
        return FALSE;
    }
    const std::string& label = drive->second.label;
    if (volumeName != nullptr) {
        // The buffer must hold the label and its NUL: "GAME" needs 5.
        if (volumeNameSize <= label.size()) {
            return FALSE;
        }
        std::memcpy(volumeName, label.c_str(), label.size() + 1);
    }
    if (serialNumber != nullptr) {
        *serialNumber = 0x1234ABCD;
    }
    if (maximumComponentLength != nullptr) {
        *maximumComponentLength = 255;
    }
    if (fileSystemFlags != nullptr) {
        *fileSystemFlags = 0;
    }
    // "FAT" with its NUL needs 4 bytes; a smaller buffer is left alone and the call still
    // succeeds.
    if (fileSystemName != nullptr && fileSystemNameSize >= 4) {
        std::memcpy(fileSystemName, "FAT", 4);
    }
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime) {
    // The handle is taken as an HFILE, so only handles from _lopen or _lcreat are found.
    OpenFile* open = FileOf(static_cast<HFILE>(reinterpret_cast<intptr_t>(file)));
    if (open == nullptr) {
        return FALSE;
    }
    timespec times[2];
    // UTIME_OMIT leaves a time unchanged when its pointer is null.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (lastAccessTime != nullptr) {
        times[0] = TimespecOf(*lastAccessTime);
    }
    if (lastWriteTime != nullptr) {
        times[1] = TimespecOf(*lastWriteTime);
    }
    if (futimens(open->fd, times) != 0) {
        return FALSE;
    }
    // Recorded only after futimens succeeds, keyed by host path, so it outlives the handle until
    // HostResetFiles; FindFirstFileA reads it back.
    if (creationTime != nullptr) {
        Files().creationTimes[open->hostPath] = *creationTime;
    }
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    const std::string& current = Files().currentFolder;
    // A short buffer gets the size needed, including the NUL. With "C:\WORK" current, size 7
    // returns 8, and size 8 copies it and returns 7.
    if (buffer == nullptr || size <= current.size()) {
        return static_cast<DWORD>(current.size() + 1);
    }
    std::memcpy(buffer, current.c_str(), current.size() + 1);
    return static_cast<DWORD>(current.size());
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (path == nullptr) {
        return FALSE;
    }
    // A relative path counts from the old current folder and must reach an existing host folder.
    Resolved r = Resolve(path);
    if (!r.ok || !IsFolder(HostPath(r))) {
        return FALSE;
    }
    // The path is stored in the caller's spelling, not the host's.
    std::string full = WindowsPath(r);
    // The current folder keeps no separator at its end, but a root keeps its own.
    Files().currentFolder = full;
    return TRUE;
}
