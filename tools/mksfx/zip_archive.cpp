/*
 * Reads a ZIP archive's end record, central directory and each entry's local record out of a
 * mapped source, refusing anything the stub cannot extract, and writes the same entries back at
 * new offsets. ReadZipArchive finds the end record, walks the central headers in order, and reads
 * each local record at its offset corrected for any prefix. It then sorts entry indices into file
 * order and refuses overlaps. LayOutPayload must run before WritePayload: it gives each entry its
 * new offset by summing EntrySpan in file order, then CentralSpan in directory order. WritePayload
 * writes the records in exactly that order, so the offsets hold.
 */
#include "tools/mksfx/zip_archive.h"

#include "base/records.h"

#include <algorithm>

namespace {

// Four-byte signatures that open each record kind; SignatureAt matches them when reading, and the
// record builders below write them back.
const uint8_t kLocalSig[4] = {'P', 'K', 3, 4};
const uint8_t kCentralSig[4] = {'P', 'K', 1, 2};
const uint8_t kEndSig[4] = {'P', 'K', 5, 6};
const uint8_t kDescriptorSig[4] = {'P', 'K', 7, 8};
const uint8_t kZip64LocatorSig[4] = {'P', 'K', 6, 7};

// Each touch of the mapping brings in up to 64 KB around it: 64 entries keep 4 MB at most.
const size_t RELEASE_EVERY_ENTRIES = 64;

enum : uint16_t {
    FLAG_ENCRYPTED = 0x1,
    FLAG_DESCRIPTOR = 0x8,
    FLAG_STRONG_ENCRYPTION = 0x40,
    FLAG_MASKED_CENTRAL = 0x2000,
    METHOD_STORED = 0,
    METHOD_DEFLATED = 8,
    METHOD_AES = 99,
    EXTRA_ZIP64 = 0x0001,
};

// The bounds test comes first, so a signature test near the end of the view never reads past it;
// every search and record check goes through here.
bool SignatureAt(ByteView b, uint64_t at, const uint8_t* sig) {
    return at + 4 <= b.size && std::equal(sig, sig + 4, b.data + at);
}

// Walks the extra field as a chain of blocks, each a 16-bit id and a 16-bit length followed by
// that many bytes: a block of length 32 at 0 puts the next at 36. A block whose 4-byte head would
// pass the end stops the walk.
bool HasZip64Extra(ByteView extra) {
    for (uint64_t at = 0; at + 4 <= extra.size;) {
        uint16_t id = GetU16(extra, at);
        if (id == EXTRA_ZIP64) {
            return true;
        }
        at += 4u + GetU16(extra, at + 2);
    }
    return false;
}

// The end record nearest the end whose comment reaches exactly to the end, else the last one whose
// comment fits: some writers leave bytes after the archive.
bool FindEndRecord(ByteView b, uint64_t& at) {
    if (b.size < ZIP_END_SIZE) {
        return false;
    }
    uint64_t last = b.size - ZIP_END_SIZE;
    // The search covers the last possible start and up to 0xFFFF bytes before it, the most a
    // 16-bit comment length allows; in a 1000-byte file last is 978 and first is 0.
    uint64_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    bool found = false;
    // Counts p down from last to first inclusive, the post-decrement in the test letting an
    // unsigned counter reach first without wrapping. A record at 950 with a 28-byte comment ends
    // at 950 + 22 + 28 = 1000 and is taken at once.
    for (uint64_t p = last + 1; p-- > first;) {
        if (!SignatureAt(b, p, kEndSig)) {
            continue;
        }
        uint64_t end = p + ZIP_END_SIZE + GetU16(b, p + 20);
        if (end == b.size) {
            at = p;
            return true;
        }
        // The scan runs backward, so the first record that merely fits is the one nearest the end;
        // one whose comment would run past the file is passed over.
        if (end < b.size && !found) {
            at = p;
            found = true;
        }
    }
    return found;
}

// Returns false in every case so callers can return its result as the failure; the name goes
// through Printable so control bytes do not reach the message.
bool EntryError(std::string& error, const std::string& name, const std::string& reason) {
    error = "entry '" + Printable(name) + "': " + reason;
    return false;
}

// One central header at `at` into `entry`; `next` receives the place of the header after it.
bool ReadCentralHeader(ByteView b, uint64_t at, uint64_t limit, ZipEntry& entry, uint64_t& next,
                       std::string& error) {
    // limit is the end record's position, so a header or its variable fields reaching into the end
    // record count as damage.
    if (at + ZIP_CENTRAL_SIZE > limit || !SignatureAt(b, at, kCentralSig)) {
        error = "damaged central directory";
        return false;
    }
    entry.versionMadeBy = GetU16(b, at + 4);
    entry.versionNeeded = GetU16(b, at + 6);
    entry.flags = GetU16(b, at + 8);
    entry.method = GetU16(b, at + 10);
    entry.modTime = GetU16(b, at + 12);
    entry.modDate = GetU16(b, at + 14);
    entry.crc = GetU32(b, at + 16);
    entry.compressedSize = GetU32(b, at + 20);
    entry.uncompressedSize = GetU32(b, at + 24);
    uint16_t nameLength = GetU16(b, at + 28);
    uint16_t extraLength = GetU16(b, at + 30);
    uint16_t commentLength = GetU16(b, at + 32);
    uint16_t disk = GetU16(b, at + 34);
    entry.internalAttributes = GetU16(b, at + 36);
    entry.externalAttributes = GetU32(b, at + 38);
    entry.localOffset = GetU32(b, at + 42);
    // Computed before anything is copied, so the bounds test covers name, extra and comment
    // together.
    next = at + ZIP_CENTRAL_SIZE + nameLength + extraLength + commentLength;
    if (next > limit) {
        error = "damaged central directory";
        return false;
    }
    uint64_t p = at + ZIP_CENTRAL_SIZE;
    entry.centralName.assign(b.data + p, b.data + p + nameLength);
    entry.centralExtra = Slice(b, p + nameLength, extraLength);
    entry.comment = Slice(b, p + nameLength + extraLength, commentLength);
    // Tested after the name is copied so the message can name the entry.
    if (disk != 0) {
        return EntryError(error, entry.centralName, "lies on another disk of a split archive");
    }
    return true;
}

// The methods of the ZIP format that the program does not decode, by name.
const char* MethodName(uint16_t method) {
    static const struct {
        uint16_t method;
        const char* name;
    } kMethods[] = {
        {1, "Shrink"},
        {2, "Reduce"},
        {3, "Reduce"},
        {4, "Reduce"},
        {5, "Reduce"},
        {6, "Implode"},
        {9, "Deflate64"},
        {10, "PKWARE DCL Implode"},
        {12, "bzip2"},
        {14, "LZMA"},
        {16, "IBM z/OS CMPSC"},
        {18, "IBM TERSE"},
        {19, "IBM LZ77 z"},
        {20, "Zstandard, old number"},
        {93, "Zstandard"},
        {94, "MP3"},
        {95, "XZ"},
        {96, "JPEG"},
        {97, "WavPack"},
        {98, "PPMd"},
    };
    // A linear scan of the short table; nullptr tells the caller to give the number alone.
    for (const auto& known : kMethods) {
        if (known.method == method) {
            return known.name;
        }
    }
    return nullptr;
}

// What the stub cannot extract, judged from the central header.
bool CheckEntrySupported(const ZipEntry& e, std::string& error) {
    // Any 32-bit size or offset at its all-ones value, or a ZIP64 extra block, is refused as
    // ZIP64, matching the archive-level test in ReadZipArchive.
    if (e.compressedSize == 0xFFFFFFFFu || e.uncompressedSize == 0xFFFFFFFFu ||
        e.localOffset == 0xFFFFFFFFu || HasZip64Extra(e.centralExtra)) {
        return EntryError(error, e.centralName, "ZIP64 entries are not supported");
    }
    if ((e.flags & FLAG_STRONG_ENCRYPTION) || (e.flags & FLAG_MASKED_CENTRAL)) {
        return EntryError(error, e.centralName, "strong encryption is not supported");
    }
    if (e.method == METHOD_AES) {
        return EntryError(error, e.centralName, "AES encryption (method 99) is not supported");
    }
    // Any method but stored and deflated is refused, with its name when MethodName knows it:
    // method 14 gives "compression method 14 (LZMA) is not supported (only stored and deflated)".
    if (e.method != METHOD_STORED && e.method != METHOD_DEFLATED) {
        const char* known = MethodName(e.method);
        return EntryError(error, e.centralName,
                          "compression method " + std::to_string(e.method) +
                              (known != nullptr ? std::string(" (") + known + ")" : "") +
                              " is not supported (only stored and deflated)");
    }
    if (e.centralName.size() > MAX_NAME_LENGTH) {
        return EntryError(error, e.centralName, "name is longer than 200 bytes");
    }
    if (e.centralName.find('\0') != std::string::npos) {
        return EntryError(error, e.centralName, "name holds a NUL byte");
    }
    return true;
}

// The local header, the data and the descriptor of one entry, all within [0, limit).
bool ReadLocalRecord(ByteView b, uint64_t limit, ZipEntry& e, std::string& error) {
    // localOffset has already been moved by the prefix shift, and limit is the central directory's
    // start, so the whole record must lie before the directory.
    uint64_t at = e.localOffset;
    if (at + ZIP_LOCAL_SIZE > limit || !SignatureAt(b, at, kLocalSig)) {
        return EntryError(error, e.centralName, "no local header at its offset");
    }
    e.localVersion = GetU16(b, at + 4);
    e.localFlags = GetU16(b, at + 6);
    e.localMethod = GetU16(b, at + 8);
    e.localTime = GetU16(b, at + 10);
    e.localDate = GetU16(b, at + 12);
    uint16_t nameLength = GetU16(b, at + 26);
    uint16_t extraLength = GetU16(b, at + 28);
    // The local name and extra lengths may differ from the central ones; only these decide where
    // the data begins.
    e.dataOffset = at + ZIP_LOCAL_SIZE + nameLength + extraLength;
    if (e.dataOffset > limit) {
        return EntryError(error, e.centralName, "local header runs past the central directory");
    }
    // The test of dataOffset against limit above keeps this copy and the extra slice within the
    // view.
    e.localName.assign(b.data + at + ZIP_LOCAL_SIZE, b.data + at + ZIP_LOCAL_SIZE + nameLength);
    e.localExtra = Slice(b, at + ZIP_LOCAL_SIZE + nameLength, extraLength);
    if (nameLength > MAX_NAME_LENGTH) {
        return EntryError(error, e.centralName, "local name is longer than 200 bytes");
    }
    if (e.localName.find('\0') != std::string::npos) {
        return EntryError(error, e.centralName, "local name holds a NUL byte");
    }
    if (HasZip64Extra(e.localExtra)) {
        return EntryError(error, e.centralName, "ZIP64 entries are not supported");
    }
    // Only the method is compared; local version, flags, time and date are kept apart for
    // LocalRecord to write back.
    if (e.localMethod != e.method) {
        return EntryError(error, e.centralName,
                          "local header disagrees with the central directory");
    }
    // compressedSize is the central one, which holds even when the local header left its sizes to
    // a descriptor.
    uint64_t dataEnd = e.dataOffset + e.compressedSize;
    if (dataEnd > limit) {
        return EntryError(error, e.centralName, "data runs past the central directory");
    }
    // Without a descriptor the local CRC and sizes at offsets 14, 18 and 22 must equal the central
    // ones; with one they are not compared.
    if (!(e.localFlags & FLAG_DESCRIPTOR)) {
        if (GetU32(b, at + 14) != e.crc || GetU32(b, at + 18) != e.compressedSize ||
            GetU32(b, at + 22) != e.uncompressedSize) {
            return EntryError(error, e.centralName,
                              "local header disagrees with the central directory");
        }
        e.sourceEnd = dataEnd;
        return true;
    }
    // A descriptor may come without its signature; either way it is written again in full.
    uint64_t descriptor = SignatureAt(b, dataEnd, kDescriptorSig) ? 16 : 12;
    if (dataEnd + descriptor > limit) {
        return EntryError(error, e.centralName, "data descriptor is missing");
    }
    // Example: data ending at 500 with a signed descriptor needs limit of at least 516 and gives
    // sourceEnd 516, where the next entry may start at the earliest.
    e.sourceEnd = dataEnd + descriptor;
    return true;
}

} // namespace

