/*
 * Tests how the archive file is found and opened on a spanned set of disks: reading a disk number
 * from a volume label, building a disk's file path from the program path, opening the program as
 * the archive, and RequestDisk's loop of label and insert prompts. Host calls let each test map
 * drive letters to host folders, set labels, queue disks for later volume reads and queue message
 * box answers. RunGuarded runs a step and returns 0, or the jump code when the step unwinds after
 * a failure or an abort. SpannedSet gives each disk a SETUP.EXE and a SETUP.ZIP with distinct
 * text, so reading the open file shows which disk and which kind was opened.
 */
#include "engine/archive_file.h"

#include "base/extract_state.h"
#include "base/failure.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/unit/disks_paths_fixture.h"

#include <cstring>
#include <string>

namespace {

// A window handle that is never dereferenced, only compared with the owner each message box
// records.
HWND const kDialog = reinterpret_cast<HWND>(0x5150);

const char kBadLabelDisk2[] = "The disk in the drive appears to be\nmissing or has an incorrect "
                              "label.\nInsert disk number 2.";
const char kHeaderCorrupt[] =
    "Kolbex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";

void SetProgramPath(const char* path) {
    std::strcpy(ExtractState.programPath, path);
}

// A set of disks in floppy drive A:, each a host folder holding the set's file.
class SpannedSet : public HostFolderTest {
  protected:
    void SetUp() override {
        HostFolderTest::SetUp();
        // Each file's text names both its disk and its kind, which ArchiveText later reads back.
        for (int disk = 1; disk <= 3; ++disk) {
            std::string folder = Disk(disk);
            WriteFile(folder + "/SETUP.EXE", "exe of disk " + std::to_string(disk));
            WriteFile(folder + "/SETUP.ZIP", "zip of disk " + std::to_string(disk));
        }
        MakeFolder("empty");
        SetProgramPath("A:\\SETUP.EXE");
        HostSetDriveType('A', DRIVE_REMOVABLE);
    }
    static std::string Disk(int n) { return "disk" + std::to_string(n); }
    // Puts disk n in the drive now.
    void Insert(int n) {
        // The drive changes at once and carries the set's label, e.g. "PKBACK# 002" for n = 2,
        // which ParseDiskLabel reads as 2.
        HostMapDrive('A', Host(Disk(n)));
        HostSetVolumeLabel('A', ("PKBACK# 00" + std::to_string(n)).c_str());
    }
    // Puts disk n in the drive at the next volume read: the user swapped it during a prompt.
    void SwapIn(int n) {
        // Each volume read takes the next queued disk, so a test queues one disk for every read it
        // expects RequestDisk to make.
        HostQueueDisk('A', ("PKBACK# 00" + std::to_string(n)).c_str(), Host(Disk(n)));
    }
    static std::string ArchiveText() {
        char buffer[32] = {};
        // Reads from the file's current position, at most 31 bytes, so the zeroed last byte always
        // ends the string.
        _lread(ExtractState.archiveFile, buffer, sizeof buffer - 1);
        return buffer;
    }
};

// RunGuarded takes a function without arguments, so Request hands the wanted disk and kind to
// AskForWanted through these globals.
uint16_t WantedDisk = 0;
int WantedExe = 0;

void AskForWanted() {
    RequestDisk(WantedDisk, WantedExe);
}

int Request(uint16_t disk, int exe) {
    WantedDisk = disk;
    WantedExe = exe;
    return RunGuarded(AskForWanted);
}

} // namespace

