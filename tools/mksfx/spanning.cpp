#include "tools/mksfx/spanning.h"

#include "base/records.h"
#include "tools/mksfx/files.h"
#include "tools/mksfx/interrupt.h"
#include "tools/mksfx/pe_checksum.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const uint8_t kSpanningSig[4] = {'P', 'K', 7, 8};
const uint8_t kSpanningTempSig[4] = {'P', 'K', '0', '0'};

// The archive's bytes over the disks. Records are never cut: the stub reads a cut signature or
// local header again, whole, from the next disk, and a name or a descriptor not at all across a
// disk end. Only entry data is cut, and the last data byte stays with its descriptor. An
// encryption header is entry data, which the stub reads on from the next disk, but it stays
// with its local header all the same: other tools may read the set too.
// The set is laid out twice: once only measured, for what disk 1's program must know before it is
// written, and once written, each disk's file as that disk fills, so that no more than a record
// and a copy's buffer is ever held.
struct SetWriting;
struct SpanWriter {
    uint64_t firstCapacity, capacity;
    uint32_t firstBase;  // where the archive begins in disk 1's file
    size_t disk;         // being filled; 0 is disk 1
    uint64_t used;       // of that disk
    uint64_t firstUsed;  // of disk 1, once it is full
    SetWriting* writing; // nullptr while the layout is only measured
};

// The files of the set being written: the disk being filled has its folder in the set's
// temporary folder and the file that takes the archive's bytes open.
struct SetWriting {
    const StubFile* stub;
    const Bytes* config;
    const SpanPlan* plan;
    const InputFile* source;
    const SpanRequest* request;
    std::string folder; // the set's temporary folder
    OutputFile file;
};