// Judged from the local flags, the ones LocalRecord writes back, so EntrySpan, WritePayload and
// the rewritten local header agree on whether a descriptor follows.
bool HasDescriptor(const ZipEntry& entry) {
    return (entry.localFlags & FLAG_DESCRIPTOR) != 0;
}

bool IsEncrypted(const ZipEntry& entry) {
    return (entry.localFlags & FLAG_ENCRYPTED) != 0;
}

bool AnyEncrypted(const ZipArchive& archive) {
    return std::any_of(archive.entries.begin(), archive.entries.end(), IsEncrypted);
}

std::string Printable(const std::string& name) {
    std::string shown;
    for (char c : name) {
        // The cast keeps bytes of 0x80 and above, negative as a signed char, from being taken for
        // control bytes; only bytes below 0x20 and 0x7F become '?'.
        shown += (static_cast<uint8_t>(c) >= 0x20 && c != 0x7F) ? c : '?';
    }
    return shown;
}

bool ReadZipArchive(const InputFile& source, ZipArchive& archive, std::string& error) {
    const ByteView b = source.bytes;
    uint64_t end = 0;
    if (!FindEndRecord(b, end)) {
        error = "not a ZIP archive (no end of central directory record)";
        return false;
    }
    uint16_t thisDisk = GetU16(b, end + 4);
    uint16_t centralDisk = GetU16(b, end + 6);
    uint16_t entriesHere = GetU16(b, end + 8);
    uint16_t entries = GetU16(b, end + 10);
    uint32_t centralSize = GetU32(b, end + 12);
    uint32_t centralOffset = GetU32(b, end + 16);
    // A count, size or offset at its all-ones value, or a ZIP64 locator in the 20 bytes just
    // before the end record, marks a ZIP64 archive.
    if (entries == 0xFFFF || centralSize == 0xFFFFFFFFu || centralOffset == 0xFFFFFFFFu ||
        (end >= 20 && SignatureAt(b, end - 20, kZip64LocatorSig))) {
        error = "ZIP64 archives are not supported";
        return false;
    }
    if (thisDisk != 0 || centralDisk != 0 || entriesHere != entries) {
        error = "split or spanned archives are not supported as input";
        return false;
    }
    // Passing this test ensures centralStart is at least centralOffset, so the shift below cannot
    // wrap.
    if (centralSize > end || end - centralSize < centralOffset) {
        error = "damaged archive: the central directory is not where the end record says";
        return false;
    }
    // Bytes before the archive (a prefix) move every offset by the same amount.
    uint64_t centralStart = end - centralSize;
    // Example: an end record at 5000 and a 400-byte directory give centralStart 4600; if the
    // record says 4500, shift is 100 and every local offset gains 100.
    uint64_t shift = centralStart - centralOffset;
    // An archive of zero entries passes with an empty list and an empty fileOrder.
    archive.entries.assign(entries, ZipEntry());
    archive.comment = Slice(b, end + ZIP_END_SIZE, GetU16(b, end + 20));
    uint64_t total = 0;
    uint64_t at = centralStart;
    size_t read = 0;
    for (ZipEntry& e : archive.entries) {
        // The cursor is passed as both the header's place and the place after it, so each call
        // advances it; `end` bounds the walk to before the end record.
        if (!ReadCentralHeader(b, at, end, e, at, error) || !CheckEntrySupported(e, error)) {
            return false;
        }
        // Each local header read maps the pages around it; over thousands of entries they would
        // add up to much of a large archive.
        if (++read % RELEASE_EVERY_ENTRIES == 0) {
            ReleaseMappedPages(source);
        }
        e.localOffset += shift;
        // Local records are bounded by centralStart, not the file end, so none may reach into the
        // directory.
        if (!ReadLocalRecord(b, centralStart, e, error)) {
            return false;
        }
        // Summed in 64 bits so the test after the loop sees the true total before it is narrowed.
        total += e.uncompressedSize;
    }
    if (total > 0xFFFFFFFFu) {
        error = "the entries hold more than 4 GB uncompressed";
        return false;
    }
    archive.totalUncompressed = static_cast<uint32_t>(total);
    // Releases once more for the entries read since the last multiple of 64.
    ReleaseMappedPages(source);
    archive.fileOrder.resize(archive.entries.size());
    for (size_t i = 0; i < archive.fileOrder.size(); ++i) {
        archive.fileOrder[i] = i;
    }
    std::vector<ZipEntry>& all = archive.entries;
    // stable_sort keeps central order among equal offsets; two entries at one offset then fail the
    // overlap test, since each sourceEnd lies at least 30 bytes past its offset.
    std::stable_sort(
        archive.fileOrder.begin(), archive.fileOrder.end(),
        [&all](size_t x, size_t y) { return all[x].localOffset < all[y].localOffset; });
    for (size_t i = 1; i < archive.fileOrder.size(); ++i) {
        const ZipEntry& before = all[archive.fileOrder[i - 1]];
        const ZipEntry& e = all[archive.fileOrder[i]];
        // Example: an entry ending at 150 followed by one at 120 is refused; one at 150 is
        // accepted, so gaps are allowed but shared bytes are not.
        if (e.localOffset < before.sourceEnd) {
            return EntryError(error, e.centralName, "overlaps the entry before it");
        }
    }
    return true;
}

