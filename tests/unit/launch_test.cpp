/*
 * Tests LaunchArchiver and LaunchCommand against the host stubs. Each case resets the host, writes
 * a command under the Kolbex open-command key, sets the parameter flags and programPath, and then
 * checks the single WinExec call, its show mode and the message boxes shown. The fixture gives
 * UiState a fake dialog handle for boxes to be owned by and clears it again in TearDown. A run
 * that does not start the archiver must answer 0 and show exactly one MB_OK box with
 * MSG_ARCHIVER_MISSING.
 */
#include "shell/launch.h"

#include "base/extract_state.h"
#include "base/message_table.h"
#include "base/records.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/support/test_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Only ever compared against a message box's owner, never used as a window.
HWND const kDialog = reinterpret_cast<HWND>(0x2345);
const char kProgram[] = "C:\\Setup\\pack.exe";

class Launch : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        LoadMessageTableForTests();
        UiState.mainDialog = kDialog;
        ParameterRecord.flags = 0;
        std::strcpy(ExtractState.programPath, kProgram);
    }
    void TearDown() override {
        UiState.mainDialog = nullptr;
        ParameterRecord.flags = 0;
    }

    // The registry value LaunchArchiver reads the command from.
    void Register(const std::string& value) {
        HostSetRegistryValue(HKEY_CLASSES_ROOT, "Kolbex\\Shell\\Open\\Command", value.c_str());
    }

    // The archiver did not start: the box says so and the dialog stays.
    void ExpectMissingBox(uint8_t answer) {
        // Checks both the answer and that exactly one box was shown, owned by the dialog and
        // carrying the missing-archiver text and caption.
        EXPECT_EQ(answer, 0);
        ASSERT_EQ(HostMessageBoxes().size(), 1u);
        const HostMessageBox& box = HostMessageBoxes()[0];
        EXPECT_EQ(box.owner, kDialog);
        EXPECT_EQ(box.text, GetMessageText(MSG_ARCHIVER_MISSING));
        EXPECT_EQ(box.caption, APP_CAPTION);
        EXPECT_EQ(box.type, MB_OK);
    }
};

} // namespace

