#include "engine/progress.h"

#include "base/extract_state.h"
#include "base/message_table.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/unit/block_io_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class Progress : public ::testing::Test {
  protected:
    void SetUp() override {
        StartBlockIoTest();
        dialog = HostCreateWindow(nullptr, 0, nullptr);
        edit = HostCreateWindow(dialog, IDC_FOLDER_EDIT, nullptr);
        status = HostCreateWindow(dialog, IDC_STATUS_TEXT, nullptr);
        other = HostCreateWindow(nullptr, 0, nullptr);
        UiState.mainDialog = dialog;
        UiState.waitCursor = reinterpret_cast<HCURSOR>(0x77);
        ExtractState.outputPath[0] = '\0';
    }
    HWND dialog, edit, status, other;
};

} // namespace

TEST_F(Progress, AnEmptyQueueAnswersNoAtOnce) {
    EXPECT_EQ(PollForAbort(), 0);
    EXPECT_TRUE(HostMessageBoxes().empty());
}

TEST_F(Progress, MessagesAreSortedIntoCursorInputAndTheRest) {
    enum Outcome { CURSOR, ASKS, DROPPED, DISPATCHED };
    struct Case {
        const char* name;
        int target; // 0 dialog, 1 a control of it, 2 another window
        UINT message;
        LPARAM lParam;
        Outcome outcome;
    };
    const Case cases[] = {
        {"mouse over another window", 2, WM_MOUSEMOVE, 0, CURSOR},
        {"set cursor", 0, WM_SETCURSOR, 0, CURSOR},
        {"non-client move", 0, WM_NCMOUSEMOVE, 0, CURSOR},
        {"key in the folder field", 1, WM_KEYDOWN, 0, ASKS},
        {"click on the caption", 0, WM_NCLBUTTONDOWN, 0, ASKS},
        {"double click on the caption", 0, WM_NCLBUTTONDBLCLK, 0, ASKS},
        {"left click", 0, WM_LBUTTONDOWN, 0, ASKS},
        {"left double click", 1, WM_LBUTTONDBLCLK, 0, ASKS},
        {"list key", 1, WM_VKEYTOITEM, 0, ASKS},
        {"char with bit 31", 1, WM_CHAR, static_cast<LPARAM>(0x80000000u), ASKS},
        {"char without bit 31", 1, WM_CHAR, 0x00000001, DROPPED},
        {"key aimed elsewhere", 2, WM_KEYDOWN, 0, DROPPED},
        {"right click", 0, WM_RBUTTONDOWN, 0, DISPATCHED},
        {"middle click", 0, WM_MBUTTONDOWN, 0, DISPATCHED},
        {"key up", 1, WM_KEYUP, 0, DISPATCHED},
        {"system key", 0, WM_SYSKEYDOWN, 0, DISPATCHED},
        {"timer", 0, WM_TIMER, 69, DISPATCHED},
        {"paint", 0, WM_PAINT, 0, DISPATCHED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const HWND target = c.target == 0 ? dialog : c.target == 1 ? edit : other;
        HostQueueMessage(target, c.message, 0, c.lParam);
        HostQueueMessageBoxAnswer(IDNO);
        EXPECT_EQ(PollForAbort(), 0);
        EXPECT_EQ(HostMessageBoxes().size(), c.outcome == ASKS ? 1u : 0u);
        EXPECT_EQ(HostDispatchedMessages().size(), c.outcome == DISPATCHED ? 1u : 0u);
        EXPECT_EQ(HostTranslatedMessages().size(), c.outcome == DISPATCHED ? 1u : 0u);
        EXPECT_EQ(HostCurrentCursor(), c.outcome == CURSOR ? UiState.waitCursor : nullptr);
        EXPECT_EQ(HostQueuedMessageCount(), 0u);
    }
}

TEST_F(Progress, TheQuestionIsAskedOfTheDialogAndEndsThisPoll) {
    const struct {
        int answer;
        uint8_t expected;
    } cases[] = {{IDYES, 1}, {IDNO, 0}, {0, 0}}; // 0: the box could not be shown
    for (const auto& c : cases) {
        SetUp();
        HostQueueMessage(dialog, WM_TIMER, 69, 0);
        HostQueueMessage(edit, WM_KEYDOWN, 'A', 0);
        HostQueueMessage(dialog, WM_PAINT, 0, 0);
        HostQueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(PollForAbort(), c.expected);
        ASSERT_EQ(HostMessageBoxes().size(), 1u);
        const HostMessageBox& box = HostMessageBoxes()[0];
        EXPECT_EQ(box.owner, dialog);
        EXPECT_EQ(box.caption, "Kolbex Self-Extractor");
        EXPECT_EQ(box.type, 0x124u);
        EXPECT_EQ(box.text, GetMessageText(MSG_ASK_ABORT));
        // The timer before the key was dispatched; the paint after it waits for the next poll.
        EXPECT_EQ(HostDispatchedMessages().size(), 1u);
        EXPECT_EQ(HostQueuedMessageCount(), 1u);
    }
}

TEST_F(Progress, TheStatusTextNamesTheFilePartOfTheOutputPath) {
    const struct {
        const char* path;
        std::string expected;
    } cases[] = {{"", "Unzipping "},
                 {"C:\\TARGET\\SUB/readme.txt", "Unzipping readme.txt"},
                 {"C:\\TARGET\\plain", "Unzipping plain"}};
    for (const auto& c : cases) {
        std::strcpy(ExtractState.outputPath, c.path);
        char buffer[STATUS_TEXT_MIN_SIZE];
        FormatStatusText(buffer);
        EXPECT_EQ(std::string(buffer), c.expected);
    }
    // The longest name part fills the smallest buffer exactly.
    const std::string name(200, 'n');
    std::strcpy(ExtractState.outputPath, ("C:\\" + name).c_str());
    char buffer[STATUS_TEXT_MIN_SIZE + 1];
    buffer[STATUS_TEXT_MIN_SIZE] = 'X';
    FormatStatusText(buffer);
    EXPECT_EQ(std::strlen(buffer), 210u);
    EXPECT_EQ(buffer[STATUS_TEXT_MIN_SIZE], 'X');
}

TEST_F(Progress, TheStatusLineChangesOnlyWhileTheMeterIsHidden) {
    std::strcpy(ExtractState.outputPath, "C:\\T\\first.txt");
    ShowStatusText();
    EXPECT_EQ(HostControlText(dialog, IDC_STATUS_TEXT), "Unzipping first.txt");
    ASSERT_EQ(HostPaintCalls().size(), 1u);
    EXPECT_EQ(HostPaintCalls()[0].window, status);
    EXPECT_EQ(HostPaintCalls()[0].hadRect, 0);
    EXPECT_EQ(HostPaintCalls()[0].erase, FALSE);

    ProgressState.meterShown = 1;
    std::strcpy(ExtractState.outputPath, "C:\\T\\second.txt");
    ShowStatusText();
    EXPECT_EQ(HostControlText(dialog, IDC_STATUS_TEXT), "Unzipping first.txt");
    EXPECT_EQ(HostPaintCalls().size(), 1u);
}

namespace {

// Stands for the main dialog's Cancel during a run: it asks, and leaves the choice for the poll.
LRESULT CALLBACK AskingWindow(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_COMMAND) {
        ProgressState.abortChosen = AskToAbort();
    }
    return 0;
}

} // namespace

