#include "engine/output_path.h"

#include "base/extract_state.h"
#include "base/failure.h"
#include "base/progress_state.h"
#include "base/records.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/unit/disks_paths_fixture.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <set>
#include <string>

namespace {

const char kTooLong[] = "Zip contains filenames longer than are allowed by\nWindows. Kolbex "
                        "Self-Extractor cannot process this\nZip file.";

void SetText(char* field, const std::string& text) {
    std::strcpy(field, text.c_str());
}

// What the archive walk does with one entry's name up to its creation: a file entry is composed,
// its folders made and the file created; a folder entry only gets its folders.
int Accepted = 0;
void ProcessName() {
    Accepted = 0;
    std::strcpy(ExtractState.outputPath, ExtractState.entryName);
    int length = static_cast<int>(std::strlen(ExtractState.entryName));
    char last = length > 0 ? ExtractState.entryName[length - 1] : '\0';
    if (last == '/' || last == '\\') {
        Accepted = CreateOutputFolders();
        return;
    }
    if (!ComposeOutputPath() || !CreateOutputFolders()) {
        return;
    }
    HFILE file = _lcreat(ExtractState.entryName, 0);
    if (file == HFILE_ERROR) {
        Accepted = -1;
        return;
    }
    _lwrite(file, "x", 1);
    _lclose(file);
    Accepted = 1;
}

class OutputPaths : public HostFolderTest {
  protected:
    void SetUp() override {
        HostFolderTest::SetUp();
        MakeFolder("c/Temp");
        HostMapDrive('C', Host("c"));
        SetText(ExtractState.targetFolder, "C:\\Temp");
    }
    // Runs one name through the walk's steps; answers the jump code, 0 when none came.
    int Process(const std::string& name) {
        SetText(ExtractState.entryName, name);
        return RunGuarded(ProcessName);
    }
};

} // namespace

TEST(PathParts, FileNamePartAndBackslash) {
    const struct {
        const char* path;
        const char* part;
    } parts[] = {{"C:\\Temp\\a.txt", "a.txt"},
                 {"a.txt", "a.txt"},
                 {"\\a.txt", "\\a.txt"},
                 {"dir/", ""},
                 {"", ""},
                 {"C:/x/y", "y"},
                 {"/", "/"},
                 {"//", ""}};
    for (const auto& c : parts) {
        const char* found = GetFileNamePart(c.path);
        EXPECT_STREQ(found, c.part) << c.path;
        EXPECT_TRUE(found >= c.path && found <= c.path + std::strlen(c.path));
    }
    const struct {
        const char* path;
        const char* appended;
    } appends[] = {
        {"", "\\"}, {"C:", "C:\\"}, {"C:/", "C:/"}, {"C:\\Temp\\", "C:\\Temp\\"}, {"a", "a\\"}};
    for (const auto& c : appends) {
        char buffer[16];
        std::strcpy(buffer, c.path);
        AppendBackslash(buffer);
        EXPECT_STREQ(buffer, c.appended) << c.path;
    }
}

