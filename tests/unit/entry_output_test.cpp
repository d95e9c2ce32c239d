#include "engine/entry_output.h"

#include "base/extract_state.h"
#include "base/failure.h"
#include "base/progress_state.h"
#include "engine/progress.h"
#include "platform/host/host_control.h"
#include "tests/support/engine_run_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string OutText(const EngineSession& session, const std::string& name) {
    const Bytes bytes = ReadHostFile(session.OutPath(name));
    return std::string(bytes.begin(), bytes.end());
}

// Only full blocks count as progress; the last, shorter block of a file is written but not
// counted. The file receives whole blocks and one shorter one, however the copy moves the bytes.
TEST(EntryOutput, StoredSizesAroundTheBlockSize) {
    struct Case {
        size_t size;
        uint32_t counted;
        int writes;
    } cases[] = {{1, 0, 1},       {2047, 0, 1},    {2048, 2048, 1},   {2049, 2048, 2},
                 {4096, 4096, 2}, {5000, 4096, 3}, {70000, 69632, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EngineSession session;
        std::string data(c.size, 'x');
        for (size_t i = 0; i < c.size; ++i) {
            data[i] = static_cast<char>('a' + i % 23);
        }
        session.WriteImage(SimpleZip({StoredEntry("f", data)}));
        EXPECT_EQ(session.StartAndRun(), 0);
        EXPECT_EQ(OutText(session, "f"), data);
        EXPECT_EQ(ProgressState.bytesDone, c.counted);
        EXPECT_EQ(HostWriteCallCount(), c.writes);
        EXPECT_EQ(ExtractState.fileCount, 1);
    }
}

TEST(EntryOutput, AnEntryWithoutDataIsAnEmptyFileWhateverItsMethod) {
    ZipEntry empty = StoredEntry("e", "");
    empty.method = 99;
    ZipEntry lying = empty;
    lying.crc = 0x1234;
    struct Case {
        ZipEntry entry;
        int code;
    } cases[] = {{empty, 0}, {lying, JUMP_ABORT}};
    for (const Case& c : cases) {
        EngineSession session;
        session.WriteImage(SimpleZip({c.entry}));
        EXPECT_EQ(session.StartAndRun(), c.code);
        EXPECT_EQ(OutText(session, "e"), "");
        EXPECT_EQ(ReadHostTree(session.OutPath())["e"].mtime, EntryTimeSeconds());
        if (c.code != 0) {
            EXPECT_EQ(session.Boxes(),
                      std::vector<std::string>{"ZIP damaged: file C:\\out\\e: Bad CRC 00000000 "
                                               "(should be 00001234).  Possible cause: file "
                                               "transfer error."});
        }
    }
}

TEST(EntryOutput, AnUnknownMethodLeavesAnEmptyClosedFile) {
    EngineSession session;
    ZipEntry entry = StoredEntry("m", "data");
    entry.method = 12;
    session.WriteImage(SimpleZip({entry}));
    EXPECT_EQ(session.StartAndRun(), JUMP_ABORT);
    EXPECT_EQ(session.Boxes(), std::vector<std::string>{"Unsupported compression method"});
    EXPECT_EQ(OutText(session, "m"), "");
    EXPECT_EQ(HostOpenFileCount(), 1);
}

// Damaged deflated data is no decoder message: the CRC test names the file with both values.
TEST(EntryOutput, DamagedDeflatedDataEndsInTheCrcBoxAfterTheFileIsCounted) {
    EngineSession session;
    ZipEntry entry = DeflatedEntry("d.bin", BytesOf(std::string(5000, 'd') + "tail"));
    entry.data.resize(entry.data.size() / 2);
    char expected[200];
    session.WriteImage(SimpleZip({entry}));
    EXPECT_EQ(session.StartAndRun(), JUMP_ABORT);
    ASSERT_EQ(session.Boxes().size(), 1u);
    const Bytes written = ReadHostFile(session.OutPath("d.bin"));
    std::snprintf(expected, sizeof expected,
                  "ZIP damaged: file C:\\out\\d.bin: Bad CRC %08x (should be %08x).  Possible "
                  "cause: file transfer error.",
                  Crc32Of(written), entry.crc);
    EXPECT_EQ(session.Boxes()[0], expected);
    EXPECT_EQ(ExtractState.fileCount, 1);
    // The damaged file stays complete as written, with its date and time.
    EXPECT_EQ(ReadHostTree(session.OutPath())["d.bin"].mtime, EntryTimeSeconds());
}

TEST(EntryOutput, DosTimesAreClampedIntoRangeOnAllFileTimes) {
    struct Case {
        uint16_t time;
        uint16_t date;
        int64_t expected;
    } cases[] = {
        {0xFFFF, (41 << 9) | (6 << 5) | 15, UtcSeconds(2021, 6, 15, 23, 59, 58)},
        {0, 41 << 9, UtcSeconds(2021, 1, 1, 0, 0, 0)},
        {0, (41 << 9) | (13 << 5) | 3, UtcSeconds(2021, 12, 3, 0, 0, 0)},
        {0, (41 << 9) | (15 << 5) | 3, UtcSeconds(2021, 12, 3, 0, 0, 0)},
        {(1 << 11) | (2 << 5) | 3, (0 << 9) | (1 << 5) | 1, UtcSeconds(1980, 1, 1, 1, 2, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EngineSession session;
        ZipEntry entry = StoredEntry("t", "time");
        entry.time = c.time;
        entry.date = c.date;
        session.WriteImage(SimpleZip({entry}));
        EXPECT_EQ(session.StartAndRun(), 0);
        struct stat info {};
        ASSERT_EQ(stat(session.OutPath("t").c_str(), &info), 0);
        EXPECT_EQ(static_cast<int64_t>(info.st_mtime), c.expected);
        EXPECT_EQ(static_cast<int64_t>(info.st_atime), c.expected);
    }
}

// The 30th of February converts to no time; the file then keeps the time it was written at.
TEST(EntryOutput, ADateThatIsNoDayKeepsTheWrittenTime) {
    EngineSession session;
    ZipEntry entry = StoredEntry("feb", "x");
    entry.date = (41 << 9) | (2 << 5) | 30;
    session.WriteImage(SimpleZip({entry}));
    EXPECT_EQ(session.StartAndRun(), 0);
    EXPECT_GT(ReadHostTree(session.OutPath())["feb"].mtime, UtcSeconds(2024, 1, 1, 0, 0, 0));
}

TEST(EntryOutput, AnExistingFileIsTruncatedAndRewritten) {
    EngineSession session;
    fs::create_directories(session.OutPath());
    WriteHostFile(session.OutPath("r"), BytesOf(std::string(10000, 'o')));
    session.WriteImage(SimpleZip({StoredEntry("r", "short")}));
    EXPECT_EQ(session.StartAndRun(), 0);
    EXPECT_EQ(OutText(session, "r"), "short");
}

TEST(EntryOutput, AFileThatCannotBeCreatedIsReportedWithItsPath) {
    EngineSession session;
    fs::create_directories(session.OutPath("taken"));
    session.WriteImage(SimpleZip({StoredEntry("taken", "x")}));
    EXPECT_EQ(session.StartAndRun(), JUMP_ABORT);
    EXPECT_EQ(session.Boxes(),
              std::vector<std::string>{"Can't create output file: C:\\out\\taken"});
    EXPECT_EQ(ExtractState.outputFile, 0);
    EXPECT_EQ(ExtractState.fileCount, 0);
}

// The user removes the folder while the overwrite question about a file in it is up. The next
// entry in that folder finds it gone: the folder is made again and the entry extracted. A folder
// entry has no file whose create would show that a level known from the earlier entry went
// missing: the folder it names is made again all the same, with every level above it.
std::string removedFolder;
void RemoveFolderMeanwhile() {
    fs::remove_all(removedFolder);
}

TEST(EntryOutput, AFolderRemovedWhileAQuestionIsUpIsMadeAgain) {
    const struct {
        const char* existing;
        const char* next;
    } cases[] = {
        {"a/one.txt", "a/two.txt"},     // the folder of the file itself
        {"a/one.txt", "a/b/two.txt"},   // a level below it
        {"a/b/one.txt", "a/b/two.txt"}, // a level above the file's folder went with it
        {"a/one.txt", "a/"},            // folder entries: the folder of the file itself
        {"a/b/one.txt", "a/b/"},        // likewise, and the level above it went with it
        {"a/b/one.txt", "a/"},          // a level above the file's folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + " then " + c.next);
        const bool folder = c.next[std::strlen(c.next) - 1] == '/';
        EngineSession session;
        fs::create_directories(fs::path(session.OutPath(c.existing)).parent_path());
        WriteHostFile(session.OutPath(c.existing), BytesOf("old"));
        session.WriteImage(
            SimpleZip({StoredEntry(c.existing, "new"), StoredEntry(c.next, folder ? "" : "two")}));
        ASSERT_EQ(session.Start(), 0);
        ExtractState.overwriteNoPrompt = 0;
        removedFolder = session.OutPath("a");
        HostQueueMessageBoxAnswer(IDNO, RemoveFolderMeanwhile);
        EXPECT_EQ(session.Run(), 0);
        EXPECT_EQ(session.Boxes().size(), 1u) << "the question, and no report";
        if (folder) {
            EXPECT_TRUE(fs::is_directory(session.OutPath(c.next)));
        } else {
            EXPECT_EQ(OutText(session, c.next), "two");
        }
        EXPECT_EQ(ExtractState.fileCount, folder ? 0 : 1);
    }
}

// The main dialog's answer to a close request during a run: it asks, and leaves the choice to the
// next poll.
void CloseRequestMeanwhile() {
    ProgressState.abortChosen = AskToAbort();
}

// Starts a session whose archive holds one.txt ("new"), then the entries after; one.txt exists
// already ("old") and the overwrite question is on.
void StartOverAnExistingFile(EngineSession& session, const std::vector<ZipEntry>& after) {
    fs::create_directories(session.OutPath());
    WriteHostFile(session.OutPath("one.txt"), BytesOf("old"));
    std::vector<ZipEntry> entries = {StoredEntry("one.txt", "new")};
    entries.insert(entries.end(), after.begin(), after.end());
    session.WriteImage(SimpleZip(entries));
    ASSERT_EQ(session.Start(), 0);
    ExtractState.overwriteNoPrompt = 0;
}

// A close request that the overwrite question's own loop dispatched chose to abort; the run ends
// as the question is answered, before the Yes to it writes over the file.
TEST(EntryOutput, AnAbortChosenWhileTheOverwriteQuestionIsUpEndsTheRun) {
    for (int abort : {IDYES, IDNO}) {
        SCOPED_TRACE(abort == IDYES ? "Yes" : "No");
        EngineSession session;
        StartOverAnExistingFile(session, {StoredEntry("two.txt", "two")});
        HostQueueMessageBoxAnswer(IDYES, CloseRequestMeanwhile);
        HostQueueMessageBoxAnswer(abort);
        EXPECT_EQ(session.Run(), abort == IDYES ? JUMP_ABORT : 0);
        EXPECT_EQ(session.Boxes().size(), 2u) << "the two questions, and nothing after them";
        EXPECT_EQ(OutText(session, "one.txt"), abort == IDYES ? "old" : "new");
        EXPECT_EQ(fs::exists(session.OutPath("two.txt")), abort != IDYES);
    }
}

// The same choice while the question is answered No: no block of that file is written, so no poll
// takes it. Nor does any entry after it that writes no block; the run ends as an abort all the
// same, before such an entry makes anything.
TEST(EntryOutput, AnAbortChosenThatNoPollTakesEndsTheRunAllTheSame) {
    const struct {
        const char* name;
        std::vector<ZipEntry> after;
    } cases[] = {
        {"the last entry", {}},
        {"an empty file next", {StoredEntry("empty.txt", "")}},
        {"a folder next", {StoredEntry("d/", "")}},
        {"a folder, then an empty file", {StoredEntry("d/", ""), StoredEntry("empty.txt", "")}},
    };
    for (const auto& c : cases) {
        for (int abort : {IDYES, IDNO}) {
            SCOPED_TRACE(std::string(c.name) + (abort == IDYES ? ", Yes" : ", No"));
            EngineSession session;
            StartOverAnExistingFile(session, c.after);
            HostQueueMessageBoxAnswer(IDNO, CloseRequestMeanwhile);
            HostQueueMessageBoxAnswer(abort);
            EXPECT_EQ(session.Run(), abort == IDYES ? JUMP_ABORT : 0);
            EXPECT_EQ(session.Boxes().size(), 2u) << "the two questions, and nothing after them";
            EXPECT_EQ(OutText(session, "one.txt"), "old");
            for (const ZipEntry& entry : c.after) {
                EXPECT_EQ(fs::exists(session.OutPath(entry.name)), abort != IDYES) << entry.name;
            }
            EXPECT_EQ(ProgressState.abortChosen, 0) << "the choice is not left for the next run";
        }
    }
}

} // namespace
