// The creating tool judges entry names by its own copy of the program's rule, since a host tool
// cannot link the program: over every name made of awkward components, the tool says "passed
// over" exactly where the program's ComposeOutputPath refuses the name.
#include "base/extract_state.h"
#include "engine/output_path.h"
#include "tools/mksfx/entry_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

bool ProgramPassesOver(const std::string& name) {
    std::strcpy(ExtractState.targetFolder, "C:\\T");
    std::strcpy(ExtractState.entryName, name.c_str());
    return ComposeOutputPath() == 0;
}

bool ToolPassesOver(const std::string& name) {
    ZipArchive archive;
    ZipEntry entry = ZipEntry();
    entry.localName = entry.centralName = name;
    archive.entries.push_back(entry);
    archive.fileOrder.push_back(0);
    std::vector<std::string> warnings = NameWarnings(archive, 1252);
    return warnings.size() == 1 && warnings[0].find("will not be unzipped") != std::string::npos;
}

TEST(MksfxNames, PassesOverWhatTheProgramPassesOver) {
    const std::vector<std::string> parts = {
        "",        "a",       ".",         "..",        "...",     ". .",    " .",   ". ",
        "a..b",    "..x",     "x..",       "con",       "CON.txt", "Con .x", "nul:", "nul:x",
        "com1",    "COM\xB9", "com\xB3",   "lpt\xB2.x", "com0",    "COM10",  "comx", "lpt",
        "LPT9 .a", "conin$",  "CONOUT$.a", "conout",    "aux ",    " aux",   "prn.", "clock$",
    };
    std::vector<std::string> names;
    for (const std::string& first : parts) {
        names.push_back(first);
        for (const std::string& second : parts) {
            names.push_back(first + "/" + second);
            names.push_back("d\\" + first + "\\" + second + "\\");
        }
    }
    size_t passed = 0;
    for (const std::string& name : names) {
        bool program = ProgramPassesOver(name);
        EXPECT_EQ(ToolPassesOver(name), program) << "'" << name << "'";
        passed += program;
    }
    // Both answers occur, many times each.
    EXPECT_GT(passed, names.size() / 4);
    EXPECT_LT(passed, names.size());
}

} // namespace