// Its length, 30 plus the local name and extra, is what EntrySpan counts; the local flags are
// kept, so a descriptor still follows when the bit is set.
Bytes LocalRecord(const ZipEntry& e) {
    Bytes r;
    PutBytes(r, kLocalSig, 4);
    PutU16(r, e.localVersion);
    PutU16(r, e.localFlags);
    PutU16(r, e.localMethod);
    PutU16(r, e.localTime);
    PutU16(r, e.localDate);
    PutU32(r, e.crc);
    PutU32(r, e.compressedSize);
    PutU32(r, e.uncompressedSize);
    PutU16(r, static_cast<uint32_t>(e.localName.size()));
    PutU16(r, static_cast<uint32_t>(e.localExtra.size()));
    PutBytes(r, reinterpret_cast<const uint8_t*>(e.localName.data()), e.localName.size());
    PutBytes(r, e.localExtra.data(), e.localExtra.size());
    return r;
}

// Always 16 bytes, so a 12-byte descriptor in the source grows by 4, which EntrySpan already
// counts.
Bytes DescriptorRecord(const ZipEntry& e) {
    Bytes r;
    PutBytes(r, kDescriptorSig, 4);
    PutU32(r, e.crc);
    PutU32(r, e.compressedSize);
    PutU32(r, e.uncompressedSize);
    return r;
}