// A close request reaches the dialog as a command that the poll dispatches; the choice made there
// ends the same poll, and the rest of the queue waits for the next one.
TEST_F(Progress, AnAbortChosenByADispatchedCommandEndsThisPoll) {
    for (int answer : {IDYES, IDNO}) {
        SetUp();
        ProgressState.abortChosen = 0;
        const HWND asking = HostCreateWindow(nullptr, 0, AskingWindow);
        HostQueueMessage(asking, WM_COMMAND, IDCANCEL, 0);
        HostQueueMessage(dialog, WM_PAINT, 0, 0);
        HostQueueMessageBoxAnswer(answer);
        EXPECT_EQ(PollForAbort(), answer == IDYES ? 1 : 0);
        EXPECT_EQ(HostMessageBoxes().size(), 1u);
        EXPECT_EQ(HostQueuedMessageCount(), answer == IDYES ? 1u : 0u);
        EXPECT_EQ(ProgressState.abortChosen, 0);
    }
}

// A close request that another box's own loop dispatched (the overwrite question, a disk prompt)
// chose to abort before this poll: it answers 1 at once, whatever the queue holds, and asks
// nothing again.
TEST_F(Progress, AnAbortChosenBeforeThePollEndsItAtOnce) {
    for (bool queued : {false, true}) {
        SetUp();
        ProgressState.abortChosen = 1;
        if (queued) {
            HostQueueMessage(dialog, WM_PAINT, 0, 0);
        }
        EXPECT_EQ(PollForAbort(), 1);
        EXPECT_EQ(ProgressState.abortChosen, 0);
        EXPECT_TRUE(HostMessageBoxes().empty());
        EXPECT_EQ(HostQueuedMessageCount(), queued ? 1u : 0u);
        EXPECT_EQ(PollForAbort(), 0) << "the choice is taken once";
    }
}

// The engine run on its own has no dialog: the status line is left alone, and above all no
// InvalidateRect of a null window, which would repaint every window on the screen.
TEST_F(Progress, WithoutADialogTheStatusLineIsLeftAlone) {
    UiState.mainDialog = nullptr;
    std::strcpy(ExtractState.outputPath, "C:\\T\\alone.txt");
    ShowStatusText();
    EXPECT_EQ(HostSetTextCount(), 0);
    EXPECT_TRUE(HostPaintCalls().empty());
}

// The disk prompts' box: yes only for OK, a box that cannot be shown included.
TEST_F(Progress, AskOkCancelIsYesOnlyForOk) {
    const struct {
        int answer;
        int expected;
    } cases[] = {{IDOK, 1}, {IDCANCEL, 0}, {0, 0}};
    for (const auto& c : cases) {
        SetUp();
        HostQueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(AskOkCancel("Abort unzip operation?"), c.expected);
        ASSERT_EQ(HostMessageBoxes().size(), 1u);
        EXPECT_EQ(HostMessageBoxes()[0].type, static_cast<UINT>(MB_OKCANCEL));
        EXPECT_EQ(HostMessageBoxes()[0].owner, dialog);
        EXPECT_EQ(HostMessageBoxes()[0].caption, APP_CAPTION);
    }
}

TEST_F(Progress, ChangeCursorMakesTheCursorCurrent) {
    ChangeCursor(UiState.waitCursor);
    EXPECT_EQ(HostCurrentCursor(), UiState.waitCursor);
}