TEST(DiskLabel, GivesTheNumberAfterThePrefixAndSeparator) {
    // 0xFFFF means no disk of a set. The prefix is case-sensitive, a digit straight after it gives
    // no disk, non-digits before the number are passed over, reading stops at the first non-digit,
    // and only the low 16 bits stay: 65537 reads as 1.
    const struct {
        const char* label;
        uint16_t disk;
    } cases[] = {
        {"PKBACK# 001", 1},
        {"PKBACK#.2", 2},
        {"PKBACK#001", 0xFFFF},  // no separator after the prefix
        {"pkback# 001", 0xFFFF}, // the prefix is upper case
        {"PKBACK# 12X", 12},
        {"PKBACK#X 5", 5},
        {"PKBACK# 65535", 0xFFFF},
        {"PKBACK# 65537", 1}, // only the low 16 bits count
        {"PKBACK#.disk 2", 2},
        {"PKBACK# 0", 0},
        {"PKBACK# ", 0xFFFF},
        {"PKBACK#.disk", 0xFFFF}, // no number: no disk of a set
        {"PKBACK#", 0xFFFF},
        {"PKBACK", 0xFFFF},
        {"", 0xFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDiskLabel(c.label), c.disk) << '"' << c.label << '"';
    }
    // A number too long for any width still reads as its value modulo 65536.
    uint32_t value = 0;
    // Applying the 16-bit mask after every digit gives the same result as a 16-bit accumulator,
    // however long the number is.
    for (const char* p = "1234567890123456789012"; *p; ++p) {
        value = (value * 10 + static_cast<uint32_t>(*p - '0')) & 0xFFFF;
    }
    EXPECT_EQ(ParseDiskLabel("PKBACK# 1234567890123456789012"), value);
}

TEST(DiskFilePath, ReplacesTheTextFromTheLastDot) {
    // exe 1 gives .EXE and 0 gives .ZIP; the extension replaces everything from the last dot in
    // the whole path, even a folder's dot, and is appended when the path has no dot.
    const struct {
        const char* program;
        int exe;
        const char* disk;
    } cases[] = {
        {"A:\\SETUP.EXE", 0, "A:\\SETUP.ZIP"},
        {"A:\\SETUP.EXE", 1, "A:\\SETUP.EXE"},
        {"A:\\my.setup.exe", 0, "A:\\my.setup.ZIP"},
        {"A:\\v1.2\\setup", 1, "A:\\v1.EXE"}, // a folder's dot when the name has none
        {"A:\\SETUP", 0, "A:\\SETUP.ZIP"},    // no dot at all: added
        {"a.", 0, "a.ZIP"},
    };
    for (const auto& c : cases) {
        std::strcpy(ExtractState.programPath, c.program);
        char path[DISK_PATH_SIZE];
        BuildDiskFilePath(path, c.exe);
        EXPECT_STREQ(path, c.disk) << c.program;
    }
    // The longest paths still fit: with a dot they lengthen by three, without one they are cut.
    std::string longest = "A:\\" + std::string(253, 'n') + ".e"; // 258 characters
    std::strcpy(ExtractState.programPath, longest.c_str());
    char path[DISK_PATH_SIZE];
    BuildDiskFilePath(path, 1);
    EXPECT_EQ(std::string(path), longest.substr(0, 256) + ".EXE");
    // Without a dot, the 260-character path is cut to 259 characters before ".ZIP" is added, so
    // path must hold 263 characters plus its NUL.
    std::string undotted = "A:\\" + std::string(257, 'n'); // 260 characters, no dot
    std::strcpy(ExtractState.programPath, undotted.c_str());
    BuildDiskFilePath(path, 0);
    EXPECT_EQ(std::string(path), undotted.substr(0, 259) + ".ZIP");
    EXPECT_EQ(std::strlen(path), 263u);
}

TEST_F(SpannedSet, ReadsTheNumberFromTheDriveLabel) {
    // Each way of getting no label gives the same 0xFFFF: an unmapped drive, no volume, or an
    // empty label.
    EXPECT_EQ(ReadDiskNumber("A:"), 0xFFFF) << "the drive is not mapped";
    HostMapDrive('A', Host("empty"));
    EXPECT_EQ(ReadDiskNumber("A:"), 0xFFFF) << "no readable volume";
    HostSetVolumeLabel('A', "");
    EXPECT_EQ(ReadDiskNumber("A:"), 0xFFFF) << "a disk without a label";
    Insert(2);
    EXPECT_EQ(ReadDiskNumber("A:"), 2);
    // After the "." separator, "vol " is passed over and the leading zeros add nothing, leaving
    // 17.
    HostSetVolumeLabel('A', "PKBACK#.vol 0000000000000000017"); // 31 characters fill the buffer
    EXPECT_EQ(ReadDiskNumber("A:"), 17);
}

