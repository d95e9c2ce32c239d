// The program-name split of the process entry, and the whole program from start-up to its
// process result.
#include "shell/program_name.h"

#include "base/failure.h"
#include "base/message_table.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "shell/program.h"
#include "tests/support/engine_run_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SplitCase {
    const char* line;
    const char* rest;
};

// What follows the program name is exactly what the start-up gates and the switch parser see.
const SplitCase kSplitCases[] = {
    {"", ""},
    {"setup.exe", ""},
    {"setup.exe -auto", "-auto"},
    {"setup.exe  -auto", " -auto"},
    {"\"C:\\My Files\\setup.exe\"", ""},
    // After a quoted name the blank that follows the closing quote is kept.
    {"\"C:\\My Files\\setup.exe\" -auto", " -auto"},
    {"\"C:\\My Files\\setup.exe\"-auto", "-auto"},
    // The first character is never the end, so a lone quote opens the name.
    {"\"", ""},
    {"\"\" -auto", " -auto"},
    // An unclosed quote takes the whole line as the name.
    {"\"setup.exe -auto", ""},
    // Only a blank ends an unquoted name; a tab does not.
    {"setup.exe\t-auto", ""},
    {"set\"up.exe x", "x"},
    // A leading blank is the first character of the name, not its end.
    {" -auto", ""},
    {"  -auto", "-auto"},
};

TEST(ProgramNameTest, SplitsTheNameFromTheRest) {
    for (const SplitCase& c : kSplitCases) {
        std::string line = c.line;
        char* text = &line[0];
        const char* rest = SkipProgramName(text);
        EXPECT_EQ(std::string(c.rest), rest) << "line [" << c.line << "]";
        // The rest is a tail of the same text: start-up hands it on without a copy.
        EXPECT_TRUE(rest >= text && rest <= text + line.size()) << "line [" << c.line << "]";
    }
}

} // namespace

