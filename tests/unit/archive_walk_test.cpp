#include "engine/archive_walk.h"

#include "base/extract_state.h"
#include "base/failure.h"
#include "base/progress_state.h"
#include "base/records.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "engine/progress.h"
#include "platform/host/host_control.h"
#include "tests/support/engine_run_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

const char kBadHeader[] = "Invalid ZIP header.  Possible cause: file transfer error.";
const char kIoError[] = "I/O error on file.  Possible cause: file transfer error.";
const char kNameTooLong[] = "Zip contains filenames longer than are allowed by\nWindows. Kolbex "
                            "Self-Extractor cannot process this\nZip file.";

std::string ReadError(int code) {
    return "Error reading C:\\pack.exe.  Possible cause: bad disk or file transfer error. <" +
           std::to_string(code) + ">";
}

std::string OutText(const EngineSession& session, const std::string& name) {
    const Bytes bytes = ReadHostFile(session.OutPath(name));
    return std::string(bytes.begin(), bytes.end());
}

TEST(ArchiveWalk, AnArchiveOfOnlyAnEndRecordWritesNothing) {
    EngineSession session;
    session.WriteImage(ZipBuilder().End("a comment").bytes);
    EXPECT_EQ(session.StartAndRun(), 0);
    EXPECT_EQ(ExtractState.fileCount, 0);
    EXPECT_TRUE(session.Boxes().empty());
    EXPECT_TRUE(ReadHostTree(session.OutPath()).empty());
}

TEST(ArchiveWalk, WritesFilesAndFoldersAndReadsNothingAfterTheEndRecord) {
    EngineSession session;
    ZipEntry folder = StoredEntry("docs/sub/", "");
    ZipBuilder zip;
    zip.Local(StoredEntry("a.txt", "alpha"))
        .Local(folder)
        .Local(DeflatedEntry("docs/b.txt", BytesOf(std::string(9000, 'b'))))
        .Central("a.txt", 3, 4)
        .Central("docs/sub/")
        .End("end")
        .Raw(BytesOf("garbage after the archive"));
    session.WriteImage(zip.bytes);
    EXPECT_EQ(session.StartAndRun(), 0);
    EXPECT_TRUE(session.Boxes().empty());
    EXPECT_EQ(ExtractState.fileCount, 2);
    EXPECT_EQ(OutText(session, "a.txt"), "alpha");
    EXPECT_EQ(OutText(session, "docs/b.txt"), std::string(9000, 'b'));
    EXPECT_TRUE(fs::is_directory(session.OutPath("docs/sub")));
    EXPECT_EQ(ReadHostTree(session.OutPath())["a.txt"].mtime, EntryTimeSeconds());
    EXPECT_EQ(HostOpenFileCount(), 1); // the archive stays open until shutdown
    session.Shutdown();
    EXPECT_EQ(HostOpenFileCount(), 0);
}

