#include "shell/command_line.h"

#include "base/extract_state.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/support/test_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

const char kConfigFolder[] = "C:\\Config";

struct ParseResult {
    int autoMode;
    std::string folder;
    std::string line; // the command line as the parser left it
};

ParseResult Parse(const std::string& line, int startAuto, int wantAnswer = COMMAND_LINE_PARSED) {
    HostReset();
    LoadMessageTableForTests();
    UiState.autoMode = startAuto;
    std::strcpy(ExtractState.targetFolder, kConfigFolder);
    std::string writable = line;
    EXPECT_EQ(ParseCommandLine(&writable[0]), wantAnswer);
    return {UiState.autoMode, ExtractState.targetFolder, writable.c_str()};
}

struct Case {
    const char* line;
    int startAuto;
    int wantAuto;
    const char* wantFolder;
    const char* wantLine; // null: the same as line
};

} // namespace

TEST(CommandLine, SwitchesFoldersAndWhatIsLeftAlone) {
    const Case cases[] = {
        // The keyword in any case, with either switch character, turns automatic mode on.
        {"-auto", 0, 1, kConfigFolder, "-AUTO"},
        {"/AUTO", 0, 1, kConfigFolder, nullptr},
        {" -Auto", 0, 1, kConfigFolder, " -AUTO"},
        {"-auto   ", 0, 1, kConfigFolder, "-AUTO   "},
        // Only the token is upper-cased; an unquoted folder is the rest of the line.
        {"-auto C:\\Temp Files", 0, 1, "C:\\Temp Files", "-AUTO C:\\Temp Files"},
        {"-auto \"C:\\My Files\" -x", 0, 1, "C:\\My Files", "-AUTO \"C:\\My Files\" -x"},
        {"-auto \"C:\\My Files", 0, 1, "C:\\My Files", "-AUTO \"C:\\My Files"},
        {"-auto \"\"", 0, 1, "", "-AUTO \"\""},
        // What follows the keyword in the same token begins the folder.
        {"-autox", 0, 1, "X", "-AUTOX"},
        {"-noauto", 1, 0, kConfigFolder, "-NOAUTO"},
        {"-NoAutoStart", 1, 0, kConfigFolder, "-NOAUTOSTART"},
        // Too short to hold a keyword: not even the case changes.
        {"-ab", 1, 1, kConfigFolder, "-ab"},
        {"-aut", 0, 0, kConfigFolder, "-aut"},
        {"-noaut", 1, 1, kConfigFolder, "-NOAUT"},
        // Only the first switch character is examined, also inside a path.
        {"C:/data -auto", 0, 0, kConfigFolder, "C:/DATA -auto"},
        {"-x -auto", 0, 0, kConfigFolder, "-X -auto"},
        {"-INFO", 1, 1, kConfigFolder, nullptr},
        {"", 1, 1, kConfigFolder, nullptr},
        {"no switch here", 0, 0, kConfigFolder, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ParseResult r = Parse(c.line, c.startAuto);
        EXPECT_EQ(r.autoMode, c.wantAuto);
        EXPECT_EQ(r.folder, c.wantFolder);
        EXPECT_EQ(r.line, c.wantLine ? c.wantLine : c.line);
        EXPECT_TRUE(HostMessageBoxes().empty());
    }
}

TEST(CommandLine, AFolderLongerThanTheFieldKeepsThePreviousOne) {
    const std::string fits(260, 'f');
    ParseResult r = Parse("-auto " + fits, 0);
    EXPECT_EQ(r.autoMode, 1);
    EXPECT_EQ(r.folder, fits);

    r = Parse("-auto \"" + fits + "g\"", 0);
    EXPECT_EQ(r.autoMode, 1);
    EXPECT_EQ(r.folder, kConfigFolder);
}

// "-info" anywhere, also inside a longer word, case-sensitively; when it stands in the line,
// nothing else is read or changed, not even a switch before it.
TEST(CommandLine, TheInfoSwitchIsFoundFirstAndChangesNothing) {
    const struct {
        const char* line;
        int found;
    } cases[] = {
        {"", 0},        {"-info", 1},        {" -info", 1}, {"-auto -info", 1},
        {"-noauto -info", 1}, {"/x-informal", 1}, {"x-info", 1}, {"-INFO", 0},
        {"-Info", 0},   {"-inf", 0},         {"info", 0},   {"-inf o", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ParseResult r =
            Parse(c.line, 1, c.found ? COMMAND_LINE_INFO : COMMAND_LINE_PARSED);
        if (c.found) {
            EXPECT_EQ(r.autoMode, 1);
            EXPECT_EQ(r.folder, kConfigFolder);
            EXPECT_EQ(r.line, c.line);
        }
    }
}

// The search must stop at the line's end: under the sanitizers a compare that reaches past a
// short line's own block shows up here.
TEST(CommandLine, TheInfoSearchNeverLooksPastTheEnd) {
    HostReset();
    LoadMessageTableForTests();
    std::unique_ptr<char[]> line(new char[4]{'x', '-', 'i', '\0'});
    EXPECT_EQ(ParseCommandLine(line.get()), COMMAND_LINE_PARSED);
}