// localOffset and disk come from the caller because the layout decides them; every other field is
// the central header as read.
Bytes CentralRecord(const ZipEntry& e, uint32_t localOffset, uint16_t disk) {
    Bytes r;
    PutBytes(r, kCentralSig, 4);
    PutU16(r, e.versionMadeBy);
    PutU16(r, e.versionNeeded);
    PutU16(r, e.flags);
    PutU16(r, e.method);
    PutU16(r, e.modTime);
    PutU16(r, e.modDate);
    PutU32(r, e.crc);
    PutU32(r, e.compressedSize);
    PutU32(r, e.uncompressedSize);
    PutU16(r, static_cast<uint32_t>(e.centralName.size()));
    PutU16(r, static_cast<uint32_t>(e.centralExtra.size()));
    PutU16(r, static_cast<uint32_t>(e.comment.size()));
    PutU16(r, disk);
    PutU16(r, e.internalAttributes);
    PutU32(r, e.externalAttributes);
    PutU32(r, localOffset);
    PutBytes(r, reinterpret_cast<const uint8_t*>(e.centralName.data()), e.centralName.size());
    PutBytes(r, e.centralExtra.data(), e.centralExtra.size());
    PutBytes(r, e.comment.data(), e.comment.size());
    return r;
}

// The fields follow the order ReadZipArchive reads them in: disks, counts, directory size and
// offset, then the comment's length and bytes.
Bytes EndRecordBytes(const EndRecordFields& f, const Bytes& comment) {
    Bytes r;
    PutBytes(r, kEndSig, 4);
    PutU16(r, f.thisDisk);
    PutU16(r, f.centralDisk);
    PutU16(r, f.entriesHere);
    PutU16(r, f.entries);
    PutU32(r, f.centralSize);
    PutU32(r, f.centralOffset);
    PutU16(r, static_cast<uint32_t>(comment.size()));
    PutBytes(r, comment.data(), comment.size());
    return r;
}