TEST_F(OutputPaths, ComposesUnderTheTargetFolder) {
    const struct {
        const char* folder;
        const char* name;
        const char* composed; // null: refused, the name left as it was
    } cases[] = {
        {"C:\\Temp", "docs/a.txt", "C:\\Temp\\docs\\a.txt"},
        {"C:\\", "/a.txt", "C:\\a.txt"},
        {"C:\\Temp\\", "/x.txt", "C:\\Temp\\x.txt"},
        {"C:\\Temp", "//x.txt", "C:\\Temp\\\\x.txt"}, // only one leading separator goes
        {"C:\\Temp", "\\\\srv\\share\\x", "C:\\Temp\\\\srv\\share\\x"},
        {"C:/Temp/", "a\\b/c", "C:\\Temp\\a\\b\\c"}, // the folder's '/' turns too
        {"C:\\Temp", "C:/x.txt", "C:\\Temp\\C:\\x.txt"},
        {"C:\\Temp", "a..b.txt", "C:\\Temp\\a..b.txt"},
        {"C:\\Temp", "..x/.x/x..", "C:\\Temp\\..x\\.x\\x.."},
        {"C:\\Temp", "./a.txt", "C:\\Temp\\.\\a.txt"},
        {"C:\\Temp", "CONSOLE/NULL/COM10/LPT/AUXX.txt",
         "C:\\Temp\\CONSOLE\\NULL\\COM10\\LPT\\AUXX.txt"},
        {"", "docs/a.txt", "docs\\a.txt"}, // no folder: the name as read
        // ".." in every position, either separator
        {"C:\\Temp", "../x.txt", nullptr},
        {"C:\\Temp", "a/../../x.txt", nullptr},
        {"C:\\Temp", "a\\..\\..\\x.txt", nullptr},
        {"C:\\Temp", "a/..", nullptr},
        {"C:\\Temp", "..", nullptr},
        {"C:\\Temp", "/../x", nullptr},
        {"", "../x.txt", nullptr},
        // names that Win32 trims into ".." or into the folder above
        {"C:\\Temp", "...", nullptr},
        {"C:\\Temp", ".. /x.txt", nullptr},
        {"C:\\Temp", "a/. ./x", nullptr},
        {"C:\\Temp", " ", nullptr},
        // devices, in any case, any position, with an extension, a stream or trailing blanks
        {"C:\\Temp", "CON", nullptr},
        {"C:\\Temp", "nul.txt", nullptr},
        {"C:\\Temp", "a/Aux/b.txt", nullptr},
        {"C:\\Temp", "prn .log", nullptr},
        {"C:\\Temp", "COM1", nullptr},
        {"C:\\Temp", "lpt9.dat", nullptr},
        {"C:\\Temp", "com0:stream", nullptr},
        {"C:\\Temp", "LPT\xB9", nullptr},
        {"C:\\Temp", "conin$", nullptr},
        {"C:\\Temp", "x/CONOUT$.txt", nullptr},
    };
    for (const auto& c : cases) {
        SetText(ExtractState.targetFolder, c.folder);
        SetText(ExtractState.entryName, c.name);
        EXPECT_EQ(ComposeOutputPath(), c.composed ? 1 : 0) << c.name;
        EXPECT_STREQ(ExtractState.entryName, c.composed ? c.composed : c.name) << c.name;
    }
    EXPECT_TRUE(HostMessageBoxes().empty()) << "a refused name is passed over silently";
}

TEST_F(OutputPaths, APathTooLongForTheBuffersEndsTheRunWithAReport) {
    std::string folder = "C:\\Temp"; // 7 characters, 8 with the separator
    std::string fits(OUTPUT_PATH_MAX - 8, 'n');
    SetText(ExtractState.entryName, fits);
    EXPECT_EQ(RunGuarded([] { ComposeOutputPath(); }), 0);
    EXPECT_EQ(std::strlen(ExtractState.entryName), 263u);

    SetText(ExtractState.entryName, fits + "n");
    EXPECT_EQ(RunGuarded([] { ComposeOutputPath(); }), JUMP_ABORT);
    EXPECT_EQ(std::string(ExtractState.entryName), fits + "n") << "left as it was read";
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text, kTooLong);

    // A folder entry's joined path counts the same way.
    SetText(ExtractState.entryName, std::string(OUTPUT_PATH_MAX - 8, 'd') + "/");
    EXPECT_EQ(RunGuarded([] { CreateOutputFolders(); }), JUMP_ABORT);
    EXPECT_EQ(HostMessageBoxes().size(), 2u);
    EXPECT_EQ(Tree("c/Temp"), std::set<std::string>());
}

TEST_F(OutputPaths, MakesEachMissingLevelFromTheTop) {
    MakeFolder("c/Temp/a");
    EXPECT_EQ(Process("a/b/c.txt"), 0);
    EXPECT_EQ(Accepted, 1);
    EXPECT_STREQ(ExtractState.entryName, "C:\\Temp\\a\\b\\c.txt");
    EXPECT_EQ(ReadFile("c/Temp/a/b/c.txt"), "x");

    EXPECT_EQ(Process("docs/sub/"), 0) << "a folder entry makes its last folder too";
    EXPECT_EQ(Accepted, 1);
    EXPECT_TRUE(Exists("c/Temp/docs/sub"));
    EXPECT_STREQ(ExtractState.entryName, "docs/sub/") << "a folder entry keeps its name";

    SetText(ExtractState.targetFolder, "C:\\Temp\\new\\deeper");
    EXPECT_EQ(Process("f.txt"), 0) << "the target folder itself is made when missing";
    EXPECT_TRUE(Exists("c/Temp/new/deeper/f.txt"));
    EXPECT_TRUE(HostMessageBoxes().empty());
}