TEST(ArchiveWalk, SignaturesOfASingleArchive) {
    struct Case {
        const char* what;
        Bytes payload;
        int code;
        const char* box; // null: no box
    } cases[] = {
        {"spanning-temp marker passed over",
         ZipBuilder().Signature('0', '0').Local(StoredEntry("a", "x")).End().bytes, 0, nullptr},
        {"spanning marker", ZipBuilder().Signature(7, 8).End().bytes, JUMP_ABORT, kBadHeader},
        {"no signature", ZipBuilder().Raw(BytesOf("MZ\x90\x00")).End().bytes, JUMP_ABORT,
         kBadHeader},
        {"central headers skipped with extra and comment",
         ZipBuilder().Central("name", 5, 7).Central("x").End().bytes, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineSession session;
        ImageSpec spec(c.payload);
        spec.endRecordTest = false;
        session.WriteImage(spec);
        EXPECT_EQ(session.StartAndRun(), c.code);
        if (c.box == nullptr) {
            EXPECT_TRUE(session.Boxes().empty());
        } else {
            EXPECT_EQ(session.Boxes(), std::vector<std::string>{c.box});
        }
    }
}

TEST(ArchiveWalk, NamesUpTo200BytesInLocalAndCentralHeaders) {
    const std::string name200(200, 'n');
    const std::string name201(201, 'n');
    struct Case {
        Bytes payload;
        int code;
    } cases[] = {
        {ZipBuilder().Local(StoredEntry(name200, "x")).Central(name200).End().bytes, 0},
        {ZipBuilder().Local(StoredEntry(name201, "x")).End().bytes, JUMP_ABORT},
        {ZipBuilder().Central(name201).End().bytes, JUMP_ABORT},
    };
    for (const Case& c : cases) {
        EngineSession session;
        session.WriteImage(c.payload);
        EXPECT_EQ(session.StartAndRun(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(OutText(session, name200), "x");
        } else {
            EXPECT_EQ(session.Boxes(), std::vector<std::string>{kNameTooLong});
            EXPECT_TRUE(ReadHostTree(session.OutPath()).empty());
        }
    }
}

// A folder's data is passed over only when it claims no uncompressed size; otherwise the next
// signature is read where its data begins.
TEST(ArchiveWalk, FolderEntryDataIsPassedOverOnlyWithoutAnUncompressedSize) {
    for (int64_t uncompressed : {0, 5}) {
        EngineSession session;
        ZipEntry folder = StoredEntry("d/", "zz");
        folder.uncompressedSize = uncompressed;
        session.WriteImage(ZipBuilder().Local(folder).Local(StoredEntry("f", "1")).End().bytes);
        EXPECT_EQ(session.StartAndRun(), uncompressed == 0 ? 0 : JUMP_ABORT);
        EXPECT_TRUE(fs::is_directory(session.OutPath("d")));
        EXPECT_EQ(ExtractState.fileCount, uncompressed == 0 ? 1 : 0);
    }
}

// The descriptor's 16 bytes are passed over after written, declined and folder entries alike,
// whatever they hold.
TEST(ArchiveWalk, DataDescriptorsArePassedOverAfterEveryKindOfEntry) {
    EngineSession session;
    fs::create_directories(session.OutPath());
    WriteHostFile(session.OutPath("kept"), BytesOf("old"));
    ZipEntry written = StoredEntry("new", "fresh");
    ZipEntry declined = StoredEntry("kept", "replacement");
    ZipEntry folder = StoredEntry("dir/", "");
    for (ZipEntry* entry : {&written, &declined, &folder}) {
        entry->flags = 8;
    }
    ZipBuilder zip;
    zip.Local(written).Descriptor(written).Local(declined).Raw(Bytes(16, 0xEE)).Local(folder);
    zip.Descriptor(folder).Local(StoredEntry("last", "z")).End();
    session.WriteImage(zip.bytes);
    ASSERT_EQ(session.Start(), 0);
    ExtractState.overwriteNoPrompt = 0;
    HostQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(session.Run(), 0);
    EXPECT_EQ(OutText(session, "new"), "fresh");
    EXPECT_EQ(OutText(session, "kept"), "old");
    EXPECT_EQ(OutText(session, "last"), "z");
    EXPECT_TRUE(fs::is_directory(session.OutPath("dir")));
    EXPECT_EQ(ExtractState.dataDescriptor, 0); // the last entry's bit
}

TEST(ArchiveWalk, DeclinedAndRefusedEntriesAreSkippedWithoutAPasswordQuestion) {
    EngineSession session;
    fs::create_directories(session.OutPath());
    WriteHostFile(session.OutPath("secret"), BytesOf("mine"));
    ZipEntry encrypted = StoredEntry("secret", "");
    encrypted.flags = 1;
    encrypted.data = EncryptTraditional(BytesOf("theirs"), "pw", 0);
    ZipBuilder zip;
    zip.Local(encrypted).Local(StoredEntry("../escape", "x")).Local(StoredEntry("a/../../up", "x"));
    zip.Local(StoredEntry("../d/", "")).Local(StoredEntry("ok", "fine")).End();
    session.WriteImage(zip.bytes);
    ASSERT_EQ(session.Start(), 0);
    ExtractState.overwriteNoPrompt = 0;
    HostQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(session.Run(), 0);
    // Only the overwrite question was asked.
    EXPECT_EQ(session.Boxes().size(), 1u);
    EXPECT_EQ(OutText(session, "secret"), "mine");
    EXPECT_EQ(OutText(session, "ok"), "fine");
    EXPECT_EQ(ExtractState.fileCount, 1);
    EXPECT_TRUE(session.StrayPaths().empty());
    EXPECT_FALSE(fs::exists(session.root + "/escape"));
}

TEST(ArchiveWalk, CancelAtTheOverwriteQuestionEndsTheRunWithCancel) {
    EngineSession session;
    fs::create_directories(session.OutPath());
    WriteHostFile(session.OutPath("a"), BytesOf("old"));
    session.WriteImage(SimpleZip({StoredEntry("a", "new"), StoredEntry("b", "bee")}));
    ASSERT_EQ(session.Start(), 0);
    ExtractState.overwriteNoPrompt = 0;
    HostQueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(session.Run(), JUMP_CANCEL);
    EXPECT_EQ(OutText(session, "a"), "old");
    EXPECT_FALSE(fs::exists(session.OutPath("b")));
}

TEST(ArchiveWalk, EncryptedEntriesNeedTheRightPassword) {
    ZipEntry entry = StoredEntry("s.txt", "");
    entry.flags = 1;
    const Bytes plain = BytesOf("classified");
    entry.crc = Crc32Of(plain);
    entry.data = EncryptTraditional(plain, "Secret", static_cast<uint8_t>(entry.crc >> 24));
    struct Case {
        const char* password;
        int code;
        const char* box;
    } cases[] = {
        {"Secret", 0, nullptr},
        {nullptr, JUMP_ABORT, "No password specified"},
        {"secret", JUMP_ABORT, "Incorrect password specified"},
    };
    for (const Case& c : cases) {
        EngineSession session;
        session.WriteImage(SimpleZip({entry}));
        ASSERT_EQ(session.Start(), 0);
        SetPassword(c.password);
        EXPECT_EQ(session.Run(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(OutText(session, "s.txt"), "classified");
        } else {
            EXPECT_EQ(session.Boxes(), std::vector<std::string>{c.box});
            EXPECT_FALSE(fs::exists(session.OutPath("s.txt")));
        }
    }
}

// Cut the archive at every byte: each cut ends in exactly one box and JUMP_ABORT (or, inside the
// end record's comment, which is only passed over, in success), with the read-error code of the
// record that was cut, and nothing is written outside the target.
TEST(ArchiveWalk, TruncationAtEveryByteEndsInTheBoxOfTheCutRecord) {
    ZipBuilder zip;
    zip.Local(StoredEntry("a.txt", "stored data"))
        .Local(DeflatedEntry("b.txt", BytesOf(std::string(3000, 'q'))))
        .Central("a.txt")
        .End("comment");
    const Bytes whole = zip.bytes;
    const uint32_t localB = zip.recordStarts[1];
    const uint32_t central = zip.recordStarts[2];
    const uint32_t end = zip.recordStarts[3];
    for (uint32_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        EngineSession session;
        ImageSpec spec(Bytes(whole.begin(), whole.begin() + cut));
        spec.endRecordTest = false;
        session.WriteImage(spec);
        const int code = session.StartAndRun();
        if (cut >= end + 22) {
            EXPECT_EQ(code, 0);
            continue;
        }
        ASSERT_EQ(code, JUMP_ABORT);
        ASSERT_EQ(session.Boxes().size(), 1u);
        const std::string box = session.Boxes()[0];
        int expected = 0;
        const uint32_t starts[] = {0, localB};
        for (uint32_t start : starts) {
            if (cut >= start && cut < start + 4) {
                expected = RDERR_SIGNATURE;
            } else if (cut >= start + 4 && cut < start + 30) {
                expected = RDERR_LOCAL_HEADER;
            } else if (cut >= start + 30 && cut < start + 35) {
                expected = RDERR_NAME;
            }
        }
        if (cut >= central && cut < central + 4) {
            expected = RDERR_SIGNATURE;
        } else if (cut >= central + 4 && cut < central + 46) {
            expected = RDERR_CENTRAL_HEADER;
        } else if (cut >= central + 46 && cut < end) {
            expected = cut < central + 51 ? RDERR_NAME : RDERR_SIGNATURE;
        } else if (cut >= end && cut < end + 4) {
            expected = RDERR_SIGNATURE;
        } else if (cut >= end + 4) {
            expected = RDERR_END_RECORD;
        }
        if (expected != 0) {
            EXPECT_EQ(box, ReadError(expected));
        } else {
            // Inside an entry's data: a short refill.
            EXPECT_EQ(box, ReadError(RDERR_DATA));
        }
        EXPECT_TRUE(session.StrayPaths().empty());
        EXPECT_EQ(HostOpenFileCount(), 1);
    }
}

// Sizes near 4 GB must move the walk forwards only; where a seek that far lands (past the end, or
// refused and left in place) is the platform's, so either box may come, but one must.
TEST(ArchiveWalk, LyingSizesEndInABoxAndNeverLoop) {
    ZipEntry huge = StoredEntry("big", "tiny");
    huge.compressedSize = 0xFFFFFFF0; // taken as a negative seek, it would walk backwards forever
    ZipEntry hugeFolder = StoredEntry("dir/", "");
    hugeFolder.compressedSize = 0x80000004;
    hugeFolder.uncompressedSize = 0;
    struct Case {
        const char* what;
        ZipEntry entry;
        bool exists; // the file is there already and its overwrite is declined
        bool written;
    } cases[] = {
        {"written", huge, false, true},
        {"declined", huge, true, false},
        {"folder", hugeFolder, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineSession session;
        if (c.exists) {
            fs::create_directories(session.OutPath());
            WriteHostFile(session.OutPath("big"), BytesOf("old"));
        }
        session.WriteImage(SimpleZip({c.entry}));
        ASSERT_EQ(session.Start(), 0);
        ExtractState.overwriteNoPrompt = c.exists ? 0 : 1;
        HostQueueMessageBoxAnswer(IDNO);
        EXPECT_EQ(session.Run(), JUMP_ABORT);
        const std::string box = session.Boxes().back();
        if (c.written) {
            EXPECT_EQ(box, ReadError(RDERR_DATA));
        } else {
            EXPECT_TRUE(box == ReadError(RDERR_SIGNATURE) || box == kBadHeader) << box;
        }
    }
}

TEST(ArchiveWalk, APayloadOffsetBeyondTheFileComesShortAtTheFirstSignature) {
    EngineSession session;
    ImageSpec spec(SimpleZip({StoredEntry("a", "b")}));
    spec.endRecordTest = false;
    session.WriteImage(spec);
    ParameterRecord.payloadOffset = 1u << 20;
    EXPECT_EQ(session.StartAndRun(), JUMP_ABORT);
    EXPECT_EQ(session.Boxes(), std::vector<std::string>{ReadError(RDERR_SIGNATURE)});
}

// A seek from the start takes a signed distance, so no offset past 2 GB can be reached, and the
// failed seek's answer, -1, is 0xFFFFFFFF taken as that distance. The image here begins with its
// archive, where the file stands when the walk starts: a failed seek taken for a good one would
// extract it.
TEST(ArchiveWalk, APayloadOffsetNoSeekReachesIsAnIoError) {
    for (uint32_t offset : {0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(offset);
        EngineSession session;
        ImageSpec spec(SimpleZip({StoredEntry("a", "b")}));
        spec.stubSize = 0;
        spec.endRecordTest = false;
        session.WriteImage(spec);
        ParameterRecord.payloadOffset = offset;
        EXPECT_EQ(session.StartAndRun(), JUMP_ABORT);
        EXPECT_EQ(session.Boxes(), std::vector<std::string>{kIoError});
        EXPECT_FALSE(fs::exists(session.OutPath("a")));
    }
}

TEST(ArchiveWalk, AnEmptyNameIsAFileThatCannotBeCreated) {
    EngineSession session;
    session.WriteImage(SimpleZip({StoredEntry("", "data")}));
    EXPECT_EQ(session.StartAndRun(), JUMP_ABORT);
    EXPECT_EQ(session.Boxes(), std::vector<std::string>{"Can't create output file: C:\\out\\"});
    EXPECT_TRUE(session.StrayPaths().empty());
}

// A write that fails in the middle of a file: the partly written file is closed once, by the
// run's unwinding, and stays; shutdown then finds no output file open.
TEST(ArchiveWalk, AFailureDuringAFileClosesItOnceAndDeletesNothing) {
    EngineSession session;
    session.WriteImage(
        SimpleZip({StoredEntry("first", "done"), StoredEntry("second", std::string(5000, 's'))}));
    ASSERT_EQ(session.Start(), 0);
    HostDiskFullAt(2, 100);
    EXPECT_EQ(session.Run(), JUMP_ABORT);
    EXPECT_EQ(
        session.Boxes(),
        std::vector<std::string>{"Error writing to C:\\out\\second.  Possible cause: disk full."});
    EXPECT_EQ(ExtractState.outputFile, 0);
    EXPECT_EQ(HostOpenFileCount(), 1);
    EXPECT_EQ(OutText(session, "first"), "done");
    EXPECT_EQ(OutText(session, "second"), std::string(100, 's'));
    session.Shutdown();
    EXPECT_EQ(HostOpenFileCount(), 0);
}

// A spanned set on drive A:, one host folder per disk: disk 1 holds the program (its stub part
// only, or with the archive's start when the set continues in ".EXE" files), and the archive's
// bytes are cut into the disks' files exactly as a test lays them out.
struct SpannedSet {
    EngineSession session;
    bool exe = false;

    static std::string Label(int disk) { return "PKBACK# 00" + std::to_string(disk); }
    std::string Disk(int disk) const { return session.root + "/disk" + std::to_string(disk); }

    // pieces[i] is disk i + 1's part of the archive.
    void Write(const std::vector<Bytes>& pieces) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            fs::create_directories(Disk(static_cast<int>(i) + 1));
        }
        session.imagePath = Disk(1) + "/SETUP.EXE";
        ImageSpec spec(exe ? pieces[0] : Bytes());
        spec.flags = SF_SPANNED | (exe ? SF_SPAN_EXE : 0u);
        spec.endRecordTest = false;
        session.WriteImage(spec);
        for (size_t i = exe ? 1 : 0; i < pieces.size(); ++i) {
            WriteHostFile(Disk(static_cast<int>(i) + 1) + (exe ? "/SETUP.EXE" : "/SETUP.ZIP"),
                          pieces[i]);
        }
        std::strcpy(ExtractState.programPath, "A:\\SETUP.EXE");
        HostSetDriveType('A', DRIVE_REMOVABLE);
        HostMapDrive('A', Disk(1));
        HostSetVolumeLabel('A', Label(1).c_str());
    }
    // The disk in the drive at the next volume read: the user swapped it at a prompt.
    void SwapIn(int disk) { HostQueueDisk('A', Label(disk).c_str(), Disk(disk)); }
    // Start-up and the run each ask for disk 1, then every later disk is asked for once.
    void QueueDisksInOrder(int count) {
        SwapIn(1);
        SwapIn(1);
        for (int disk = 2; disk <= count; ++disk) {
            SwapIn(disk);
        }
    }
};

Bytes Cut(const Bytes& bytes, size_t from, size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Groups of four bytes that match no signature are passed over on a spanned set, and the walk
// ends at the first central header: what follows it (here a header no walk could read) is never
// looked at.
TEST(SpannedWalk, PassesOverUnknownGroupsAndEndsAtTheCentralDirectory) {
    for (bool exe : {false, true}) {
        SCOPED_TRACE(exe ? "in .EXE files" : "in .ZIP files");
        SpannedSet set;
        set.exe = exe;
        ZipBuilder zip;
        zip.Signature(7, 8).Raw(BytesOf("abcdWXYZ")).Local(StoredEntry("a.txt", "alpha"));
        zip.Raw(BytesOf("junk")).Signature('0', '0').Local(StoredEntry("b.txt", "beta"));
        zip.Central("a.txt", 0xFFFF, 0xFFFF).Raw(BytesOf("PK\x05")); // cut, never read
        set.Write({zip.bytes});
        set.QueueDisksInOrder(1);
        EXPECT_EQ(set.session.StartAndRun(), 0);
        EXPECT_TRUE(set.session.Boxes().empty());
        EXPECT_EQ(ExtractState.fileCount, 2);
        EXPECT_EQ(OutText(set.session, "a.txt"), "alpha");
        EXPECT_EQ(OutText(set.session, "b.txt"), "beta");
    }
}

// A record that a disk's end cuts is read again, whole, from the start of the next disk's file:
// the bytes that came from the old disk are dropped. The data of an entry runs on across disks.
TEST(SpannedWalk, RecordsCutByADisksEndAreReadAgainFromTheNextDisk) {
    std::mt19937 random(11);
    std::string letters(7000, ' ');
    for (char& c : letters) {
        c = static_cast<char>('a' + random() % 26);
    }
    const ZipEntry first = StoredEntry("first.txt", std::string(3000, 'f'));
    const ZipEntry second = DeflatedEntry("dir/second.txt", BytesOf(letters));
    const ZipEntry third = StoredEntry("third.txt", "third");
    ZipBuilder whole;
    whole.Signature(7, 8).Local(first).Local(second).Local(third).Central("first.txt").End();
    const Bytes& b = whole.bytes;
    const size_t secondAt = whole.recordStarts[2];
    const size_t secondDataAt = secondAt + 30 + second.name.size();
    const size_t thirdAt = whole.recordStarts[3];
    const size_t centralAt = whole.recordStarts[4];
    ASSERT_GT(thirdAt - secondDataAt, 2000u);
    struct Case {
        const char* what;
        std::vector<Bytes> disks;
    } cases[] = {
        {"a local header cut after 10 of its bytes, a signature cut after 2",
         {Cut(b, 0, secondAt + 14), Cut(b, secondAt + 4, thirdAt + 2), Cut(b, thirdAt, b.size())}},
        {"stored and deflated data running on across disks, the central directory on a disk "
         "of its own",
         {Cut(b, 0, 1500), Cut(b, 1500, secondDataAt + 1000),
          Cut(b, secondDataAt + 1000, centralAt), Cut(b, centralAt, b.size())}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpannedSet set;
        set.Write(c.disks);
        set.QueueDisksInOrder(static_cast<int>(c.disks.size()));
        EXPECT_EQ(set.session.StartAndRun(), 0);
        EXPECT_EQ(set.session.Boxes(), std::vector<std::string>{});
        EXPECT_EQ(ExtractState.fileCount, 3);
        EXPECT_EQ(OutText(set.session, "first.txt"), std::string(3000, 'f'));
        EXPECT_EQ(OutText(set.session, "dir/second.txt"), letters);
        EXPECT_EQ(OutText(set.session, "third.txt"), "third");
    }
}

// The main dialog's answer to a close request that the prompt's own loop dispatches.
void CloseRequestMeanwhile() {
    ProgressState.abortChosen = AskToAbort();
}

// A close request while the prompt for the disk that holds the central directory is up: no block
// is written after it, and the walk ends at that directory with the choice still to be taken.
TEST(SpannedWalk, AnAbortChosenAtThePromptForTheLastDiskEndsTheRun) {
    ZipBuilder whole;
    whole.Signature(7, 8).Local(StoredEntry("a", "one")).Central("a").End();
    const Bytes& b = whole.bytes;
    const size_t centralAt = whole.recordStarts[2];
    for (int abort : {IDYES, IDNO}) {
        SCOPED_TRACE(abort == IDYES ? "Yes" : "No");
        SpannedSet set;
        set.Write({Cut(b, 0, centralAt), Cut(b, centralAt, b.size())});
        set.SwapIn(1);
        set.SwapIn(1);
        set.SwapIn(1); // still disk 1 when disk 2 is first asked for
        set.SwapIn(2);
        HostQueueMessageBoxAnswer(IDOK, CloseRequestMeanwhile);
        HostQueueMessageBoxAnswer(abort);
        EXPECT_EQ(set.session.StartAndRun(), abort == IDYES ? JUMP_ABORT : 0);
        ASSERT_EQ(set.session.Boxes().size(), 2u) << "the prompt and the question, no report";
        EXPECT_EQ(set.session.Boxes()[0], "Please insert disk 2 in drive A:.");
        EXPECT_EQ(OutText(set.session, "a"), "one");
        EXPECT_EQ(ProgressState.abortChosen, 0);
    }
}

// A close request while a disk prompt or the wrong-label box is up, answered Yes, ends the run as
// soon as that box is answered: the entry after it makes nothing and asks nothing. No lets the run
// go on as if no request had come.
TEST(SpannedWalk, AnAbortChosenAtADiskBoxEndsTheRunBeforeTheNextEntryActs) {
    enum Box { PROMPT_MIDWAY, WRONG_LABEL_MIDWAY, PROMPT_AT_START };
    const struct {
        const char* what;
        Box box;
        ZipEntry next; // the first entry after the box
        bool existing; // f.txt is there already ("old")
        int overwrite; // -1: overwrite without asking; else the answer to the question
    } cases[] = {
        {"a folder after the prompt for disk 2", PROMPT_MIDWAY, StoredEntry("d/", ""), false, -1},
        {"a new file", PROMPT_MIDWAY, StoredEntry("f.txt", "new"), false, IDYES},
        {"an existing file, asked", PROMPT_MIDWAY, StoredEntry("f.txt", "new"), true, IDYES},
        {"an existing file, not asked", PROMPT_MIDWAY, StoredEntry("f.txt", "new"), true, -1},
        {"a new file after the wrong-label box (Retry)", WRONG_LABEL_MIDWAY,
         StoredEntry("f.txt", "new"), false, IDYES},
        {"the first entry after the prompt for disk 1 at the run's start", PROMPT_AT_START,
         StoredEntry("f.txt", "new"), true, -1},
    };
    for (const auto& c : cases) {
        for (int abort : {IDYES, IDNO}) {
            SCOPED_TRACE(std::string(c.what) + (abort == IDYES ? ", Yes" : ", No"));
            ZipBuilder whole;
            whole.Signature(7, 8).Local(StoredEntry("a", "one")).Local(c.next);
            whole.Central("a").End();
            const Bytes& b = whole.bytes;
            const size_t nextAt = whole.recordStarts[2];
            SpannedSet set;
            const bool atStart = c.box == PROMPT_AT_START;
            set.Write(atStart ? std::vector<Bytes>{b, {}}
                              : std::vector<Bytes>{Cut(b, 0, nextAt), Cut(b, nextAt, b.size())});
            if (c.existing) {
                fs::create_directories(set.session.OutPath());
                WriteHostFile(set.session.OutPath("f.txt"), BytesOf("old"));
            }
            set.SwapIn(1); // start-up
            if (atStart) {
                set.SwapIn(2); // left in the drive: the run's start asks for disk 1
                set.SwapIn(1);
            } else {
                set.SwapIn(1);
                if (c.box == WRONG_LABEL_MIDWAY) {
                    HostQueueDisk('A', nullptr, set.Disk(2));
                } else {
                    set.SwapIn(1); // still disk 1 when disk 2 is first asked for
                }
                set.SwapIn(2);
            }
            ASSERT_EQ(set.session.Start(), 0);
            ExtractState.overwriteNoPrompt = c.overwrite == -1 ? 1 : 0;
            HostQueueMessageBoxAnswer(c.box == WRONG_LABEL_MIDWAY ? IDRETRY : IDOK,
                                      CloseRequestMeanwhile);
            HostQueueMessageBoxAnswer(abort);
            const bool asks = c.existing && c.overwrite != -1;
            if (asks) {
                HostQueueMessageBoxAnswer(c.overwrite);
            }
            const std::string name = c.next.name;
            if (abort == IDYES) {
                EXPECT_EQ(set.session.Run(), JUMP_ABORT);
                EXPECT_EQ(set.session.Boxes().size(), 2u) << "the box and the question, no more";
                if (c.existing) {
                    EXPECT_EQ(OutText(set.session, name), "old");
                } else {
                    EXPECT_FALSE(fs::exists(set.session.OutPath(name)));
                }
            } else {
                EXPECT_EQ(set.session.Run(), 0);
                EXPECT_EQ(set.session.Boxes().size(), asks ? 3u : 2u);
                if (c.next.data.empty()) {
                    EXPECT_TRUE(fs::is_directory(set.session.OutPath(name)));
                } else {
                    EXPECT_EQ(OutText(set.session, name), "new");
                }
            }
            if (atStart && abort == IDYES) {
                EXPECT_FALSE(fs::exists(set.session.OutPath("a")));
            } else {
                EXPECT_EQ(OutText(set.session, "a"), "one");
            }
            EXPECT_EQ(ProgressState.abortChosen, 0);
        }
    }
}

// The next disk is asked for only when a read comes short; the user swaps it at the prompt. A
// record still short on the next disk is a read error with the next-disk code.
TEST(SpannedWalk, TheNextDiskIsAskedForAndARecordStillShortThereFails) {
    ZipBuilder whole;
    whole.Signature(7, 8).Local(StoredEntry("a", "one")).Local(StoredEntry("b", "two")).End();
    const Bytes& b = whole.bytes;
    const size_t bAt = whole.recordStarts[2];
    {
        SCOPED_TRACE("the user swaps the disk at the prompt");
        SpannedSet set;
        set.Write({Cut(b, 0, bAt + 2), Cut(b, bAt, b.size())});
        set.SwapIn(1);
        set.SwapIn(1);
        set.SwapIn(1); // still disk 1 when disk 2 is first asked for
        set.SwapIn(2);
        HostQueueMessageBoxAnswer(IDOK);
        EXPECT_EQ(set.session.StartAndRun(), 0);
        EXPECT_EQ(set.session.Boxes(),
                  std::vector<std::string>{"Please insert disk 2 in drive A:."});
        EXPECT_EQ(OutText(set.session, "b"), "two");
        EXPECT_EQ(ExtractState.currentDisk, 2);
    }
    struct Case {
        const char* what;
        Bytes secondDisk;
        int code;
    } cases[] = {
        {"a signature", Bytes{'P', 'K'}, RDERR_SIGNATURE_NEXT_DISK},
        {"a local header", Cut(b, bAt, bAt + 20), RDERR_LOCAL_NEXT_DISK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpannedSet set;
        const size_t cutAt = c.code == RDERR_SIGNATURE_NEXT_DISK ? bAt + 2 : bAt + 10;
        set.Write({Cut(b, 0, cutAt), c.secondDisk});
        set.QueueDisksInOrder(2);
        EXPECT_EQ(set.session.StartAndRun(), JUMP_ABORT);
        EXPECT_EQ(set.session.Boxes(),
                  std::vector<std::string>{"Error reading A:\\SETUP.EXE.  Possible cause: bad disk "
                                           "or file transfer error. <" +
                                           std::to_string(c.code) + ">"});
        EXPECT_EQ(OutText(set.session, "a"), "one");
    }
}

// Every file that gets data names itself in the status line; an empty file does not.
TEST(ArchiveWalk, TheStatusLineNamesEachFileWithData) {
    EngineSession session;
    const HWND dialog = HostCreateWindow(nullptr, 0, nullptr);
    HostCreateWindow(dialog, IDC_STATUS_TEXT, nullptr);
    session.WriteImage(SimpleZip({StoredEntry("dir/stored.txt", "s"), StoredEntry("empty", ""),
                                  DeflatedEntry("packed.txt", BytesOf("ddd"))}));
    ASSERT_EQ(session.Start(), 0);
    UiState.mainDialog = dialog;
    EXPECT_EQ(session.Run(), 0);
    EXPECT_EQ(HostSetTextCount(), 2);
    EXPECT_EQ(HostControlText(dialog, IDC_STATUS_TEXT), "Unzipping packed.txt");
    HostDestroyWindow(dialog);
}

} // namespace

// Every path call sees a name only up to its first NUL, while the kind of entry comes from its
// last byte: a name holding a NUL is passed over whole, its data with it, and the walk goes on.
TEST(ArchiveWalk, NamesHoldingANulArePassedOverAndReachNoPathCall) {
    const std::string names[] = {
        std::string("C:/nulescape/deeper/x\0", 22),
        std::string("nulescape-rel/x\0", 16),
        std::string("\\nulescape-root\\x\0", 18),
        std::string("../../nulescape/x\0", 18),
    };
    for (const char* tail : {"/", ".txt"}) {
        SCOPED_TRACE(std::string("names ending in ") + tail);
        ZipBuilder zip;
        std::vector<std::string> expected;
        for (size_t i = 0; i < std::size(names); ++i) {
            ZipEntry hostile = StoredEntry(names[i] + tail, "passed over");
            hostile.uncompressedSize = 0; // a folder's data is passed over only without a size
            zip.Local(hostile);
            expected.push_back("ok" + std::to_string(i) + ".txt");
            zip.Local(StoredEntry(expected.back(), "kept"));
        }
        EngineSession session;
        session.WriteImage(zip.End().bytes);
        EXPECT_EQ(session.StartAndRun(), 0);
        EXPECT_TRUE(session.Boxes().empty());
        EXPECT_EQ(ExtractState.fileCount, 4);
        std::vector<std::string> written;
        for (const auto& item : ReadHostTree(session.OutPath())) {
            written.push_back(item.first);
        }
        EXPECT_EQ(written, expected);
        EXPECT_TRUE(session.StrayPaths().empty());
    }
}

// An empty component between separators names no folder: such names land inside the target.
TEST(ArchiveWalk, EmptyPathComponentsLandInsideTheTarget) {
    EngineSession session;
    session.WriteImage(
        SimpleZip({StoredEntry("/abs/", ""), StoredEntry("a//", ""),
                   StoredEntry("\\\\srv\\share\\x", "unc"), StoredEntry("b//c.txt", "bc")}));
    EXPECT_EQ(session.StartAndRun(), 0);
    EXPECT_TRUE(session.Boxes().empty());
    EXPECT_TRUE(fs::is_directory(session.OutPath("abs")));
    EXPECT_TRUE(fs::is_directory(session.OutPath("a")));
    EXPECT_EQ(OutText(session, "srv/share/x"), "unc");
    EXPECT_EQ(OutText(session, "b/c.txt"), "bc");
    EXPECT_TRUE(session.StrayPaths().empty());
}

// Too short to hold its encryption header, an entry's header is damaged: taking 12 bytes from it
// would decrypt the records after it into the file.
TEST(ArchiveWalk, AnEncryptedEntryShorterThanItsHeaderIsADamagedHeader) {
    for (uint32_t size : {0u, 5u, 11u}) {
        SCOPED_TRACE(size);
        ZipEntry entry = StoredEntry("short", std::string(size, 's'));
        entry.flags = 1;
        EngineSession session;
        session.WriteImage(SimpleZip({entry, StoredEntry("after", std::string(40, 'a'))}));
        ASSERT_EQ(session.Start(), 0);
        SetPassword("pw");
        EXPECT_EQ(session.Run(), JUMP_ABORT);
        EXPECT_EQ(session.Boxes(), std::vector<std::string>{ReadError(RDERR_CRYPT_HEADER)});
        EXPECT_FALSE(fs::exists(session.OutPath("short")));
    }
}

// A passed-over entry of more than 2 GB: the skip moves forward in steps a seek can take and the
// next entry, past the hole of a sparse image, is extracted.
TEST(ArchiveWalk, SkipsBeyondTwoGigabytesLandOnTheNextRecord) {
    const uint32_t skipped = 0x90000000u;
    ZipEntry refused = StoredEntry("../big", "");
    refused.compressedSize = skipped;
    refused.uncompressedSize = skipped;
    EngineSession session;
    ZipBuilder head;
    head.Local(refused).End();
    session.WriteImage(head.bytes);
    ZipBuilder tail;
    tail.Local(StoredEntry("after.txt", "after")).End();
    {
        std::fstream image(session.imagePath, std::ios::in | std::ios::out | std::ios::binary);
        const uint64_t at = session.payloadOffset + head.recordStarts[1] + uint64_t{skipped};
        image.seekp(static_cast<std::streamoff>(at));
        image.write(reinterpret_cast<const char*>(tail.bytes.data()),
                    static_cast<std::streamsize>(tail.bytes.size()));
        ASSERT_TRUE(image.good());
    }
    EXPECT_EQ(session.StartAndRun(), 0);
    EXPECT_TRUE(session.Boxes().empty());
    EXPECT_EQ(OutText(session, "after.txt"), "after");
    session.Shutdown();
    fs::remove(session.imagePath);
}

// Whatever passes an entry over (a declined overwrite, a refused name, a folder's data) carries
// the part that lies beyond a disk's end over to the next disk, which is asked for as a read
// would ask for it: every later entry is found and extracted.
TEST(SpannedWalk, SkipsThatCrossADisksEndGoOnOnTheNextDisk) {
    const std::string data(3000, 'd');
    ZipEntry folder = StoredEntry("dir/", data);
    folder.uncompressedSize = 0;
    struct Case {
        const char* what;
        ZipEntry entry;
        bool declined;
    } cases[] = {
        {"a declined overwrite", StoredEntry("old.txt", data), true},
        {"a refused name", StoredEntry("../up.txt", data), false},
        {"a folder's data", folder, false},
    };
    for (const Case& c : cases) {
        for (uint32_t rest = 1000; rest <= 1003; ++rest) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(rest) + " bytes on disk 2");
            ZipBuilder whole;
            whole.Signature(7, 8).Local(c.entry).Local(StoredEntry("a.txt", "alpha"));
            whole.Local(StoredEntry("b.txt", "beta")).Central("a.txt").End();
            const size_t cut = whole.recordStarts[2] - rest;
            SpannedSet set;
            set.Write({Cut(whole.bytes, 0, cut), Cut(whole.bytes, cut, whole.bytes.size())});
            set.QueueDisksInOrder(2);
            if (c.declined) {
                fs::create_directories(set.session.OutPath());
                WriteHostFile(set.session.OutPath("old.txt"), BytesOf("mine"));
            }
            ASSERT_EQ(set.session.Start(), 0);
            ExtractState.overwriteNoPrompt = c.declined ? 0 : 1;
            HostQueueMessageBoxAnswer(IDNO);
            EXPECT_EQ(set.session.Run(), 0);
            EXPECT_EQ(ExtractState.fileCount, 2);
            EXPECT_EQ(OutText(set.session, "a.txt"), "alpha");
            EXPECT_EQ(OutText(set.session, "b.txt"), "beta");
            EXPECT_EQ(ExtractState.currentDisk, 2);
        }
    }
}

// The encryption header is the first 12 bytes of an entry's data, which a spanning tool may cut
// anywhere: what disk 1 lacks of it is read from disk 2, the password check passes and the entry
// decrypts, wherever the cut falls.
TEST(SpannedWalk, AnEncryptionHeaderCutByADisksEndIsReadOnFromTheNextDisk) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "line " + std::to_string(i) + " of the secret\n";
    }
    const Bytes plain = BytesOf(text);
    ZipEntry secret = StoredEntry("secret.txt", "");
    secret.flags = 1;
    secret.crc = Crc32Of(plain);
    secret.data = EncryptTraditional(plain, "pw", static_cast<uint8_t>(secret.crc >> 24));
    ZipBuilder whole;
    whole.Signature(7, 8).Local(secret).Local(StoredEntry("after.txt", "after"));
    whole.Central("secret.txt").End();
    const size_t headerAt = whole.recordStarts[1] + 30 + secret.name.size();
    for (size_t onFirstDisk = 0; onFirstDisk <= 12; ++onFirstDisk) {
        SCOPED_TRACE(std::to_string(onFirstDisk) + " header bytes on disk 1");
        const size_t cut = headerAt + onFirstDisk;
        SpannedSet set;
        set.Write({Cut(whole.bytes, 0, cut), Cut(whole.bytes, cut, whole.bytes.size())});
        set.QueueDisksInOrder(2);
        ASSERT_EQ(set.session.Start(), 0);
        SetPassword("pw");
        EXPECT_EQ(set.session.Run(), 0);
        EXPECT_EQ(set.session.Boxes(), std::vector<std::string>{});
        EXPECT_EQ(ExtractState.currentDisk, 2);
        EXPECT_EQ(OutText(set.session, "secret.txt"), text);
        EXPECT_EQ(OutText(set.session, "after.txt"), "after");
    }
}
