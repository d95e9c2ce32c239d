// The program-name split of the process entry and the "-info" search of start-up.
#include "shell/program_name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

struct InfoCase {
    const char* text;
    int found;
};

const InfoCase kInfoCases[] = {
    {"", 0},       {"-info", 1}, {" -info", 1}, {"-auto -info", 1}, {"/x-informal", 1},
    {"x-info", 1}, {"-INFO", 0}, {"-Info", 0},  {"-inf", 0},        {"info", 0},
    {"-inf o", 0},
};

TEST(ProgramNameTest, FindsTheInfoSwitchCaseSensitivelyAnywhere) {
    for (const InfoCase& c : kInfoCases) {
        EXPECT_EQ(c.found, HasInfoSwitch(c.text)) << "text [" << c.text << "]";
    }
}

// The search must stop at the text's end: under the sanitizers a compare that reaches past a
// short text's own block shows up here.
TEST(ProgramNameTest, InfoSearchNeverLooksPastTheEnd) {
    std::unique_ptr<char[]> text(new char[4]{'x', '-', 'i', '\0'});
    EXPECT_EQ(0, HasInfoSwitch(text.get()));
}

} // namespace