// The program part runs up to the first blank and everything after it is dropped:
// "C:\\Kolbex\\kolbex.exe /open \"%1\" /x" keeps only "C:\\Kolbex\\kolbex.exe", then a blank and
// the quoted program path. An unquoted path with a blank is cut there too, as the "Program Files"
// case shows.
TEST_F(Launch, TheCommandIsTheProgramPartAndOurQuotedPath) {
    struct Case {
        const char* value;
        uint32_t flags;
        const char* programPath;
        const char* want;
    } cases[] = {
        {"C:\\Kolbex\\kolbex.exe \"%1\"", 0, kProgram,
         "C:\\Kolbex\\kolbex.exe \"C:\\Setup\\pack.exe\""},
        {"C:\\Kolbex\\kolbex.exe /open \"%1\" /x", 0, kProgram,
         "C:\\Kolbex\\kolbex.exe \"C:\\Setup\\pack.exe\""},
        {"C:\\Kolbex\\kolbex.exe", 0, kProgram, "C:\\Kolbex\\kolbex.exe \"C:\\Setup\\pack.exe\""},
        {"C:\\Program Files\\Kolbex\\kolbex.exe \"%1\"", 0, kProgram,
         "C:\\Program \"C:\\Setup\\pack.exe\""},
        // Only the blank counts as the end of the program part.
        {"C:\\k.exe\t%1 x", 0, kProgram, "C:\\k.exe\t%1 \"C:\\Setup\\pack.exe\""},
        // A spanned set is opened through its ".zip" file unless its disks hold ".EXE" files.
        {"k.exe %1", SF_SPANNED, "A:\\PACK.EXE", "k.exe \"A:\\PACK.zip\""},
        {"k.exe %1", SF_SPANNED | SF_SPAN_EXE, "A:\\PACK.EXE", "k.exe \"A:\\PACK.EXE\""},
        {"k.exe %1", SF_SPAN_EXE, "A:\\PACK.EXE", "k.exe \"A:\\PACK.EXE\""},
        {"k.exe %1", SF_SPANNED, "AB", "k.exe \"AB\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Reset per case so the WinExec and box lists hold this case's calls alone.
        HostReset();
        Register(c.value);
        ParameterRecord.flags = c.flags;
        std::strcpy(ExtractState.programPath, c.programPath);
        EXPECT_EQ(LaunchArchiver(), 1);
        ASSERT_EQ(HostWinExecCalls().size(), 1u);
        EXPECT_EQ(HostWinExecCalls()[0].commandLine, c.want);
        EXPECT_EQ(HostWinExecCalls()[0].show, static_cast<UINT>(SW_SHOWNORMAL));
        EXPECT_TRUE(HostMessageBoxes().empty());
    }
}

// 260 characters each is the largest the cases accept; the resulting command line is 260 + 2 + 260
// + 1 characters.
TEST_F(Launch, TheLongestValuesStillFit) {
    const std::string value(260, 'k');
    Register(value);
    std::strcpy(ExtractState.programPath, std::string(260, 'p').c_str());
    EXPECT_EQ(LaunchArchiver(), 1);
    ASSERT_EQ(HostWinExecCalls().size(), 1u);
    EXPECT_EQ(HostWinExecCalls()[0].commandLine, value + " \"" + std::string(260, 'p') + "\"");
}

// One character over 260, as well as an empty value, counts as no registration.
TEST_F(Launch, NoUsableRegistrationShowsTheMissingBox) {
    struct Case {
        const char* what;
        const char* value; // null: not registered
    } cases[] = {
        {"not registered", nullptr},
        {"a value of 261 characters", "261"},
        {"an empty value", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostReset();
        if (c.value != nullptr) {
            Register(std::strcmp(c.value, "261") == 0 ? std::string(261, 'k') : c.value);
        }
        ExpectMissingBox(LaunchArchiver());
        EXPECT_TRUE(HostWinExecCalls().empty());
    }
}

TEST_F(Launch, ShiftHeldShowsTheMissingBoxEvenWhenRegistered) {
    Register("C:\\k.exe %1");
    HostSetKeyDown(VK_SHIFT, true);
    ExpectMissingBox(LaunchArchiver());
    EXPECT_TRUE(HostWinExecCalls().empty());
}

// WinExec answers above 31 count as started; 31 and below, including 0, show the box, yet WinExec
// is still called exactly once.
TEST_F(Launch, OnlyAStartedArchiverCountsAsStarted) {
    struct Case {
        UINT winExec;
        uint8_t want;
    } cases[] = {{0, 0}, {2, 0}, {3, 0}, {11, 0}, {31, 0}, {32, 1}, {33, 1}, {0x12345, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winExec);
        HostReset();
        Register("C:\\k.exe %1");
        HostSetWinExecResult(c.winExec);
        if (c.want) {
            EXPECT_EQ(LaunchArchiver(), 1);
            EXPECT_TRUE(HostMessageBoxes().empty());
        } else {
            ExpectMissingBox(LaunchArchiver());
        }
        EXPECT_EQ(HostWinExecCalls().size(), 1u);
    }
}

// Empty parameters add no blank. The 800-character case shows the buffer ends after 739
// characters: "a.exe " takes 6, leaving 733 'x's.
TEST(LaunchCommand, JoinsParametersAfterABlankAndAnswersWinExec) {
    HostReset();
    HostSetWinExecResult(42);
    EXPECT_EQ(LaunchCommand("a.exe", ""), 42u);
    EXPECT_EQ(LaunchCommand("a.exe", "b c"), 42u);
    const std::string huge(800, 'x');
    LaunchCommand("a.exe", huge.c_str());
    ASSERT_EQ(HostWinExecCalls().size(), 3u);
    EXPECT_EQ(HostWinExecCalls()[0].commandLine, "a.exe");
    EXPECT_EQ(HostWinExecCalls()[1].commandLine, "a.exe b c");
    // Cut to the buffer, never beyond it.
    EXPECT_EQ(HostWinExecCalls()[2].commandLine, "a.exe " + std::string(739 - 6, 'x'));
}
