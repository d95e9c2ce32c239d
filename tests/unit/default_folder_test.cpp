/*
 * Tests how FindDefaultFolder picks a working folder. It tries TMP, then TEMP, trimming one
 * trailing backslash and skipping a value longer than 260 characters or one holding a double-byte
 * backslash. After that it tries a TEMP folder under the Windows directory, made when missing. It
 * answers 1 and writes the buffer, or 0 and leaves the buffer as it was. The host layer maps drive
 * C to a fresh temporary folder and supplies environment, code page and Windows directory, all
 * cleared by HostReset.
 */
#include "shell/default_folder.h"

#include "engine/output_path.h"
#include "platform/host/host_control.h"
#include "tests/support/test_messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Written before each call, so a call that writes nothing can be seen.
const char kUntouched[] = "untouched";

// Drive C: is a fresh host folder holding an empty WINDOWS folder.
class DefaultFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        LoadMessageTableForTests();
        char pattern[] = "/tmp/kolbex_default_folder_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directory(root / "WINDOWS");
        HostMapDrive('C', root.string());
        HostSetWindowsDirectory("C:\\WINDOWS");
        std::strcpy(folder, kUntouched);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    // 260 characters and a terminator.
    char folder[261];
};

} // namespace

TEST_F(DefaultFolder, TheEnvironmentWinsWithOneTrailingBackslashDropped) {
    // 260 characters fit the buffer and are taken; at 261 TMP is skipped and TEMP wins.
    const std::string longest(260, 't');
    const std::string tooLong(261, 't');
    struct Case {
        const char* tmp;  // null: unset
        const char* temp; // null: unset
        std::string want;
    } cases[] = {
        {"C:\\TEMP\\", nullptr, "C:\\TEMP"},
        {"C:\\", nullptr, "C:\\"},
        {"\\\\server\\share\\", nullptr, "\\\\server\\share"},
        {"C:\\x\\\\", nullptr, "C:\\x\\\\"},
        {"Q:\\does not exist", "C:\\t", "Q:\\does not exist"},
        {nullptr, "D:\\t\\", "D:\\t"},
        {"", "D:\\t", "D:\\t"},
        {longest.c_str(), "D:\\t", longest},
        {tooLong.c_str(), "D:\\t", "D:\\t"},
    };
    // The cases show that the path is not checked for existence, that an empty TMP counts as
    // unset, and that a backslash after a colon or after another backslash is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmp ? c.tmp : "(unset)");
        HostSetEnvironmentVariable("TMP", c.tmp);
        HostSetEnvironmentVariable("TEMP", c.temp);
        std::strcpy(folder, kUntouched);
        EXPECT_EQ(FindDefaultFolder(folder), 1);
        EXPECT_EQ(std::string(folder), c.want);
    }
    // The Windows directory was never needed.
    EXPECT_FALSE(fs::exists(root / "WINDOWS" / "TEMP"));
}

TEST_F(DefaultFolder, ADoubleByteBackslashRejectsAVariableOnlyUnderItsCodePage) {
    // Under 932 the 0x95 is a lead byte, so its pair ends in a backslash value and TMP is refused.
    // Under 1252 the same bytes are two single characters and TMP is taken unchanged.
    HostSetEnvironmentVariable("TMP", "C:\\\x95\x5C\\dir");
    HostSetEnvironmentVariable("TEMP", "D:\\t");
    HostSetCodePage(932);
    EXPECT_EQ(FindDefaultFolder(folder), 1);
    EXPECT_STREQ(folder, "D:\\t");

    HostSetCodePage(1252);
    EXPECT_EQ(FindDefaultFolder(folder), 1);
    EXPECT_STREQ(folder, "C:\\\x95\x5C\\dir");
}

TEST_F(DefaultFolder, WithoutVariablesTheWindowsTempFolderIsMadeAndChosen) {
    EXPECT_EQ(FindDefaultFolder(folder), 1);
    EXPECT_STREQ(folder, "C:\\WINDOWS\\TEMP");
    EXPECT_TRUE(fs::is_directory(root / "WINDOWS" / "TEMP"));
    // Found again once it exists.
    std::strcpy(folder, kUntouched);
    EXPECT_EQ(FindDefaultFolder(folder), 1);
    EXPECT_STREQ(folder, "C:\\WINDOWS\\TEMP");

    // A root Windows directory is joined without a doubled backslash.
    HostSetWindowsDirectory("C:\\");
    EXPECT_EQ(FindDefaultFolder(folder), 1);
    EXPECT_STREQ(folder, "C:\\TEMP");
    EXPECT_TRUE(fs::is_directory(root / "TEMP"));
}

