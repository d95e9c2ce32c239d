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
struct SpanWriter {
    std::vector<Bytes> disks;
    uint64_t firstCapacity, capacity;
    uint32_t firstBase; // where the archive begins in disk 1's file
};

uint64_t Space(const SpanWriter& w) {
    uint64_t capacity = w.disks.size() == 1 ? w.firstCapacity : w.capacity;
    return capacity - w.disks.back().size();
}

uint32_t Here(const SpanWriter& w) {
    return static_cast<uint32_t>((w.disks.size() == 1 ? w.firstBase : 0) + w.disks.back().size());
}

bool PlaceRecord(SpanWriter& w, const Bytes& record, const std::string& what, std::string& error) {
    if (record.size() > Space(w)) {
        w.disks.emplace_back();
        if (record.size() > Space(w)) {
            error = "--span: a disk is too small for " + what;
            return false;
        }
    }
    w.disks.back().insert(w.disks.back().end(), record.begin(), record.end());
    return true;
}

void PlaceData(SpanWriter& w, const uint8_t* data, uint64_t n, const Bytes& descriptor) {
    while (true) {
        uint64_t space = Space(w);
        if (n + descriptor.size() <= space) {
            PutBytes(w.disks.back(), data, n);
            w.disks.back().insert(w.disks.back().end(), descriptor.begin(), descriptor.end());
            return;
        }
        uint64_t take = n < space ? n : space;
        if (!descriptor.empty() && take == n) {
            take = n - 1;
        }
        PutBytes(w.disks.back(), data, take);
        data += take;
        n -= take;
        w.disks.emplace_back();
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

bool LayOut(const ZipArchive& archive, ByteView source, SpanWriter& w, std::string& error) {
    w.disks.assign(1, Bytes());
    if (!PlaceRecord(w, Bytes(kSpanningSig, kSpanningSig + 4), "the spanning marker", error)) {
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
        disks[index] = static_cast<uint16_t>(w.disks.size() - 1);
        offsets[index] = Here(w) - static_cast<uint32_t>(head.size());
        if (rest != 0) {
            PlaceData(w, source.data + e.dataOffset + e.compressedSize - rest, rest, descriptor);
        }
    }
    uint16_t centralDisk = 0;
    uint32_t centralOffset = 0;
    uint64_t centralSize = 0;
    uint16_t onLastDisk = 0;
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        Bytes central = CentralRecord(archive.entries[i], offsets[i], disks[i]);
        size_t before = w.disks.size();
        if (!PlaceRecord(w, central, "a central directory header", error)) {
            return false;
        }
        onLastDisk = w.disks.size() == before ? onLastDisk + 1 : 1;
        if (i == 0) {
            centralDisk = static_cast<uint16_t>(w.disks.size() - 1);
            centralOffset = Here(w) - static_cast<uint32_t>(central.size());
        }
        centralSize += central.size();
    }
    if (archive.entries.empty()) {
        centralDisk = static_cast<uint16_t>(w.disks.size() - 1);
        centralOffset = Here(w);
    }
    Bytes end = EndRecordBytes({0, centralDisk, 0, static_cast<uint16_t>(archive.entries.size()),
                                static_cast<uint32_t>(centralSize), centralOffset},
                               archive.comment);
    size_t before = w.disks.size();
    if (!PlaceRecord(w, end, "the end record", error)) {
        return false;
    }
    Bytes& last = w.disks.back();
    size_t at = last.size() - end.size();
    SetU16(last, at + 4, static_cast<uint32_t>(w.disks.size() - 1));
    SetU16(last, at + 8, w.disks.size() == before ? onLastDisk : 0u);
    if (w.disks.size() > 0xFFFF) {
        error = "--span: more than 65535 disks";
        return false;
    }
    // A set that fits on one disk carries the marker of an archive written for spanning.
    if (w.disks.size() == 1) {
        std::copy(kSpanningTempSig, kSpanningTempSig + 4, w.disks[0].begin());
    }
    return true;
}

bool MakeFolder(const std::string& path, const std::string& shown, std::string& error) {
    if (mkdir(path.c_str(), 0777) != 0) {
        error = shown + ": " + std::strerror(errno);
        return false;
    }
    return true;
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

std::string WithExtension(const std::string& name, const char* extension) {
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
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

bool LayOutSpannedSet(const StubFile& stub, const Bytes& config, const ZipArchive& archive,
                      ByteView source, uint32_t flags, const SpanRequest& request, DiskSet& set,
                      std::string& error) {
    flags |= SF_SPANNED | (request.exe ? uint32_t{SF_SPAN_EXE} : 0u);
    RecordValues values = {-1, archive.totalUncompressed, flags};
    // On disk 1 with the archive after the program, the offsets count from the file's start.
    uint64_t longestHead = ProgramRoom(stub, config);
    SpanWriter w;
    w.capacity = request.diskBytes;
    w.firstCapacity = longestHead < w.capacity ? w.capacity - longestHead : 0;
    w.firstBase =
        request.exe ? static_cast<uint32_t>(ImagePayloadOffset(stub, config.size(), 0)) : 0;
    if (w.firstCapacity < 4) {
        error = "--span: disk 1 is too small for the program";
        return false;
    }
    if (!LayOut(archive, source, w, error)) {
        return false;
    }
    Bytes inProgram = request.exe ? w.disks[0] : Bytes();
    uint64_t payloadOffset = ImagePayloadOffset(stub, config.size(), inProgram.size());
    if (request.exe && payloadOffset != w.firstBase) {
        // The same disks again, disk 1's records one byte away.
        w.firstBase = static_cast<uint32_t>(payloadOffset);
        if (!LayOut(archive, source, w, error)) {
            return false;
        }
        inProgram = w.disks[0];
    }
    Bytes program;
    if (!BuildImageHead(stub, config, values, inProgram.size(), WordSum(inProgram, payloadOffset),
                        program, error)) {
        return false;
    }
    PutBytes(program, inProgram);
    set.exeFiles.assign(w.disks.size(), Bytes());
    set.zipFiles.assign(w.disks.size(), Bytes());
    set.exeFiles[0] = program;
    for (size_t i = 1; i < w.disks.size(); ++i) {
        (request.exe ? set.exeFiles : set.zipFiles)[i] = w.disks[i];
    }
    if (!request.exe) {
        set.zipFiles[0] = w.disks[0];
    }
    return true;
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
    written.folder = target.path;
    return true;
}

bool WriteDiskSet(const DiskSet& set, const SpanRequest& request, WrittenSet& written,
                  std::string& error) {
    std::string temporary = TemporaryBeside(written.folder);
    if (MakeTemporary(TEMPORARY_FOLDER, temporary) < 0) {
        error = request.folder + ": " + std::strerror(errno);
        return false;
    }
    written.temporary = temporary;
    // mkdtemp makes the folder private; the set is made as mkdir makes a folder.
    chmod(temporary.c_str(), CreationMode(0777));
    const std::string exe = "/" + WithExtension(request.programName, ".EXE");
    const std::string zip = "/" + WithExtension(request.programName, ".ZIP");
    bool ok = true;
    for (size_t i = 0; ok && i < set.exeFiles.size(); ++i) {
        // The files are new in a folder that is itself the temporary: written as they are.
        const std::string disk = "/disk" + std::to_string(i + 1);
        const std::string made = temporary + disk, shown = request.folder + disk;
        const std::string text = DiskLabel(i + 1);
        ok = MakeFolder(made, shown, error) &&
             WriteNewFile(made + "/label", shown + "/label", Bytes(text.begin(), text.end()),
                          error) &&
             ((i != 0 && set.exeFiles[i].empty()) ||
              WriteNewFile(made + exe, shown + exe, set.exeFiles[i], error)) &&
             (set.zipFiles[i].empty() ||
              WriteNewFile(made + zip, shown + zip, set.zipFiles[i], error));
    }
    if (!ok) {
        AbandonDiskSet(written);
    }
    return ok;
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
