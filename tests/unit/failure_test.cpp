#include "engine/failure.h"

#include "engine/extract_state.h"
#include "engine/message_table.h"
#include "platform/host/host_control.h"
#include "engine/ui_state.h"
#include "tests/unit/test_messages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

HWND const kDialog = reinterpret_cast<HWND>(0x1234);

// Stands for a run: arms its own point, runs the body, and hands back the code it resumed with.
int RunWithPoint(void (*body)()) {
    RecoveryPoint run;
    ARM_RECOVERY_POINT(run);
    if (run.code == 0) {
        body();
    }
    int code = run.code;
    DisarmRecoveryPoint(&run);
    return code;
}

class Failure : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        LoadMessageTableForTests();
        UiState.mainDialog = nullptr;
        FailureJump = nullptr;
    }
    void TearDown() override { FailureJump = nullptr; }
};

} // namespace

TEST_F(Failure, AReportShowsAStopBoxAndResumesTheArmingFunctionWithAbort) {
    UiState.mainDialog = kDialog;
    EXPECT_EQ(RunWithPoint([] { FailWithMessage("Unsupported compression method"); }), JUMP_ABORT);
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    const HostMessageBox& box = HostMessageBoxes()[0];
    EXPECT_EQ(box.owner, kDialog);
    EXPECT_EQ(box.text, "Unsupported compression method");
    EXPECT_EQ(box.caption, "Kolbex Self-Extractor");
    EXPECT_EQ(box.type, MB_ICONERROR | MB_OK);
}

TEST_F(Failure, CodesPassThroughAndAbortRunShowsNothing) {
    EXPECT_EQ(RunWithPoint([] { AbortRun(); }), JUMP_ABORT);
    EXPECT_EQ(RunWithPoint([] { JumpToRecoveryPoint(JUMP_CANCEL); }), JUMP_CANCEL);
    EXPECT_TRUE(HostMessageBoxes().empty());
}

TEST_F(Failure, HeaderCorruptTextNeedsNoTableAndHasNoOwnerBeforeTheDialog) {
    char* table = MessageTable.text;
    MessageTable.text = nullptr;
    EXPECT_EQ(RunWithPoint([] { FailHeaderCorrupt(); }), JUMP_ABORT);
    MessageTable.text = table;
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    EXPECT_EQ(HostMessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(HostMessageBoxes()[0].text, "Kolbex Self-Extractor header corrupt.  Possible cause:  "
                                          "bad disk or file transfer error");
}

TEST_F(Failure, ReadErrorNamesTheProgramAndAppendsTheStepCode) {
    std::strcpy(ExtractState.programPath, "C:\\Setup\\pack.exe");
    struct Case {
        void (*fail)();
        const char* tail;
    } cases[] = {
        {[] { FailRead(RDERR_LOCAL_HEADER); }, " <4>"},
        {[] { FailRead(RDERR_CRYPT_HEADER); }, " <14>"},
    };
    for (const Case& c : cases) {
        HostReset();
        EXPECT_EQ(RunWithPoint(c.fail), JUMP_ABORT);
        ASSERT_EQ(HostMessageBoxes().size(), 1u);
        EXPECT_EQ(
            HostMessageBoxes()[0].text,
            std::string("Error reading C:\\Setup\\pack.exe.  Possible cause: bad disk or file "
                        "transfer error.") +
                c.tail);
    }
}

TEST_F(Failure, ARunFailureStaysInTheRunAndALaterOneReachesStartUp) {
    volatile int stage = 0;
    volatile int runCode = 0;
    RecoveryPoint startUp;
    ARM_RECOVERY_POINT(startUp);
    if (startUp.code == 0) {
        stage = 1;
        runCode = RunWithPoint([] { FailWithMessage("first"); });
        stage = 2;
        // The run has returned: its point must not be resumed again.
        FailWithMessage("second");
        stage = 3;
    }
    int code = startUp.code;
    DisarmRecoveryPoint(&startUp);
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(runCode, JUMP_ABORT);
    EXPECT_EQ(code, JUMP_ABORT);
    EXPECT_EQ(FailureJump, nullptr);
    EXPECT_EQ(HostMessageBoxes().size(), 2u);
}

TEST_F(Failure, AskOkCancelIsYesOnlyForOk) {
    UiState.mainDialog = kDialog;
    struct Case {
        int answer;
        int expected;
    } cases[] = {{IDOK, 1}, {IDCANCEL, 0}, {0, 0}};
    for (const Case& c : cases) {
        HostReset();
        HostQueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(AskOkCancel("Abort unzip operation?"), c.expected);
        ASSERT_EQ(HostMessageBoxes().size(), 1u);
        EXPECT_EQ(HostMessageBoxes()[0].type, MB_OKCANCEL);
        EXPECT_EQ(HostMessageBoxes()[0].owner, kDialog);
        EXPECT_EQ(HostMessageBoxes()[0].caption, APP_CAPTION);
    }
}

TEST_F(Failure, ChangeCursorMakesTheCursorCurrent) {
    HCURSOR wait = reinterpret_cast<HCURSOR>(0x77);
    ChangeCursor(wait);
    EXPECT_EQ(HostCurrentCursor(), wait);
}