std::string WithExtension(const std::string& name, const char* extension) {
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

bool MakeFolder(const std::string& path, const std::string& shown, std::string& error) {
    if (mkdir(path.c_str(), 0777) != 0) {
        error = shown + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// A disk's folder with its label, disk 1's program when the archive does not continue in it, and
// the disk's archive file opened. Disk 1's program with the archive in it begins with room for
// its head, which is known only once the disk is full.
bool StartDisk(SetWriting& s, size_t disk, std::string& error) {
    // The files are new in a folder that is itself the temporary: written as they are.
    const std::string name = "/disk" + std::to_string(disk + 1);
    const std::string made = s.folder + name, shown = s.request->folder + name;
    const std::string text = DiskLabel(disk + 1);
    const std::string exe = "/" + WithExtension(s.request->programName, ".EXE");
    const std::string zip = "/" + WithExtension(s.request->programName, ".ZIP");
    const std::string& archive = s.request->exe ? exe : zip;
    const bool programAlone = disk == 0 && !s.request->exe;
    const bool programFirst = disk == 0 && s.request->exe;
    return MakeFolder(made, shown, error) &&
           WriteNewFile(made + "/label", shown + "/label", Bytes(text.begin(), text.end()),
                        error) &&
           (!programAlone || WriteNewFile(made + exe, shown + exe, s.plan->head, error)) &&
           BeginNewFile(made + archive, shown + archive, s.file, error) &&
           (!programFirst || WriteOutput(s.file, Bytes(s.plan->firstBase, 0), error));
}

// Disk 1's program with the archive in it is sealed with the sum of the archive's part in it.
bool EndDisk(SetWriting& s, size_t disk, std::string& error) {
    if (disk == 0 && s.request->exe) {
        Bytes head;
        if (!BuildImageHead(*s.stub, *s.config, s.plan->values, s.file.written - s.plan->firstBase,
                            s.file.wordSum, head, error) ||
            !WriteOutputAt(s.file, 0, head, error)) {
            return false;
        }
    }
    return CloseOutput(s.file, error);
}

uint64_t Space(const SpanWriter& w) {
    return (w.disk == 0 ? w.firstCapacity : w.capacity) - w.used;
}

uint32_t Here(const SpanWriter& w) {
    return static_cast<uint32_t>((w.disk == 0 ? w.firstBase : 0) + w.used);
}

bool CloseDisk(SpanWriter& w, std::string& error) {
    if (w.disk == 0) {
        w.firstUsed = w.used;
    }
    return w.writing == nullptr || EndDisk(*w.writing, w.disk, error);
}

bool NextDisk(SpanWriter& w, std::string& error) {
    if (!CloseDisk(w, error)) {
        return false;
    }
    ++w.disk;
    w.used = 0;
    return w.writing == nullptr || StartDisk(*w.writing, w.disk, error);
}

bool Put(SpanWriter& w, const Bytes& bytes, std::string& error) {
    w.used += bytes.size();
    return w.writing == nullptr || WriteOutput(w.writing->file, bytes, error);
}

// `n` bytes of the archive from `at`.
bool PutFromSource(SpanWriter& w, uint64_t at, uint64_t n, std::string& error) {
    w.used += n;
    return w.writing == nullptr || CopyToOutput(w.writing->file, *w.writing->source, at, n, error);
}

bool PlaceRecord(SpanWriter& w, const Bytes& record, const std::string& what, std::string& error) {
    if (record.size() > Space(w)) {
        if (!NextDisk(w, error)) {
            return false;
        }
        if (record.size() > Space(w)) {
            error = "--span: a disk is too small for " + what;
            return false;
        }
    }
    return Put(w, record, error);
}

bool PlaceData(SpanWriter& w, uint64_t at, uint64_t n, const Bytes& descriptor,
               std::string& error) {
    while (true) {
        uint64_t space = Space(w);
        if (n + descriptor.size() <= space) {
            return PutFromSource(w, at, n, error) && Put(w, descriptor, error);
        }
        uint64_t take = n < space ? n : space;
        if (!descriptor.empty() && take == n) {
            take = n - 1;
        }
        if (!PutFromSource(w, at, take, error) || !NextDisk(w, error)) {
            return false;
        }
        at += take;
        n -= take;
    }
}

// What the stub reads of an entry in one piece from one disk: the header, its name and extra
// field, the encryption header, and the descriptor of an entry with no further data. `rest` is
// the data that follows, which may be cut.
Bytes EntryHead(const ZipEntry& e, ByteView source, uint64_t& rest) {
    Bytes head = LocalRecord(e);
    uint64_t inHead =
        IsEncrypted(e) ? std::min<uint64_t>(ZIP_CRYPT_HEADER_SIZE, e.compressedSize) : 0;
    PutBytes(head, source.data + e.dataOffset, inHead);
    rest = e.compressedSize - inHead;
    if (rest == 0 && HasDescriptor(e)) {
        PutBytes(head, DescriptorRecord(e));
    }
    return head;
}

// Disk 1 holds the program either way: alone, beside the set's first .ZIP file, or with the
// archive's first part after it in its own file. Room is kept for the byte of padding that an odd
// length of that file brings.
uint64_t ProgramRoom(const StubFile& stub, const Bytes& config) {
    return stub.bytes.size() + config.size() + 1;
}

// Disk 1 keeps room for the program, and what is left of it may be nothing at all.
SpanWriter NewSpanWriter(const StubFile& stub, const Bytes& config, const SpanRequest& request) {
    SpanWriter w = {};
    w.capacity = request.diskBytes;
    const uint64_t program = ProgramRoom(stub, config);
    w.firstCapacity = program < w.capacity ? w.capacity - program : 0;
    return w;
}

// The end record names the disk it lies on and counts the central headers there.
bool PlaceEndRecord(SpanWriter& w, EndRecordFields fields, uint16_t onLastDisk,
                    const Bytes& comment, std::string& error) {
    const size_t before = w.disk;
    if (EndRecordBytes(fields, comment).size() > Space(w) && !NextDisk(w, error)) {
        return false;
    }
    fields.thisDisk = static_cast<uint16_t>(w.disk);
    fields.entriesHere = w.disk == before ? onLastDisk : 0;
    return PlaceRecord(w, EndRecordBytes(fields, comment), "the end record", error);
}

// `oneDisk`: the set fits on one disk, and then carries the marker of an archive written for
// spanning.
bool LayOut(const ZipArchive& archive, ByteView source, bool oneDisk, SpanWriter& w,
            std::string& error) {
    w.disk = 0;
    w.used = 0;
    if (w.writing != nullptr && !StartDisk(*w.writing, 0, error)) {
        return false;
    }
    const uint8_t* marker = oneDisk ? kSpanningTempSig : kSpanningSig;
    if (!PlaceRecord(w, Bytes(marker, marker + 4), "the spanning marker", error)) {
        return false;
    }
    std::vector<uint32_t> offsets(archive.entries.size());
    std::vector<uint16_t> disks(archive.entries.size());
    for (size_t index : archive.fileOrder) {
        const ZipEntry& e = archive.entries[index];
        uint64_t rest = 0;
        Bytes head = EntryHead(e, source, rest);
        Bytes descriptor = HasDescriptor(e) ? DescriptorRecord(e) : Bytes();
        std::string what = "the header of entry '" + e.centralName + "'";
        if (!PlaceRecord(w, head, what, error)) {
            return false;
        }
        disks[index] = static_cast<uint16_t>(w.disk);
        offsets[index] = Here(w) - static_cast<uint32_t>(head.size());
        if (rest != 0 &&
            !PlaceData(w, e.dataOffset + e.compressedSize - rest, rest, descriptor, error)) {
            return false;
        }
    }
    uint16_t centralDisk = 0;
    uint32_t centralOffset = 0;
    uint64_t centralSize = 0;
    uint16_t onLastDisk = 0;
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        Bytes central = CentralRecord(archive.entries[i], offsets[i], disks[i]);
        size_t before = w.disk;
        if (!PlaceRecord(w, central, "a central directory header", error)) {
            return false;
        }
        onLastDisk = w.disk == before ? onLastDisk + 1 : 1;
        if (i == 0) {
            centralDisk = static_cast<uint16_t>(w.disk);
            centralOffset = Here(w) - static_cast<uint32_t>(central.size());
        }
        centralSize += central.size();
    }
    if (archive.entries.empty()) {
        centralDisk = static_cast<uint16_t>(w.disk);
        centralOffset = Here(w);
    }
    EndRecordFields fields = {0,
                              centralDisk,
                              0,
                              static_cast<uint16_t>(archive.entries.size()),
                              static_cast<uint32_t>(centralSize),
                              centralOffset};
    if (!PlaceEndRecord(w, fields, onLastDisk, archive.comment, error)) {
        return false;
    }
    if (w.disk >= 0xFFFF) {
        error = "--span: more than 65535 disks";
        return false;
    }
    return CloseDisk(w, error);
}

bool IsEmptyFolder(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        return false;
    }
    int entries = 0;
    while (readdir(dir) != nullptr) {
        ++entries;
    }
    closedir(dir);
    return entries <= 2;
}

bool IsMountPoint(const std::string& folder, const std::string& parent, const struct stat& info) {
    struct statx mount = {};
    if (statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &mount) == 0 &&
        (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    // A kernel that does not say: the root of another file system at least.
    struct stat above;
    return stat(parent.c_str(), &above) == 0 && above.st_dev != info.st_dev;
}

// An empty DIR is removed and the set renamed into its place: neither '.' nor '..' nor a mount
// point can be, nor a folder in a folder the tool may not change. Found out at the end, that would
// waste the whole set's writing.
bool CheckReplaceable(const std::string& folder, const struct stat& info, const std::string& shown,
                      std::string& error) {
    const size_t slash = folder.find_last_of('/');
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : folder.substr(0, slash);
    struct stat above;
    std::string why;
    if (name == "." || name == "..") {
        why = "'" + name + "' is no name of its own; give the folder's name";
    } else if (IsMountPoint(folder, parent, info)) {
        why = "it is a mount point; give a new folder in it";
    } else if (access(parent.c_str(), W_OK | X_OK) != 0) {
        why = "its folder " + parent + " is not writable (" + std::strerror(errno) + ")";
    } else if (stat(parent.c_str(), &above) == 0 && (above.st_mode & S_ISVTX) != 0 &&
               geteuid() != 0 && geteuid() != info.st_uid && geteuid() != above.st_uid) {
        why = "it is another user's, in a folder where only owners remove what is theirs";
    } else {
        return true;
    }
    error = shown + ": cannot be replaced by the set: " + why;
    return false;
}

} // namespace

uint64_t LeastDiskBytes(const StubFile& stub, const Bytes& config, const ZipArchive& archive,
                        ByteView source) {
    uint64_t least = ProgramRoom(stub, config) + sizeof kSpanningSig;
    for (const ZipEntry& e : archive.entries) {
        uint64_t rest = 0;
        least = std::max<uint64_t>(least, EntryHead(e, source, rest).size());
        least = std::max<uint64_t>(least, CentralRecord(e, 0, 0).size());
    }
    return std::max<uint64_t>(least, EndRecordBytes({}, archive.comment).size());
}

std::string DiskLabel(size_t disk) {
    char label[32];
    std::snprintf(label, sizeof label, "PKBACK# %03zu", disk);
    return label;
}

bool PlanSpannedSet(const StubFile& stub, const Bytes& config, const ZipArchive& archive,
                    ByteView source, uint32_t flags, const SpanRequest& request, SpanPlan& plan,
                    std::string& error) {
    flags |= SF_SPANNED | (request.exe ? uint32_t{SF_SPAN_EXE} : 0u);
    plan.values = {-1, archive.totalUncompressed, flags};
    SpanWriter w = NewSpanWriter(stub, config, request);
    if (w.firstCapacity < 4) {
        error = "--span: disk 1 is too small for the program";
        return false;
    }
    // Where the records lie does not change what goes on which disk.
    if (!LayOut(archive, source, false, w, error)) {
        return false;
    }
    plan.disks = w.disk + 1;
    const uint64_t inProgram = request.exe ? w.firstUsed : 0;
    plan.firstBase =
        request.exe ? static_cast<uint32_t>(ImagePayloadOffset(stub, config.size(), inProgram)) : 0;
    // With --span-exe the head is made again, with the sum of the archive's part that follows it;
    // this one refuses what no sum changes.
    return BuildImageHead(stub, config, plan.values, inProgram, 0, plan.head, error);
}

bool FindSetFolder(const SpanRequest& request, WrittenSet& written, std::string& error) {
    written = WrittenSet();
    // "set/" names the folder "set": its temporary goes beside it, not into it, and a link of that
    // name is followed rather than replaced.
    std::string folder = request.folder;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    OutputTarget target;
    if (!FindTarget(folder, target, error)) {
        return false;
    }
    if (target.exists && !IsEmptyFolder(target.path)) {
        error = request.folder + ": exists and is not an empty folder";
        return false;
    }
    if (target.exists && !CheckReplaceable(target.path, target.info, request.folder, error)) {
        return false;
    }
    written.folder = target.path;
    return true;
}

bool WriteDiskSet(const StubFile& stub, const Bytes& config, const ZipArchive& archive,
                  const InputFile& source, const SpanRequest& request, const SpanPlan& plan,
                  WrittenSet& written, std::string& error) {
    std::string temporary = TemporaryBeside(written.folder);
    if (MakeTemporary(TEMPORARY_FOLDER, temporary) < 0) {
        error = request.folder + ": " + std::strerror(errno);
        return false;
    }
    written.temporary = temporary;
    // mkdtemp makes the folder private; the set is made as mkdir makes a folder.
    chmod(temporary.c_str(), CreationMode(0777));
    SetWriting writing = {&stub, &config, &plan, &source, &request, temporary, OutputFile()};
    SpanWriter w = NewSpanWriter(stub, config, request);
    w.firstBase = plan.firstBase;
    w.writing = &writing;
    if (!LayOut(archive, source.bytes, plan.disks == 1, w, error)) {
        AbandonOutput(writing.file);
        AbandonDiskSet(written);
        return false;
    }
    return true;
}

bool CopyProgram(const WrittenSet& written, const SpanRequest& request, OutputFile& program,
                 std::string& error) {
    const std::string exe = "/disk1/" + WithExtension(request.programName, ".EXE");
    InputFile made;
    if (!OpenInput(written.temporary + exe, made, error)) {
        error.replace(0, written.temporary.size(), request.folder);
        return false;
    }
    made.path = request.folder + exe;
    const bool copied = CopyToOutput(program, made, 0, made.bytes.size, error);
    CloseInput(made);
    return copied;
}

bool PlaceDiskSet(WrittenSet& written, const SpanRequest& request, OutputFile& program,
                  std::string& error) {
    TemporaryKind failed;
    const bool placed = MoveTemporaries(written.temporary, written.folder, program.temporary,
                                        program.target, failed);
    if (!placed) {
        error = (failed == TEMPORARY_FOLDER ? request.folder : program.path) + ": " +
                std::strerror(errno);
    }
    written.temporary.clear();
    program.temporary.clear();
    return placed;
}

void AbandonDiskSet(WrittenSet& written) {
    if (!written.temporary.empty()) {
        RemoveTemporary(TEMPORARY_FOLDER, written.temporary);
        written.temporary.clear();
    }
}