// Must equal the bytes WritePayload writes for the entry: name "a.txt", no extra, 100 compressed
// bytes and a descriptor give 30 + 5 + 100 + 16 = 151.
uint64_t EntrySpan(const ZipEntry& e) {
    return ZIP_LOCAL_SIZE + e.localName.size() + e.localExtra.size() + e.compressedSize +
           (HasDescriptor(e) ? uint64_t{ZIP_DESCRIPTOR_SIZE} : 0);
}

// Matches CentralRecord's output byte for byte, which sizes the directory in LayOutPayload.
uint64_t CentralSpan(const ZipEntry& e) {
    return ZIP_CENTRAL_SIZE + e.centralName.size() + e.centralExtra.size() + e.comment.size();
}

bool LayOutPayload(const ZipArchive& archive, uint64_t base, PayloadLayout& layout,
                   std::string& error) {
    layout.base = base;
    layout.localOffsets.assign(archive.entries.size(), 0);
    // Offsets are absolute in the output file, counting the base bytes already before the archive.
    uint64_t at = base;
    // Locals go in file order but offsets are stored by central index, so WritePayload can look
    // each up by i: base 4096 with spans 151 then 200 gives 4096 and 4247, and the directory
    // starts at 4447.
    for (size_t index : archive.fileOrder) {
        layout.localOffsets[index] = static_cast<uint32_t>(at);
        at += EntrySpan(archive.entries[index]);
    }
    uint64_t centralOffset = at;
    // Directory records go in central order, as in the second loop of WritePayload.
    for (const ZipEntry& e : archive.entries) {
        at += CentralSpan(e);
    }
    uint64_t endRecordOffset = at;
    at += ZIP_END_SIZE + archive.comment.size();
    // Every offset is below the end, so this one test covers them all.
    if (at > 0xFFFFFFFFu) {
        error = "the image would be larger than 4 GB";
        return false;
    }
    layout.centralOffset = static_cast<uint32_t>(centralOffset);
    layout.centralSize = static_cast<uint32_t>(endRecordOffset - centralOffset);
    layout.endRecordOffset = static_cast<uint32_t>(endRecordOffset);
    layout.end = at;
    return true;
}

bool WritePayload(const ZipArchive& archive, const PayloadLayout& layout, const InputFile& source,
                  OutputFile& out, std::string& error) {
    // The order of writes mirrors LayOutPayload; any difference would leave the directory's
    // offsets pointing at the wrong bytes.
    for (size_t index : archive.fileOrder) {
        const ZipEntry& e = archive.entries[index];
        if (!WriteOutput(out, LocalRecord(e), error) ||
            !CopyToOutput(out, source, e.dataOffset, e.compressedSize, error) ||
            (HasDescriptor(e) && !WriteOutput(out, DescriptorRecord(e), error))) {
            return false;
        }
    }
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        if (!WriteOutput(out, CentralRecord(archive.entries[i], layout.localOffsets[i], 0),
                         error)) {
            return false;
        }
    }
    // The count came from a 16-bit field in ReadZipArchive, so the narrowing loses nothing.
    uint16_t count = static_cast<uint16_t>(archive.entries.size());
    return WriteOutput(
        out,
        EndRecordBytes({0, 0, count, count, layout.centralSize, layout.centralOffset},
                       archive.comment),
        error);
}
