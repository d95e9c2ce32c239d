/*
 * Tests the failure layer, which shows a stop box through the host double and then jumps back to
 * the innermost armed recovery point with a code. It also covers the chain of points that
 * RunUnderRecoveryPoint arms and disarms through FailureJump, and the process exit when nothing is
 * armed or a point is marked to end the process. Each test starts from a reset host, a loaded
 * message table, no main dialog and no armed point. RunWithPoint wraps a plain function so that
 * its resume code can be compared with JUMP_ABORT or JUMP_CANCEL.
 */
#include "base/failure.h"

#include "base/extract_state.h"
#include "base/message_table.h"
#include "platform/host/host_control.h"
#include "base/ui_state.h"
#include "tests/support/test_messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// A made-up window handle that these tests only compare with the owner recorded for a message box.
HWND const kDialog = reinterpret_cast<HWND>(0x1234);

// Stands for a run: runs the body under a point of its own and hands back the code it resumed
// with, or 0 when the body came back by itself.
int CallBody(void* body) {
    // The cast undoes the one in RunWithPoint; a body that fails never reaches the return below.
    reinterpret_cast<void (*)()>(body)();
    return 0;
}

int RunWithPoint(void (*body)()) {
    // A captureless lambda converts to this plain function pointer, which travels as the void*
    // context that RunUnderRecoveryPoint takes.
    return RunUnderRecoveryPoint(CallBody, reinterpret_cast<void*>(body));
}

class Failure : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        LoadMessageTableForTests();
        UiState.mainDialog = nullptr;
        // Cleared so that no point armed in an earlier test's frames can be resumed.
        FailureJump = nullptr;
    }
    // Cleared again so that no point from this test's stack frames outlives it.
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
    // AbortRun resumes with JUMP_ABORT, and a code given straight to JumpToRecoveryPoint comes
    // back unchanged; neither call shows a box.
    EXPECT_EQ(RunWithPoint([] { AbortRun(); }), JUMP_ABORT);
    EXPECT_EQ(RunWithPoint([] { JumpToRecoveryPoint(JUMP_CANCEL); }), JUMP_CANCEL);
    EXPECT_TRUE(HostMessageBoxes().empty());
}