namespace {

// The whole program over the host layer: an image made by mksfx at C:\pack.exe, start-up, the
// main dialog with the test's script as the user, and the process result.
const char kProgramPath[] = "C:\\pack.exe";

// Hands every queued message to its window, as the dialog's loop does, until the dialog ends.
void PumpQueue() {
    MSG message;
    while (HostEndDialogCalls().empty() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
}

// The user lets the dialog work, then presses Close if it is still up.
void WorkThenClose(HWND dialog, DLGPROC procedure) {
    PumpQueue();
    if (HostEndDialogCalls().empty()) {
        procedure(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

// A close request reaches the dialog before the Unzip that automatic mode posted.
void CloseAtOnce(HWND dialog, DLGPROC procedure) {
    procedure(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The user at the password dialog: each time it comes up it takes the next answer, a password
// given with OK or null for Cancel. At the main dialog the user lets the posted commands work,
// presses Unzip while answers are left, then presses Close if the dialog is still up.
std::vector<const char*> gPasswordAnswers;
int gDialogDepth = 0;
void AnswerPasswordsThenClose(HWND dialog, DLGPROC procedure) {
    if (gDialogDepth > 0) {
        const char* answer = gPasswordAnswers.empty() ? nullptr : gPasswordAnswers.front();
        if (!gPasswordAnswers.empty()) {
            gPasswordAnswers.erase(gPasswordAnswers.begin());
        }
        if (answer != nullptr) {
            SetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, answer);
        }
        procedure(dialog, WM_COMMAND, answer != nullptr ? IDOK : IDCANCEL, 0);
        return;
    }
    ++gDialogDepth;
    auto endedMain = [dialog] {
        for (const HostEndDialogCall& call : HostEndDialogCalls()) {
            if (call.dialog == dialog) {
                return true;
            }
        }
        return false;
    };
    MSG message;
    while (!endedMain() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
    for (size_t left = gPasswordAnswers.size(); !endedMain() && left != 0;) {
        procedure(dialog, WM_COMMAND, IDOK, 0);
        // An Unzip that never asks would otherwise be pressed forever.
        if (gPasswordAnswers.size() == left) {
            break;
        }
        left = gPasswordAnswers.size();
        while (!endedMain() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
    }
    if (!endedMain()) {
        procedure(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    --gDialogDepth;
}

int allocationsAtDialog = 0;
void CountAllocationsThenClose(HWND dialog, DLGPROC procedure) {
    allocationsAtDialog = HostAllocationCount();
    CloseAtOnce(dialog, procedure);
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        session.reset();
        session.reset(new EngineSession());
    }
    void TearDown() override { HostSetDialogScript(nullptr); }

    // Makes the image of two small files, zipped by Info-ZIP with zipOptions, with mksfx options;
    // false when a tool failed.
    bool MakeImage(const std::string& options, const std::string& zipOptions = "") {
        const std::string source = session->root + "/source";
        fs::create_directories(source);
        WriteHostFile(source + "/a.txt", BytesOf("one"));
        WriteHostFile(source + "/b.txt", BytesOf("two"));
        const std::string zip = session->root + "/two.zip";
        return RunCommand("cd '" + source + "' && zip -q -X " + zipOptions + " '" + zip +
                          "' a.txt b.txt") &&
               session->WriteMksfxImage(zip, options);
    }
    int Run(std::string commandLine, HostDialogScript script) {
        HostSetModuleFileName(kProgramPath);
        HostSetDialogScript(script);
        const int result = ExtractorMain(HostModule(), nullptr, &commandLine[0], 0);
        ReclaimStrings();
        return result;
    }
    // A program that ends before its release leaves its strings to the system; here the test
    // is the system.
    static void ReclaimStrings() {
        for (char** text :
             {&UiState.customTitle, &UiState.creationText, &MessageTable.formatBuffer}) {
            if (*text != nullptr) {
                GlobalFree(GlobalHandle(*text));
                *text = nullptr;
            }
        }
    }
    bool Extracted() const { return fs::exists(session->OutPath("b.txt")); }
    std::vector<std::string> Boxes() const { return session->Boxes(); }

    std::unique_ptr<EngineSession> session;
};

} // namespace

// Whatever keeps the dialog from running what the program was started for ends it with 1, so
// that a script never reads an extraction that never ran as a success.
TEST_F(Program, ADialogThatCannotRunItsUnzipEndsWith1) {
    enum Injected { NOTHING, DIALOG_FAILS, NO_METER_CLASS };
    const struct {
        const char* name;
        const char* commandLine;
        Injected injected;
        HostDialogScript script;
        int result;
        bool extracted;
    } cases[] = {
        {"automatic run", "-auto C:\\out", NOTHING, WorkThenClose, PROCESS_OK, true},
        {"no run asked for", "", NOTHING, WorkThenClose, PROCESS_OK, false},
        {"the dialog cannot be made", "-auto C:\\out", DIALOG_FAILS, WorkThenClose, PROCESS_FAILED,
         false},
        {"the meter's class cannot be registered", "-auto C:\\out", NO_METER_CLASS, WorkThenClose,
         PROCESS_FAILED, false},
        {"closed before the automatic Unzip", "-auto C:\\out", NOTHING, CloseAtOnce, PROCESS_FAILED,
         false},
        {"closed without an Unzip, not automatic", "", NOTHING, CloseAtOnce, PROCESS_OK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(MakeImage(""));
        if (c.injected == DIALOG_FAILS) {
            HostFailNextDialog();
        }
        HostFailRegisterClass(c.injected == NO_METER_CLASS);
        EXPECT_EQ(Run(c.commandLine, c.script), c.result);
        EXPECT_EQ(Extracted(), c.extracted);
        EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
        ASSERT_EQ(HostDialogRuns().size(), 1u);
        EXPECT_EQ(HostDialogRuns()[0].dialog == nullptr, c.injected != NOTHING);
    }
}

// No block for the dialog's template: the program says so, as for the password dialog's, and
// ends with 1 without a dialog.
TEST_F(Program, NoMemoryForTheDialogsTemplateEndsWith1AfterItsBox) {
    ASSERT_TRUE(MakeImage(""));
    const int before = HostAllocationCount();
    ASSERT_EQ(Run("", CountAllocationsThenClose), PROCESS_OK);
    // The template's block is the last allocation before the dialog.
    const int nth = allocationsAtDialog - before;

    session->Restart();
    HostFailAllocationAt(nth);
    EXPECT_EQ(Run("-auto C:\\out", WorkThenClose), PROCESS_FAILED);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"no memory for resources"});
    EXPECT_EQ(HostMessageBoxes()[0].owner, nullptr);
    EXPECT_TRUE(HostDialogRuns().empty());
    EXPECT_FALSE(Extracted());
}

// "-info" is found before the switch is read, also as the first switch, whose upper-casing would
// hide it; the switch still has the image's automatic mode to start from.
TEST_F(Program, TheCommandLineAtStartUp) {
    ASSERT_TRUE(MakeImage("--creation 'Made for the test' --auto --folder 'C:\\out'"));
    EXPECT_EQ(Run("-info", WorkThenClose), PROCESS_OK);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Made for the test"});
    EXPECT_TRUE(HostDialogRuns().empty());

    session->Restart();
    EXPECT_EQ(Run("-noauto", WorkThenClose), PROCESS_OK);
    EXPECT_FALSE(Extracted()) << "NOAUTO turns the image's automatic mode off";

    session->Restart();
    EXPECT_EQ(Run("", WorkThenClose), PROCESS_OK);
    EXPECT_TRUE(Extracted()) << "the image's automatic mode";
}

// An automatic run ends with 0 only when its extraction ran to its end: one stopped at the password
// dialog and then closed unzipped nothing. Without -auto the user's own Cancel there is a choice,
// and the program ends with 0 as it always did when no run came.
TEST_F(Program, AnAutomaticRunStoppedAtThePasswordEndsWith1) {
    const struct {
        const char* name;
        const char* commandLine;
        std::vector<const char*> passwords;
        int result;
        bool extracted;
    } cases[] = {
        {"automatic, cancelled, closed", "-auto", {nullptr}, PROCESS_FAILED, false},
        {"automatic, cancelled, then Unzip with the password",
         "-auto",
         {nullptr, "secret"},
         PROCESS_OK,
         true},
        {"automatic, the password", "-auto", {"secret"}, PROCESS_OK, true},
        {"not automatic, cancelled, closed", "", {nullptr}, PROCESS_OK, false},
        {"not automatic, the password", "", {"secret"}, PROCESS_OK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(MakeImage("--password --folder 'C:\\out'", "-P secret"));
        gPasswordAnswers = c.passwords;
        gDialogDepth = 0;
        EXPECT_EQ(Run(c.commandLine, AnswerPasswordsThenClose), c.result);
        EXPECT_EQ(Extracted(), c.extracted);
        EXPECT_TRUE(gPasswordAnswers.empty()) << "every answer was asked for";
        const bool automatic = c.commandLine[0] != '\0';
        EXPECT_EQ(Boxes().size(), c.extracted && !automatic ? 1u : 0u)
            << "the count, shown only outside automatic mode";
    }
}
