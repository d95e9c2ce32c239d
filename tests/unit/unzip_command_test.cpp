// The Unzip command and the meter-delay timer against a scripted run: this test program supplies
// RunExtraction itself, so each case decides what the run sees, does and answers.
#include "engine/archive_walk.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/io_buffers.h"
#include "base/message_table.h"
#include "base/progress_state.h"
#include "base/records.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "shell/unzip_command.h"
#include "tests/support/test_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the run found when it started, and what it does.
struct RunSeen {
    bool unzipEnabled;
    bool meterVisible;
    bool statusVisible;
    // meterShown and timerId tell whether the command showed the meter at once or left it waiting
    // for the delay timer.
    int meterShown;
    uint32_t timerId;
    uint32_t bytesDone;
    uint32_t bytesAtUpdate;
    int fileCount;
    int overwriteNoPrompt;
    std::string folder;
    std::string status;
};
// Reset to its defaults in SetUp: filesWritten becomes the reported file count, and result is what
// RunExtraction returns, 0 for a good run or JUMP_CANCEL or JUMP_ABORT for an unwound one.
struct RunScript {
    int result = 0;
    int filesWritten = 0;
    void (*during)() = nullptr; // runs inside the run, as the engine's polls would
};
RunScript gRun;
// One entry per call of RunExtraction and cleared in SetUp, so an empty list means the command
// stopped before any run.
std::vector<RunSeen> gRuns;
// Set in SetUp, because RunExtraction and TickEarly get no dialog handle of their own.
HWND gDialog = nullptr;

} // namespace

// Records the state first, before the script's hook can change it, so each field shows what
// UnzipCommand prepared.
int RunExtraction() {
    RunSeen seen;
    seen.unzipEnabled = IsWindowEnabled(GetDlgItem(gDialog, IDOK)) != 0;
    seen.meterVisible = HostWindowVisible(GetDlgItem(gDialog, IDC_METER));
    seen.statusVisible = HostWindowVisible(GetDlgItem(gDialog, IDC_STATUS_TEXT));
    seen.meterShown = ProgressState.meterShown;
    seen.timerId = ProgressState.timerId;
    seen.bytesDone = ProgressState.bytesDone;
    seen.bytesAtUpdate = ProgressState.bytesAtUpdate;
    seen.fileCount = ExtractState.fileCount;
    seen.overwriteNoPrompt = ExtractState.overwriteNoPrompt;
    seen.folder = ExtractState.targetFolder;
    seen.status = HostControlText(gDialog, IDC_STATUS_TEXT);
    gRuns.push_back(seen);
    // Set only while the hook runs, so a MeterTimerTick called from the hook takes a run as going
    // on; it drops back to 0 before the command sees the result.
    ProgressState.running = 1;
    if (gRun.during != nullptr) {
        gRun.during();
    }
    // Replaces the count the command zeroed, so the status text and box report filesWritten.
    ExtractState.fileCount = gRun.filesWritten;
    ProgressState.running = 0;
    return gRun.result;
}