TEST_F(Failure, HeaderCorruptTextNeedsNoTableAndHasNoOwnerBeforeTheDialog) {
    // The table is hidden to show that the header-corrupt text is built in; it is restored before
    // any ASSERT can leave the test early.
    char* table = MessageTable.text;
    MessageTable.text = nullptr;
    EXPECT_EQ(RunWithPoint([] { FailHeaderCorrupt(); }), JUMP_ABORT);
    MessageTable.text = table;
    ASSERT_EQ(HostMessageBoxes().size(), 1u);
    // SetUp left no main dialog, so the box has no owner.
    EXPECT_EQ(HostMessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(HostMessageBoxes()[0].text, "Kolbex Self-Extractor header corrupt.  Possible cause:  "
                                          "bad disk or file transfer error");
}

TEST_F(Failure, ReadErrorNamesTheProgramAndAppendsTheStepCode) {
    // FailRead puts this path into its text.
    std::strcpy(ExtractState.programPath, "C:\\Setup\\pack.exe");
    struct Case {
        void (*fail)();
        const char* tail;
    } cases[] = {
        {[] { FailRead(RDERR_LOCAL_HEADER); }, " <4>"},
        {[] { FailRead(RDERR_CRYPT_HEADER); }, " <14>"},
    };
    for (const Case& c : cases) {
        // Reset for each case so that each case sees exactly one box.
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

// The fields are volatile so that values written before a failure jumps out are still read
// correctly after it.
struct StartUpTrace {
    volatile int stage;
    volatile int runCode;
};

int StartUpBody(void* context) {
    StartUpTrace* trace = static_cast<StartUpTrace*>(context);
    trace->stage = 1;
    trace->runCode = RunWithPoint([] { FailWithMessage("first"); });
    // Stage 2 is reached because the inner run caught the first failure; the second failure goes
    // to the test's outer point, so stage 3 is never set.
    trace->stage = 2;
    // The run has returned: its point must not be resumed again.
    FailWithMessage("second");
    trace->stage = 3;
    return 0;
}

TEST_F(Failure, ARunFailureStaysInTheRunAndALaterOneReachesStartUp) {
    StartUpTrace trace = {0, 0};
    EXPECT_EQ(RunUnderRecoveryPoint(StartUpBody, &trace), JUMP_ABORT);
    EXPECT_EQ(trace.stage, 2);
    EXPECT_EQ(trace.runCode, JUMP_ABORT);
    EXPECT_EQ(FailureJump, nullptr);
    // One box for each failure.
    EXPECT_EQ(HostMessageBoxes().size(), 2u);
}

int AnswerSeven(void*) {
    return 7;
}

int ReturnWithInnerPointInForce(void*) {
    // Once the nested body has returned, this body's own point is in force again.
    EXPECT_EQ(RunUnderRecoveryPoint(AnswerSeven, nullptr), 7);
    // The nested call has put this body's point back in FailureJump, and its outer link is null
    // because it is the outermost point.
    RecoveryPoint* const self = FailureJump;
    EXPECT_NE(self, nullptr);
    EXPECT_EQ(self->outer, nullptr);
    return 0;
}

TEST_F(Failure, APointIsDisarmedWhenItsBodyReturns) {
    // A body that returns by itself hands back its own value and leaves nothing armed.
    EXPECT_EQ(RunUnderRecoveryPoint(AnswerSeven, nullptr), 7);
    EXPECT_EQ(FailureJump, nullptr);
    EXPECT_EQ(RunUnderRecoveryPoint(ReturnWithInnerPointInForce, nullptr), 0);
    EXPECT_EQ(FailureJump, nullptr);
}

TEST_F(Failure, AFailureWithNothingArmedEndsTheProcessAsFailed) {
    // Each statement runs in a child process, which must exit with PROCESS_FAILED.
    EXPECT_EXIT(AbortRun(), ::testing::ExitedWithCode(PROCESS_FAILED), "");
    EXPECT_EXIT(FailWithMessage("early"), ::testing::ExitedWithCode(PROCESS_FAILED), "");
}

// The start-up point while the system's dialog loop runs: a failure outside a run must end the
// process, but a run armed inside the dialog's own frames still gets its code back.
int DialogLoopBody(void* context) {
    SetFailureEndsProcess(1);
    *static_cast<volatile int*>(context) = RunWithPoint([] { FailWithMessage("in the run"); });
    // Exit code 5 would show that the inner run did not get JUMP_ABORT back.
    if (*static_cast<volatile int*>(context) != JUMP_ABORT) {
        std::_Exit(5);
    }
    // This failure reaches the marked point, which must end the process with PROCESS_FAILED.
    AbortRun();
}

int DialogLoopRunOnly(void* context) {
    SetFailureEndsProcess(1);
    *static_cast<volatile int*>(context) = RunWithPoint([] { AbortRun(); });
    // Clears the mark again so that it is not left set after this body.
    SetFailureEndsProcess(0);
    return 0;
}

TEST_F(Failure, AMarkedPointEndsTheProcessButARunInsideStillJumps) {
    volatile int runCode = 0;
    // The run inside the marked point still resumes with JUMP_ABORT, and the marked point returns
    // 0 because its body returns.
    EXPECT_EQ(RunUnderRecoveryPoint(DialogLoopRunOnly, const_cast<int*>(&runCode)), 0);
    EXPECT_EQ(runCode, JUMP_ABORT);
    EXPECT_EQ(FailureJump, nullptr);

    // Exit codes 3 and 4, like 5 in DialogLoopBody, tell the ways of going wrong apart; only
    // PROCESS_FAILED passes.
    EXPECT_EXIT(
        {
            volatile int code = 0;
            RunUnderRecoveryPoint(DialogLoopBody, const_cast<int*>(&code));
            // Reaching here means the marked point was jumped to.
            std::_Exit(code == JUMP_ABORT ? 3 : 4);
        },
        ::testing::ExitedWithCode(PROCESS_FAILED), "");
}