TEST_F(DefaultFolder, NoUsableCandidateLeavesTheFolderAlone) {
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& root);
    } cases[] = {
        {"a file named TEMP",
         [](const fs::path& r) { std::ofstream(r / "WINDOWS" / "TEMP") << "x"; }},
        {"no Windows directory", [](const fs::path&) { HostSetWindowsDirectory(""); }},
        {"a Windows directory of 249 characters is still too long with TEMP",
         [](const fs::path&) {
             HostSetWindowsDirectory(("C:\\" + std::string(246, 'w')).c_str());
         }},
        {"a Windows directory of 250 characters",
         [](const fs::path&) {
             HostSetWindowsDirectory(("C:\\" + std::string(247, 'w')).c_str());
         }},
        {"TEMP cannot be made", [](const fs::path&) { HostSetWindowsDirectory("C:\\missing"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a Windows directory with no TEMP, since an earlier case may have
        // made one or changed the directory.
        fs::remove_all(root / "WINDOWS" / "TEMP");
        HostSetWindowsDirectory("C:\\WINDOWS");
        c.prepare(root);
        std::strcpy(folder, kUntouched);
        EXPECT_EQ(FindDefaultFolder(folder), 0);
        EXPECT_STREQ(folder, kUntouched);
    }
}

TEST_F(DefaultFolder, AWindowsDirectoryThatFailsTheDoubleByteTestStillGetsItsTempFolder) {
    // Made and probed through the platform, which alone decides how it reads such a name.
    ASSERT_TRUE(CreateDirectoryA("C:\\\x95\x5C", nullptr));
    HostSetWindowsDirectory("C:\\\x95\x5C");
    HostSetCodePage(932);
    // The TEMP folder is made before the name is refused: the answer is 0 and the buffer is
    // unchanged, yet the platform reports the folder as a directory.
    EXPECT_EQ(FindDefaultFolder(folder), 0);
    EXPECT_STREQ(folder, kUntouched);
    uint32_t isFolder = 0;
    EXPECT_EQ(ProbePath("C:\\\x95\x5C\\TEMP", &isFolder), 0);
    EXPECT_EQ(isFolder, static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));
}

// Lead bytes depend on the code page: 0xA0 leads under 936 only, a trail byte of '/' counts like a
// backslash, and a lead byte at the end has no trail.
TEST(FolderHelpers, HasDbcsSlashLooksAtBothBytesOfADoubleByteCharacter) {
    struct Case {
        UINT codePage;
        const char* text;
        int want;
    } cases[] = {
        {932, nullptr, 0},
        {932, "", 0},
        {1252, "C:\\\x95\x5C\\a/b", 0},
        {932, "C:\\dir/sub\\", 0},
        {932, "C:\\\x95\x5C", 1},
        {932, "C:\\\x81/", 1},
        {932, "C:\\\x95\x41\\", 0},
        {932, "C:\\\x95", 0}, // a lead byte at the end stands alone
        {932, "\xA0\x5C", 0}, // 0xA0 is a single-byte character in 932
        {936, "\xA0\x5C", 1},
        {874, "\xA0\x5C", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        HostReset();
        HostSetCodePage(c.codePage);
        EXPECT_EQ(HasDbcsSlash(c.text), c.want);
    }
}

// The cases show that one backslash is dropped only when it follows neither a colon nor another
// backslash and the path is longer than two characters; a trailing '/' stays.
TEST(FolderHelpers, TrimBackslashDropsAtMostOneAndKeepsRoots) {
    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"A\\", "A\\"},
        {"AB\\", "AB"},
        {"C:\\", "C:\\"},
        {"C:\\x\\\\", "C:\\x\\\\"},
        {"\\\\", "\\\\"},
        {"C:\\TEMP\\", "C:\\TEMP"},
        {"C:\\TEMP/", "C:\\TEMP/"},
        {"", ""},
        {"abc", "abc"},
    };
    for (const Case& c : cases) {
        char path[16];
        std::strcpy(path, c.path);
        TrimBackslash(path);
        EXPECT_STREQ(path, c.want) << c.path;
    }
}

TEST_F(DefaultFolder, GetCurrentFolderAnswersItsBuffer) {
    fs::create_directory(root / "prog");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\prog"));
    char buffer[261];
    // It answers the buffer it was given, filled with the current directory in the mapped drive's
    // form.
    EXPECT_EQ(GetCurrentFolder(buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "C:\\prog");
}