namespace {

// What the overwrite check box answers to BM_GETCHECK; 1 should come out as
// ExtractState.overwriteNoPrompt 1.
int gChecked = 0;

LRESULT CALLBACK CheckBox(HWND, UINT message, WPARAM, LPARAM) {
    return message == BM_GETCHECK ? gChecked : 0;
}

// The host calls this in place of running the password dialog: only WM_COMMAND IDCANCEL is sent,
// as a press of Cancel would send, and the dialog procedure argument is not used.
void CancelThePasswordDialog(HWND dialog, DLGPROC) {
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

class UnzipCommandTest : public ::testing::Test {
  protected:
    // Looping tests call this again for each case, and HostReset clears every recorded call, so
    // each case counts only its own timers, boxes and messages.
    void SetUp() override {
        LoadMessageTableForTests();
        HostReset();
        gRun = RunScript();
        gRuns.clear();
        gChecked = 0;
        dialog = HostCreateWindow(nullptr, 0, nullptr);
        gDialog = dialog;
        const int controls[] = {IDOK, IDCANCEL, IDC_FOLDER_EDIT, IDC_STATUS_TEXT, IDC_METER};
        for (int id : controls) {
            HostCreateWindow(dialog, id, nullptr);
        }
        HostCreateWindow(dialog, IDC_OVERWRITE_CHECK, CheckBox);
        ShowWindow(GetDlgItem(dialog, IDC_METER), SW_HIDE); // as the dialog opens
        SetDlgItemTextA(dialog, IDC_FOLDER_EDIT, "C:\\out");
        UiState.mainDialog = dialog;
        UiState.autoMode = 0;
        ExtractState.encrypted = 0;
        // The nonzero fileCount here and the bytes below let a test see that the command zeroes
        // them before the run.
        ExtractState.fileCount = 7;
        ProgressState = ProgressStateData{};
        ProgressState.bytesDone = 99;
        ProgressState.bytesAtUpdate = 98;
        // 0x1000 is below 0x80000 and flags has no SF_SPANNED, so by default the meter waits for
        // the delay timer.
        ParameterRecord.endRecordOffset = 0x1000;
        ParameterRecord.flags = 0;
        // 300000 bytes in all: a tick shows the meter only while fewer than 100000, a third, have
        // been written.
        ParameterRecord.totalUncompressed = 300000;
    }

    // The calls of the command in order, as far as a test looks at them.
    std::vector<HostWindowCall> SentTo(int controlId, UINT message) const {
        std::vector<HostWindowCall> found;
        for (const HostWindowCall& call : HostSentMessages()) {
            // A controlId of 0 matches any window, which also takes in messages sent to the dialog
            // itself, such as DM_SETDEFID.
            if (call.message == message && (call.controlId == controlId || controlId == 0)) {
                found.push_back(call);
            }
        }
        return found;
    }
    bool UnzipEnabled() const { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0; }
    std::string Status() const { return HostControlText(dialog, IDC_STATUS_TEXT); }
    std::vector<HostTimerCall> Timers() const { return HostTimerCalls(); }

    HWND dialog = nullptr;
};

TEST_F(UnzipCommandTest, RunsWithTheDialogsChoicesAndReportsTheCountInTheLineAndABox) {
    // The box is checked, so the run should see overwriteNoPrompt 1.
    gChecked = 1;
    SetDlgItemTextA(dialog, IDC_STATUS_TEXT, "earlier text");
    gRun.filesWritten = 3;
    EXPECT_EQ(UnzipCommand(dialog), FALSE);

    ASSERT_EQ(gRuns.size(), 1u);
    const RunSeen& seen = gRuns[0];
    EXPECT_FALSE(seen.unzipEnabled) << "a second Unzip cannot start while the run goes on";
    EXPECT_EQ(seen.overwriteNoPrompt, 1);
    EXPECT_EQ(seen.folder, "C:\\out");
    // The earlier status text is cleared before the run starts.
    EXPECT_EQ(seen.status, "");
    EXPECT_EQ(seen.bytesDone, 0u);
    EXPECT_EQ(seen.bytesAtUpdate, 0u);
    EXPECT_EQ(seen.fileCount, 0);

    // Close becomes the default button, and the frames follow.
    std::vector<HostWindowCall> defaults = SentTo(0, DM_SETDEFID);
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].window, dialog);
    EXPECT_EQ(defaults[0].wParam, static_cast<WPARAM>(IDCANCEL));
    std::vector<HostWindowCall> styles = SentTo(0, BM_SETSTYLE);
    // Unzip loses the default frame and Close takes it; lParam TRUE asks each button to redraw.
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0].controlId, IDOK);
    EXPECT_EQ(styles[0].wParam, static_cast<WPARAM>(BS_PUSHBUTTON));
    EXPECT_EQ(styles[1].controlId, IDCANCEL);
    EXPECT_EQ(styles[1].wParam, static_cast<WPARAM>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(styles[0].lParam, TRUE);
    EXPECT_EQ(styles[1].lParam, TRUE);

    // The meter range is set to 100 once, and its position goes from 0 to 100 after the good run.
    EXPECT_EQ(HostSentParameters(dialog, IDC_METER, MTR_SETPOS), (std::vector<WPARAM>{0, 100}));
    EXPECT_EQ(HostSentParameters(dialog, IDC_METER, MTR_SETRANGE), (std::vector<WPARAM>{100}));
    EXPECT_EQ(Status(), "3 file(s) unzipped successfully");
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].text, "3 file(s) unzipped successfully");
    EXPECT_EQ(HostMessageBoxes()[0].owner, dialog);
    EXPECT_EQ(HostMessageBoxes()[0].caption, APP_CAPTION);
    EXPECT_EQ(HostMessageBoxes()[0].type, MB_OK);
    EXPECT_TRUE(HostEndDialogCalls().empty()) << "the dialog stays open for another Unzip";
    EXPECT_TRUE(HostPostedMessages().empty());
    EXPECT_TRUE(UnzipEnabled());
}