// The folders of the last entry are known to exist: only the levels below them are probed, and a
// name that only begins like a known folder still gets its own.
TEST_F(OutputPaths, FoldersOfTheLastEntryAreNotProbedAgain) {
    struct Step {
        const char* name;
        int probes; // FindFirstFileA calls for the levels
    } steps[] = {
        {"a/b/one.txt", 4}, // C:, C:\Temp, a and b
        {"a/b/two.txt", 0},
        {"a/b/c/three.txt", 1},
        {"a/bc/four.txt", 1},
        {"a/five.txt", 0},
        {"x/", 1},
        {"x/y/", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = HostFindCallCount();
        EXPECT_EQ(Process(step.name), 0);
        EXPECT_EQ(HostFindCallCount() - before, step.probes);
    }
    std::set<std::string> made;
    for (const char* path : {"a", "a/b", "a/b/c", "a/b/c/three.txt", "a/b/one.txt", "a/b/two.txt",
                             "a/bc", "a/bc/four.txt", "a/five.txt", "x", "x/y"}) {
        made.insert(std::string("c/Temp/") + path);
    }
    EXPECT_EQ(Tree("c/Temp"), made);
}

// A known folder removed after its entry (by the user while a question was up, or by another
// program) is made again for the next entry that needs a level below it: the failure to make that
// level sends every level back to its probe before anything is reported.
TEST_F(OutputPaths, AKnownFolderRemovedMeanwhileIsMadeAgain) {
    EXPECT_EQ(Process("a/b/one.txt"), 0);
    std::filesystem::remove_all(Host("c/Temp/a"));
    EXPECT_EQ(Process("a/b/c/two.txt"), 0);
    EXPECT_EQ(Accepted, 1);
    EXPECT_EQ(ReadFile("c/Temp/a/b/c/two.txt"), "x");
    EXPECT_TRUE(HostMessageBoxes().empty());

    // What cannot be made after the second probe is reported as ever, naming its level.
    std::filesystem::remove_all(Host("c/Temp/a"));
    WriteFile("c/Temp/a", "file");
    EXPECT_EQ(Process("a/b/c/d/three.txt"), JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text,
              "Could not create \"C:\\Temp\\a\\b\" - unzip operation cancelled.");
}

TEST_F(OutputPaths, UncTargetsNeverTestOrMakeTheServerAndShare) {
    MakeFolder("share");
    HostMapShare("\\\\srv\\pub", Host("share"));
    SetText(ExtractState.targetFolder, "\\\\srv\\pub\\out");
    EXPECT_EQ(Process("a/f.txt"), 0);
    EXPECT_EQ(Accepted, 1);
    EXPECT_TRUE(Exists("share/out/a/f.txt"));
    EXPECT_EQ(Process("d/"), 0);
    EXPECT_TRUE(Exists("share/out/d"));
    // A share that is not there cannot be made: its first folder fails.
    SetText(ExtractState.targetFolder, "\\\\srv\\gone\\out");
    EXPECT_EQ(Process("f.txt"), JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text,
              "Could not create \"\\\\srv\\gone\\out\" - unzip operation cancelled.");
}

TEST_F(OutputPaths, AMissingDriveIsReportedBeforeAnythingIsMade) {
    SetText(ExtractState.targetFolder, "Q:\\out");
    EXPECT_EQ(Process("a/b.txt"), JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text,
              "Drive Q is not a valid drive, unzip operation cancelled.");
    EXPECT_EQ(HostMessageBoxes()[0].type, MB_ICONERROR);
    HostSetDriveType('C', DRIVE_UNKNOWN);
    SetText(ExtractState.targetFolder, "C:\\Temp");
    EXPECT_EQ(Process("x/"), JUMP_ABORT);
    EXPECT_EQ(Tree("c/Temp"), std::set<std::string>());
}

TEST_F(OutputPaths, AFileInTheWayOfAFolderEndsTheRun) {
    WriteFile("c/Temp/a", "file");
    EXPECT_EQ(Process("a/b/c.txt"), JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text,
              "Could not create \"C:\\Temp\\a\\b\" - unzip operation cancelled.");
    EXPECT_EQ(ReadFile("c/Temp/a"), "file") << "what stood there is untouched";

    // Two separators in a row give an empty level, which names no folder to be made.
    EXPECT_EQ(Process("//x.txt"), 0);
    EXPECT_EQ(HostMessageBoxes().size(), 1u);
}

// Two extractions into one parent folder at once: the other program makes the folder between this
// one's probe and its create. The folder is there, so the entry goes on into it.
std::string racedFolder;
void MakeRacedFolder() {
    ASSERT_EQ(mkdir(racedFolder.c_str(), 0755), 0);
}

TEST_F(OutputPaths, AFolderThatAnotherProgramMadeMeanwhileIsUsed) {
    racedFolder = Host("c/Temp/shared");
    HostBeforeNextCreateDirectory(MakeRacedFolder);
    EXPECT_EQ(Process("shared/a.txt"), 0);
    EXPECT_EQ(Accepted, 1);
    EXPECT_EQ(ReadFile("c/Temp/shared/a.txt"), "x");
    EXPECT_TRUE(HostMessageBoxes().empty());
}

// Every hostile name either lands inside the target folder or is refused: nothing appears
// anywhere else on the drive, nor beside it on the host.
TEST_F(OutputPaths, NoNameReachesOutsideTheTargetFolder) {
    MakeFolder("c/Temp/a");
    const char* const names[] = {"../up.txt",
                                 "..\\up.txt",
                                 "a/../../up.txt",
                                 "a\\..\\..\\up2.txt",
                                 "../d/",
                                 "a/../../d2/",
                                 "..",
                                 "../",
                                 "/../up3.txt",
                                 "\\..\\up4.txt",
                                 ".. /up5.txt",
                                 "a/.../up6.txt",
                                 "... /x",
                                 "/abs.txt",
                                 "//dbl.txt",
                                 "\\\\srv\\share\\unc.txt",
                                 "C:\\Windows\\drv.txt",
                                 "C:drv2.txt",
                                 "c:/drv3/",
                                 "CON",
                                 "a/nul.txt",
                                 "COM1.log",
                                 "LPT1/",
                                 "aux",
                                 "x:stream",
                                 "tr. . ",
                                 "ctl\x01.txt",
                                 "ok/inside.txt"};
    for (const char* name : names) {
        int code = Process(name);
        EXPECT_TRUE(code == 0 || code == JUMP_ABORT) << name;
    }
    for (const std::string& path : Tree()) {
        EXPECT_TRUE(path == "c" || path == "c/Temp" || path.rfind("c/Temp/", 0) == 0) << path;
    }
    EXPECT_TRUE(Exists("c/Temp/ok/inside.txt"));
    EXPECT_TRUE(Exists("c/Temp/abs.txt"));
    EXPECT_TRUE(Exists("c/Temp/tr")) << "trailing dots and blanks are trimmed, as Win32 does";
}

TEST_F(OutputPaths, ProbeAndCreateFolder) {
    WriteFile("c/Temp/f.txt", "x");
    uint32_t isFolder = 0;
    EXPECT_EQ(ProbePath("C:\\Temp\\f.txt", &isFolder), 0);
    EXPECT_EQ(isFolder, 0u);
    isFolder = 7;
    EXPECT_EQ(ProbePath("C:\\Temp", &isFolder), 0);
    EXPECT_EQ(isFolder, 0x10u);
    isFolder = 7;
    EXPECT_EQ(ProbePath("C:\\Temp\\none", &isFolder), 1);
    EXPECT_EQ(isFolder, 7u) << "left alone when nothing is found";
    EXPECT_EQ(ProbePath("C:\\Temp", nullptr), 0);
    EXPECT_EQ(CreateFolder("C:\\Temp\\n"), 0);
    EXPECT_EQ(CreateFolder("C:\\Temp\\n"), 1) << "one that exists counts as a failure";
    EXPECT_EQ(IsDriveValid("C:\\Temp"), 1);
    EXPECT_EQ(IsDriveValid("q:"), 0);
    EXPECT_EQ(HostOpenFileCount(), 0) << "every search was closed";
}

class Overwrite : public OutputPaths {
  protected:
    void SetUp() override {
        OutputPaths::SetUp();
        WriteFile("c/Temp/a.txt", "old");
        SetText(ExtractState.entryName, "C:\\Temp\\a.txt");
        ExtractState.overwriteNoPrompt = 0;
        UiState.mainDialog = HostCreateWindow(nullptr, 0, nullptr);
        meter_ = HostCreateWindow(UiState.mainDialog, IDC_METER, nullptr);
    }
    static int Answer;
    static void Ask() { Answer = ConfirmOverwrite(); }
    int AskWith(int reply) {
        HostQueueMessageBoxAnswer(reply);
        Answer = -1;
        return RunGuarded(Ask);
    }
    HWND meter_ = nullptr;
};
int Overwrite::Answer = -1;

TEST_F(Overwrite, AsksAboutAnExistingFileAndFollowsTheAnswer) {
    EXPECT_EQ(AskWith(IDYES), 0);
    EXPECT_EQ(Answer, 1);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    const HostMessageBox& box = HostMessageBoxes()[0];
    EXPECT_EQ(box.text, "File C:\\Temp\\a.txt already exists.  Overwrite file?");
    EXPECT_EQ(box.type, MB_YESNOCANCEL);
    EXPECT_EQ(box.caption, "Kolbex Self-Extractor");
    EXPECT_EQ(box.owner, UiState.mainDialog);
    EXPECT_STREQ(ExtractState.outputPath, "C:\\Temp\\a.txt");

    EXPECT_EQ(AskWith(IDNO), 0);
    EXPECT_EQ(Answer, 0);
    EXPECT_EQ(AskWith(IDCANCEL), JUMP_CANCEL);
    EXPECT_EQ(Answer, -1);
    EXPECT_EQ(HostMessageBoxes().size(), 3u);
    EXPECT_TRUE(HostSentMessages().empty()) << "no meter while it is not shown";
    EXPECT_EQ(ReadFile("c/Temp/a.txt"), "old");
}

TEST_F(Overwrite, AsksNothingWhenTheFileIsNewOrTheBoxIsTicked) {
    SetText(ExtractState.entryName, "C:\\Temp\\new.txt");
    EXPECT_EQ(AskWith(IDNO), 0);
    EXPECT_EQ(Answer, 1);
    ExtractState.overwriteNoPrompt = 1;
    SetText(ExtractState.entryName, "C:\\Temp\\a.txt");
    EXPECT_EQ(AskWith(IDNO), 0);
    EXPECT_EQ(Answer, 1);
    EXPECT_TRUE(HostMessageBoxes().empty());
    MakeFolder("c/Temp/dir");
    ExtractState.overwriteNoPrompt = 0;
    SetText(ExtractState.entryName, "C:\\Temp\\dir");
    EXPECT_EQ(AskWith(IDYES), 0);
    EXPECT_EQ(HostMessageBoxes().size(), 1u) << "a folder of that name is asked about too";
}

TEST_F(Overwrite, BringsTheShownMeterUpToDateFirst) {
    ProgressState.meterShown = 1;
    const struct {
        uint32_t total, done;
        WPARAM percent;
    } cases[] = {{100000000, 50003968, 50}, {4000000000u, 3999999999u, 99}, {0, 4096, 0}};
    for (const auto& c : cases) {
        ParameterRecord.totalUncompressed = c.total;
        ProgressState.bytesDone = c.done;
        EXPECT_EQ(AskWith(IDNO), 0);
        std::vector<WPARAM> positions =
            HostSentParameters(UiState.mainDialog, IDC_METER, MTR_SETPOS);
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.back(), c.percent) << c.done << " of " << c.total;
    }
    // The shown meter paints itself as it takes the position: that is the one paint.
    EXPECT_TRUE(HostPaintCalls().empty());
}