TEST_F(SpannedSet, OpenArchiveFileOpensTheProgramOrFailsAsCorrupt) {
    SetProgramPath("C:\\pack.exe");
    MakeFolder("c");
    HostMapDrive('C', Host("c"));
    // The C: folder starts empty, so the open fails, shows the corrupt-header box and unwinds with
    // JUMP_ABORT.
    EXPECT_EQ(RunGuarded([] { OpenArchiveFile(); }), JUMP_ABORT);
    EXPECT_EQ(ExtractState.archiveFile, HFILE_ERROR);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text, kHeaderCorrupt);

    WriteFile("c/pack.exe", "image");
    EXPECT_EQ(RunGuarded([] { OpenArchiveFile(); }), 0);
    EXPECT_EQ(ArchiveText(), "image");
    EXPECT_EQ(_lcreat("C:\\pack.exe", 0), HFILE_ERROR) << "nobody may write the open archive";
}

TEST_F(SpannedSet, TheWantedDiskInTheDriveOpensWithoutAPrompt) {
    Insert(1);
    // The handle is already open and moved off its start, so the test can see RequestDisk close it
    // and open the file afresh.
    ExtractState.archiveFile = _lopen("A:\\SETUP.EXE", OF_READ);
    _llseek(ExtractState.archiveFile, 5, FILE_BEGIN);
    // Disk 1 with its label is already in the drive, so the first volume read matches and no box
    // appears.
    EXPECT_EQ(Request(1, 1), 0);
    EXPECT_TRUE(HostMessageBoxes().empty());
    EXPECT_EQ(ExtractState.currentDisk, 1);
    EXPECT_EQ(ArchiveText(), "exe of disk 1") << "reopened at its start";
    EXPECT_EQ(HostOpenFileCount(), 1) << "the previous handle was closed";

    Insert(3);
    EXPECT_EQ(Request(3, 0), 0);
    EXPECT_EQ(ArchiveText(), "zip of disk 3");
    EXPECT_EQ(HostOpenFileCount(), 1);
}

TEST_F(SpannedSet, ADiskWithoutTheLabelIsAskedForUntilRetryFindsIt) {
    UiState.mainDialog = kDialog;
    // The three queued disks are read in turn: the unlabelled one and the one labelled WORK each
    // bring up the label box, answered Retry, and the third read finds disk 2.
    HostMapDrive('A', Host("empty")); // no disk at first
    HostQueueDisk('A', nullptr, Host("empty"));
    HostQueueDisk('A', "WORK", Host("empty")); // a disk of no set
    SwapIn(2);
    HostQueueMessageBoxAnswer(IDRETRY);
    HostQueueMessageBoxAnswer(IDRETRY);
    EXPECT_EQ(Request(2, 0), 0);
    ASSERT_EQ(HostMessageBoxes().size(), 2u);
    for (const HostMessageBox& box : HostMessageBoxes()) {
        EXPECT_EQ(box.text, kBadLabelDisk2);
        EXPECT_EQ(box.caption, "Kolbex Self-Extractor");
        EXPECT_EQ(box.type, MB_ICONQUESTION | MB_ABORTRETRYIGNORE);
        EXPECT_EQ(box.owner, kDialog);
    }
    EXPECT_EQ(ArchiveText(), "zip of disk 2");
    EXPECT_EQ(ExtractState.currentDisk, 2);
}

TEST_F(SpannedSet, AbortAtTheLabelPromptUnwindsWithTheArchiveClosed) {
    Insert(1);
    ExtractState.archiveFile = _lopen("A:\\SETUP.EXE", OF_READ);
    // With no label, the first read finds no disk of the set and shows the label box, which the
    // queued Abort answers.
    HostSetVolumeLabel('A', nullptr);
    HostQueueMessageBoxAnswer(IDABORT);
    EXPECT_EQ(Request(2, 1), JUMP_ABORT);
    EXPECT_EQ(HostMessageBoxes().size(), 1u) << "no further box";
    EXPECT_EQ(HostMessageBoxes()[0].owner, nullptr) << "start-up has no dialog yet";
    // Unwinding closes the handle opened above and leaves the field at 0, not HFILE_ERROR.
    EXPECT_EQ(ExtractState.archiveFile, 0);
    EXPECT_EQ(HostOpenFileCount(), 0);
}