TEST_F(UnzipCommandTest, ASecondUnzipStartsOverWithTheCountersZeroed) {
    gRun.filesWritten = 3;
    UnzipCommand(dialog);
    // Left as a finished run might leave it, so the second run's 0 shows the command zeroes the
    // counter every time, not only once.
    ProgressState.bytesDone = 4096;
    gRun.filesWritten = 2;
    UnzipCommand(dialog);
    ASSERT_EQ(gRuns.size(), 2u);
    EXPECT_EQ(gRuns[1].fileCount, 0);
    EXPECT_EQ(gRuns[1].bytesDone, 0u);
    EXPECT_EQ(Status(), "2 file(s) unzipped successfully");
}

TEST_F(UnzipCommandTest, AutomaticModeClosesThroughCloseWithoutABox) {
    UiState.autoMode = 1;
    gRun.filesWritten = 3;
    EXPECT_EQ(UnzipCommand(dialog), FALSE);
    EXPECT_EQ(Status(), "3 file(s) unzipped successfully");
    EXPECT_TRUE(HostMessageBoxes().empty());
    // Posted, not sent, so the Close handler runs from the message loop after UnzipCommand has
    // returned.
    ASSERT_EQ(HostPostedMessages().size(), 1u);
    const MSG& posted = HostPostedMessages()[0];
    EXPECT_EQ(posted.hwnd, dialog);
    EXPECT_EQ(posted.message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(posted.wParam, static_cast<WPARAM>(IDCANCEL));
    EXPECT_EQ(posted.lParam, 0);
    EXPECT_TRUE(HostEndDialogCalls().empty()) << "Close ends it once the command has returned";
}

TEST_F(UnzipCommandTest, AnUnwoundRunShowsUnzipAbortedAndEndsTheDialogInEitherMode) {
    // Four combinations, each after a fresh SetUp; every one ends the dialog with result 1 and
    // shows no box of the command's own.
    for (int result : {JUMP_CANCEL, JUMP_ABORT}) {
        for (int autoMode : {0, 1}) {
            SCOPED_TRACE("result " + std::to_string(result) + ", auto " + std::to_string(autoMode));
            SetUp();
            UiState.autoMode = autoMode;
            gRun.result = result;
            EXPECT_EQ(UnzipCommand(dialog), FALSE);
            EXPECT_EQ(Status(), "Unzip Aborted");
            ASSERT_EQ(HostEndDialogCalls().size(), 1u);
            EXPECT_EQ(HostEndDialogCalls()[0].dialog, dialog);
            EXPECT_EQ(HostEndDialogCalls()[0].result, 1);
            EXPECT_TRUE(HostMessageBoxes().empty()) << "the engine showed its own box";
            EXPECT_TRUE(HostPostedMessages().empty());
            EXPECT_TRUE(UnzipEnabled());
        }
    }
}

TEST_F(UnzipCommandTest, AFolderThatCannotBeUsedGetsItsBoxAndNoRunAlsoInAutomaticMode) {
    struct Case {
        const char* folder;
        UINT codePage;
        const char* box;
    };
    const Case cases[] = {
        {"", 1252, "No folder specified."},
        // 0x95 0x5C is one double-byte character in code page 932 whose trail byte is a '\'.
        {"C:\\\x95\\x", 932,
         "The selected folder contains unsupported\ncharacters, please choose a different "
         "folder."},
    };
    for (const Case& c : cases) {
        for (int autoMode : {0, 1}) {
            SCOPED_TRACE(c.box);
            SetUp();
            // Set after SetUp, since it stays in force past it; the folder is then read as
            // double-byte text under 932.
            HostSetCodePage(c.codePage);
            UiState.autoMode = autoMode;
            // Checked, so the expected overwriteNoPrompt 1 shows the check box is read before the
            // folder is refused.
            gChecked = 1;
            SetDlgItemTextA(dialog, IDC_FOLDER_EDIT, c.folder);
            SetDlgItemTextA(dialog, IDC_STATUS_TEXT, "as before");
            EXPECT_EQ(UnzipCommand(dialog), FALSE);
            EXPECT_TRUE(gRuns.empty());
            ASSERT_EQ(HostMessageBoxes().size(), 1u);
            EXPECT_EQ(HostMessageBoxes()[0].text, c.box);
            EXPECT_EQ(HostMessageBoxes()[0].owner, dialog);
            EXPECT_EQ(HostMessageBoxes()[0].type, MB_ICONERROR);
            // The dialog waits, with Close now the default and the new check box choice taken.
            EXPECT_EQ(SentTo(0, DM_SETDEFID).size(), 1u);
            EXPECT_EQ(ExtractState.overwriteNoPrompt, 1);
            EXPECT_EQ(Status(), "as before");
            EXPECT_TRUE(HostEndDialogCalls().empty());
            EXPECT_TRUE(HostPostedMessages().empty());
            EXPECT_TRUE(UnzipEnabled());
        }
    }
    // Put back so later tests read their folders in code page 1252.
    HostSetCodePage(1252);
}

TEST_F(UnzipCommandTest, ARefusedPasswordLeavesTheDialogWaitingWithAnEmptyStatusLine) {
    std::vector<uint8_t> window(32776);
    IoBuffers = IoBuffersData{};
    IoBuffers.window = window.data();
    ExtractState.encrypted = 1;
    // Cleared right after the call, so no later dialog in the test program gets cancelled by it.
    HostSetDialogScript(CancelThePasswordDialog);
    SetDlgItemTextA(dialog, IDC_STATUS_TEXT, "as before");
    // TRUE here, where every other path returns FALSE; no run and no box follow, and the status
    // line is left empty.
    EXPECT_EQ(UnzipCommand(dialog), TRUE);
    HostSetDialogScript(nullptr);
    EXPECT_EQ(HostDialogRuns().size(), 1u);
    EXPECT_EQ(HostDialogRuns()[0].owner, dialog);
    EXPECT_TRUE(gRuns.empty());
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(SentTo(0, DM_SETDEFID).size(), 1u);
    EXPECT_TRUE(HostMessageBoxes().empty());
    EXPECT_TRUE(UnzipEnabled());
}

TEST_F(UnzipCommandTest, TheMeterWaitsForTheTimerOnlyOnSmallArchivesThatAreNotSpanned) {
    struct Case {
        uint32_t endRecordOffset;
        uint32_t flags;
        int setTimerFails;
        bool timer; // SetTimer is asked
        bool atOnce;
    };
    // The meter waits for the timer when endRecordOffset, read as signed, is below 0x80000 and the
    // archive is not spanned: 0x7FFFF waits, 0x80000 does not, and 0x80000000 is negative and so
    // waits; when SetTimer fails the meter is shown at once.
    const Case cases[] = {
        {0x7FFFF, 0, 0, true, false},
        {0x80000, 0, 0, false, true},
        {0, 0, 0, true, false},           // no end-record check
        {0x80000000u, 0, 0, true, false}, // compared as a signed value
        {0x100, SF_SPANNED, 0, false, true},
        {0x100, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endRecordOffset);
        SetUp();
        ParameterRecord.endRecordOffset = c.endRecordOffset;
        ParameterRecord.flags = c.flags;
        HostFailSetTimer(c.setTimerFails);
        EXPECT_EQ(UnzipCommand(dialog), FALSE);
        ASSERT_EQ(gRuns.size(), 1u);
        const RunSeen& seen = gRuns[0];
        EXPECT_EQ(seen.meterShown, c.atOnce ? 1 : 0);
        EXPECT_EQ(seen.meterVisible, c.atOnce);
        EXPECT_EQ(seen.statusVisible, !c.atOnce);
        // timerId holds IDT_METER_DELAY during the run only when SetTimer was asked and succeeded.
        EXPECT_EQ(seen.timerId, c.timer && !c.setTimerFails ? IDT_METER_DELAY : 0u);
        std::vector<HostTimerCall> timers = Timers();
        if (!c.timer) {
            EXPECT_TRUE(timers.empty());
        } else {
            ASSERT_FALSE(timers.empty());
            EXPECT_EQ(timers[0].window, dialog);
            EXPECT_EQ(timers[0].id, IDT_METER_DELAY);
            // The delay is 500 ms, and the timer belongs to the dialog, not to the meter.
            EXPECT_EQ(timers[0].elapse, 500u);
            EXPECT_EQ(timers[0].set, 1);
            // Killed right after the run when it was set and still running.
            EXPECT_EQ(timers.size(), c.setTimerFails ? 1u : 2u);
            if (!c.setTimerFails) {
                EXPECT_EQ(timers[1].set, 0);
                EXPECT_EQ(timers[1].id, IDT_METER_DELAY);
            }
        }
        // Cleared after the run whichever way the timer went.
        EXPECT_EQ(ProgressState.timerId, 0u);
        // After the run the status line is back in the meter's place, showing the result.
        EXPECT_FALSE(HostWindowVisible(GetDlgItem(dialog, IDC_METER)));
        EXPECT_TRUE(HostWindowVisible(GetDlgItem(dialog, IDC_STATUS_TEXT)));
        EXPECT_EQ(Status(), "0 file(s) unzipped successfully");
    }
}

// Inside a run on a small archive: the first tick comes with little written.
void TickEarly() {
    // 2048 of 300000 is well below a third, so this tick shows the meter.
    ProgressState.bytesDone = 2048;
    MeterTimerTick(gDialog, IDT_METER_DELAY);
}

TEST_F(UnzipCommandTest, TheFirstAcceptedTickShowsTheMeterForTheRestOfTheRun) {
    gRun.during = TickEarly;
    UnzipCommand(dialog);
    std::vector<HostTimerCall> timers = Timers();
    // The tick kills the timer and clears timerId, so the command's kill after the run is skipped:
    // two timer calls, not three.
    ASSERT_EQ(timers.size(), 2u) << "set, then killed by the tick and not again after the run";
    EXPECT_EQ(timers[1].set, 0);
    EXPECT_EQ(ProgressState.meterShown, 1) << "kept until the next Unzip clears it";
    // The meter is hidden after the run even though meterShown stays 1.
    EXPECT_FALSE(HostWindowVisible(GetDlgItem(dialog, IDC_METER)));
    EXPECT_TRUE(HostWindowVisible(GetDlgItem(dialog, IDC_STATUS_TEXT)));
}

TEST_F(UnzipCommandTest, ATickDecidesByTheOneThirdRuleUnlessABoxIsUp) {
    struct Case {
        const char* what;
        WPARAM id;
        bool boxUp;
        int running;
        uint32_t total;
        uint32_t done;
        bool killed;
        bool shown;
    };
    // Worked through: a third of 300000 is 100000, so 98304 shows the meter and 100000 does not; a
    // total of 2 gives a third of 0, so nothing written is below it. A foreign id 70 and an open
    // box leave the timer alone, while every other case kills it.
    const Case cases[] = {
        {"another timer", 70, false, 1, 300000, 0, false, false},
        {"a box is up: the timer keeps running", IDT_METER_DELAY, true, 1, 300000, 0, false, false},
        {"less than a third written", IDT_METER_DELAY, false, 1, 300000, 98304, true, true},
        {"a third written", IDT_METER_DELAY, false, 1, 300000, 100000, true, false},
        {"a total below 3", IDT_METER_DELAY, false, 1, 2, 0, true, false},
        {"no run", IDT_METER_DELAY, false, 0, 300000, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // A child window of the dialog stands for a box; HostSetLastActivePopup makes it the
        // dialog's last active popup, or leaves none.
        HWND box = HostCreateWindow(dialog, 0, nullptr);
        HostSetLastActivePopup(c.boxUp ? box : nullptr);
        // The timer is taken as set, so a kill shows as one timer call and timerId back at 0.
        ProgressState.timerId = IDT_METER_DELAY;
        ProgressState.running = c.running;
        ProgressState.bytesDone = c.done;
        ParameterRecord.totalUncompressed = c.total;
        EXPECT_EQ(MeterTimerTick(dialog, c.id), FALSE);
        std::vector<HostTimerCall> timers = Timers();
        EXPECT_EQ(timers.size(), c.killed ? 1u : 0u);
        EXPECT_EQ(ProgressState.timerId, c.killed ? 0u : IDT_METER_DELAY);
        EXPECT_EQ(ProgressState.meterShown, c.shown ? 1 : 0);
        EXPECT_EQ(HostWindowVisible(GetDlgItem(dialog, IDC_METER)), c.shown);
        EXPECT_EQ(HostWindowVisible(GetDlgItem(dialog, IDC_STATUS_TEXT)), !c.shown);
        bool meterInvalidated = false;
        // The meter should be invalidated, with update 0, exactly in the cases where it is shown.
        for (const HostPaintCall& paint : HostPaintCalls()) {
            meterInvalidated |= paint.window == GetDlgItem(dialog, IDC_METER) && paint.update == 0;
        }
        EXPECT_EQ(meterInvalidated, c.shown);
    }
}

} // namespace

// The process result follows the last run: a script that runs the program must tell a failed
// extraction from a good one.
TEST_F(UnzipCommandTest, TheLastRunDecidesTheProcessResult) {
    // No SetUp between the runs, and the list ends with 0 after two failures, so a good run must
    // clear lastRunFailed again, not only leave it set.
    for (int result : {0, int{JUMP_ABORT}, int{JUMP_CANCEL}, 0}) {
        gRun.result = result;
        UnzipCommand(dialog);
        EXPECT_EQ(UiState.lastRunFailed, result != 0 ? 1 : 0);
    }
}