TEST_F(SpannedSet, IgnoreTakesWhateverDiskIsThereAsTheWantedOne) {
    HostMapDrive('A', Host(Disk(3)));
    // The label belongs to no set, yet Ignore accepts the disk, records the wanted number and
    // opens the .EXE file that is on it.
    HostSetVolumeLabel('A', "BACKUP");
    HostQueueMessageBoxAnswer(IDIGNORE);
    EXPECT_EQ(Request(2, 1), 0);
    EXPECT_EQ(ExtractState.currentDisk, 2);
    EXPECT_EQ(ArchiveText(), "exe of disk 3");

    // And when that disk lacks the file, the open fails as a corrupt header.
    HostMapDrive('A', Host("empty"));
    HostQueueMessageBoxAnswer(IDIGNORE);
    // After Ignore the open fails just as OpenArchiveFile's does, so the third box is the
    // corrupt-header one, while currentDisk already holds 2.
    EXPECT_EQ(Request(2, 1), JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 3u);
    EXPECT_EQ(HostMessageBoxes()[2].text, kHeaderCorrupt);
    EXPECT_EQ(ExtractState.archiveFile, HFILE_ERROR);
    EXPECT_EQ(ExtractState.currentDisk, 2);
}

TEST_F(SpannedSet, AnotherDiskOfTheSetAsksForTheWantedOneByDrive) {
    UiState.mainDialog = kDialog;
    // The first two reads find disk 2 of the set, not the wanted 3, and each brings up the insert
    // prompt; the third read finds disk 3.
    SwapIn(2);
    SwapIn(2); // the user pressed OK without swapping: asked again
    SwapIn(3);
    EXPECT_EQ(Request(3, 0), 0);
    ASSERT_EQ(HostMessageBoxes().size(), 2u);
    for (const HostMessageBox& box : HostMessageBoxes()) {
        EXPECT_EQ(box.text, "Please insert disk 3 in drive A:.");
        EXPECT_EQ(box.type, MB_OKCANCEL) << "no icon";
        EXPECT_EQ(box.owner, kDialog);
    }
    EXPECT_EQ(ExtractState.currentDisk, 3);
    EXPECT_EQ(ArchiveText(), "zip of disk 3");
}

TEST_F(SpannedSet, CancelAtTheInsertPromptUnwinds) {
    Insert(1);
    HostQueueMessageBoxAnswer(IDCANCEL);
    // Cancel at the insert prompt unwinds with JUMP_ABORT, as Abort does at the label box, and the
    // archive field ends at 0.
    EXPECT_EQ(Request(2, 0), JUMP_ABORT);
    EXPECT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(ExtractState.currentDisk, 1) << "the disk that was found is recorded";
    EXPECT_EQ(ExtractState.archiveFile, 0);
}

TEST_F(SpannedSet, AnEmptyDriveAfterAnInsertPromptGivesTheLabelPrompt) {
    SwapIn(1);
    HostQueueDisk('A', nullptr, Host("empty")); // the user took the disk out and pressed OK
    SwapIn(2);
    // OK answers the insert prompt that disk 1 brings up; Retry answers the label box for the
    // empty drive, after which disk 2 is read.
    HostQueueMessageBoxAnswer(IDOK);
    HostQueueMessageBoxAnswer(IDRETRY);
    EXPECT_EQ(Request(2, 1), 0);
    ASSERT_EQ(HostMessageBoxes().size(), 2u);
    EXPECT_EQ(HostMessageBoxes()[0].text, "Please insert disk 2 in drive A:.");
    EXPECT_EQ(HostMessageBoxes()[1].text, kBadLabelDisk2);
    EXPECT_EQ(ArchiveText(), "exe of disk 2");
}

TEST_F(SpannedSet, TheDriveIsTheProgramPathsFirstCharacter) {
    // The drive comes from the program path's first character, and the prompt keeps that letter's
    // lower case.
    SetProgramPath("b:\\SETUP.EXE");
    HostMapDrive('B', Host(Disk(1)));
    HostSetVolumeLabel('B', "PKBACK# 001");
    HostQueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(Request(2, 1), JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text, "Please insert disk 2 in drive b:.");
}
