// The host file layer is a test double of the platform: these cases pin it to what the platform
// does (seen under Wine), so that the engine's host tests meet the same rules as the product.
#include "platform/host/host_control.h"
#include "tests/unit/disks_paths_fixture.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

class HostFiles : public HostFolderTest {
  protected:
    void SetUp() override {
        HostFolderTest::SetUp();
        MakeFolder("c");
        HostMapDrive('C', Host("c"));
    }
};

// Joins the two 32-bit halves of a FILETIME into one 64-bit tick count, the high half shifted up
// by 32, so that times compare as numbers.
uint64_t Ticks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

TEST_F(HostFiles, PathsResolveAsWin32ResolvesThem) {
    MakeFolder("c/Data/Sub");
    WriteFile("c/Data/Sub/File.txt", "x");
    // The current folder is given in a lower-case spelling that differs from the folder on disk;
    // relative cases below resolve from it.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\data"));
    // An empty host path means HostPathOf resolves no name, as for an unmapped drive or a
    // character not allowed in a name.
    const struct {
        const char* windows;
        std::string host;
    } cases[] = {
        {"C:\\DATA\\SUB\\FILE.TXT", Host("c/Data/Sub/File.txt")}, // names match in any case
        {"c:/data/sub/file.txt", Host("c/Data/Sub/File.txt")},    // '/' separates too
        {"C:\\data\\\\sub//file.txt", Host("c/Data/Sub/File.txt")},
        {"sub\\file.txt", Host("c/Data/Sub/File.txt")}, // from the current folder
        {"\\Data\\x", Host("c/Data/x")},                // from the current drive's root
        {"C:\\a\\..\\..\\..\\x", Host("c/x")},          // never above the root
        {"C:\\Data\\.\\x. . ", Host("c/Data/x")},       // trailing dots and blanks go
        {"C:\\Data\\...", Host("c/Data")},
        {"Q:\\x", ""},      // no such drive
        {"C:\\a\x01z", ""}, // control characters are no name
        {"C:\\a?", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HostPathOf(c.windows), c.host) << c.windows;
    }
    char buffer[MAX_PATH];
    // Returns the length without the NUL, 7 for C:\data. With a 7-byte buffer the text plus its
    // NUL needs 8 bytes, so the call returns 8.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 7u);
    EXPECT_STREQ(buffer, "C:\\data") << "kept as it was given";
    EXPECT_EQ(GetCurrentDirectoryA(7, buffer), 8u) << "too small: the size needed";
}

TEST_F(HostFiles, SharesMapLikeDrives) {
    MakeFolder("share/out");
    // A share is matched by server and share name in any case and with '/' as well as '\'; another
    // share on the same server gives no path.
    HostMapShare("\\\\srv\\pub", Host("share"));
    EXPECT_EQ(HostPathOf("\\\\SRV\\Pub\\out\\f.txt"), Host("share/out/f.txt"));
    EXPECT_EQ(HostPathOf("//srv/pub/out"), Host("share/out"));
    EXPECT_EQ(HostPathOf("\\\\srv\\other\\f"), "");
    // The share's root reports as a remote drive.
    EXPECT_EQ(GetDriveTypeA("\\\\srv\\pub\\"), static_cast<UINT>(DRIVE_REMOTE));
}

TEST_F(HostFiles, ReadsWritesSeeksAndCloses) {
    // _lcreat makes the file, and writes go to the host file c/f.bin.
    HFILE file = _lcreat("C:\\f.bin", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "abcdef", 6), 6u);
    EXPECT_EQ(_llseek(file, 2, FILE_BEGIN), 2);
    EXPECT_EQ(_lwrite(file, "", 0), 0u) << "a write of nothing cuts the file here";
    // Seeking 5 back from position 2 would go before the start, so the seek fails with
    // HFILE_ERROR.
    EXPECT_EQ(_llseek(file, -5, FILE_CURRENT), HFILE_ERROR);
    EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), 2) << "a failed seek leaves the position";
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadFile("c/f.bin"), "ab");

    // The name differs in case from the one created yet opens the same file.
    file = _lopen("C:\\F.BIN", OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char buffer[8] = {};
    // Only 2 bytes remain after the cut, so a read of 8 returns 2, then 0 at the end of the file.
    EXPECT_EQ(_lread(file, buffer, 8), 2u);
    EXPECT_EQ(_lread(file, buffer, 8), 0u);
    EXPECT_EQ(_llseek(file, 1, FILE_BEGIN), 1);
    EXPECT_EQ(_lread(file, buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 'b');
    EXPECT_EQ(_lclose(file), 0);
    // A second close and a read on a closed handle both fail, and no host file stays open.
    EXPECT_EQ(_lclose(file), HFILE_ERROR);
    EXPECT_EQ(_lread(file, buffer, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(HostOpenFileCount(), 0);
}

TEST_F(HostFiles, OpensOnlyFilesThatCanBeOpened) {
    MakeFolder("c/dir");
    // Each call fails. The causes are a folder opened or created as a file, a missing file, a
    // missing folder above the name, a name ending in a separator and an unmapped drive.
    EXPECT_EQ(_lopen("C:\\dir", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lcreat("C:\\dir", 0), HFILE_ERROR);
    EXPECT_EQ(_lopen("C:\\missing", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lcreat("C:\\missing\\f", 0), HFILE_ERROR);
    EXPECT_EQ(_lcreat("C:\\dir\\", 0), HFILE_ERROR);
    EXPECT_EQ(_lopen("Q:\\f", OF_READ), HFILE_ERROR);
    EXPECT_EQ(HostOpenFileCount(), 0);
}

TEST_F(HostFiles, AFileOpenedDenyingWritesCannotBeRecreated) {
    WriteFile("c/setup.exe", "image");
    // With the archive open denying writes, neither recreating it under any case of its name nor
    // opening it for writing succeeds. A reader that denies nothing may still open it.
    HFILE archive = _lopen("C:\\setup.exe", OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(archive, HFILE_ERROR);
    EXPECT_EQ(_lcreat("C:\\SETUP.EXE", 0), HFILE_ERROR);
    EXPECT_EQ(_lopen("C:\\setup.exe", OF_WRITE), HFILE_ERROR);
    HFILE reader = _lopen("C:\\setup.exe", OF_READ | OF_SHARE_DENY_NONE);
    EXPECT_NE(reader, HFILE_ERROR);
    _lclose(reader);
    _lclose(archive);
    // The refused _lcreat did not truncate the content.
    EXPECT_EQ(ReadFile("c/setup.exe"), "image");
    // Once every handle is closed, the file can be recreated.
    HFILE again = _lcreat("C:\\setup.exe", 0);
    EXPECT_NE(again, HFILE_ERROR);
    _lclose(again);
}

TEST_F(HostFiles, InjectedFaultsHitTheCallTheyName) {
    HFILE file = _lcreat("C:\\full.bin", 0);
    // With the fault set at the second write and 3 bytes, the first write goes through, the second
    // stores 3 of its 4 bytes and the third stores none, leaving 4 + 3 = 7 bytes.
    HostDiskFullAt(2, 3);
    EXPECT_EQ(_lwrite(file, "1234", 4), 4u);
    EXPECT_EQ(_lwrite(file, "5678", 4), 3u);
    EXPECT_EQ(_lwrite(file, "9", 1), 0u);
    _llseek(file, 0, FILE_BEGIN);
    // The read fault hits only the second read call; the third read succeeds again.
    HostFailReadAt(2);
    char buffer[8];
    EXPECT_EQ(_lread(file, buffer, 1), 1u);
    EXPECT_EQ(_lread(file, buffer, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lread(file, buffer, 1), 1u);
    _lclose(file);
    EXPECT_EQ(ReadFile("c/full.bin"), "1234567");
}

TEST_F(HostFiles, FindsFilesAndFoldersButNoRootOrTrailingSeparator) {
    MakeFolder("c/Dir");
    WriteFile("c/Dir/a.txt", "abc");
    WIN32_FIND_DATAA found;
    // A folder is found by its own name, and cFileName carries the name as stored on disk, not as
    // asked.
    HANDLE search = FindFirstFileA("C:\\dir", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_STREQ(found.cFileName, "Dir");
    EXPECT_TRUE(FindClose(search));
    search = FindFirstFileA("C:/DIR/A.TXT", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(found.nFileSizeLow, 3u);
    FindClose(search);
    // A trailing separator, a bare root, a missing name and an unmapped drive each give
    // INVALID_HANDLE_VALUE.
    for (const char* none : {"C:\\dir\\", "C:\\", "C:\\nothing", "Q:\\dir"}) {
        EXPECT_EQ(FindFirstFileA(none, &found), INVALID_HANDLE_VALUE) << none;
    }
    EXPECT_EQ(HostOpenFileCount(), 0);
}

TEST_F(HostFiles, MakesOneFolderAtATime) {
    EXPECT_TRUE(CreateDirectoryA("C:\\new\\", nullptr)) << "a trailing separator is fine";
    EXPECT_FALSE(CreateDirectoryA("C:\\new", nullptr)) << "an existing folder is a failure";
    EXPECT_FALSE(CreateDirectoryA("C:\\a\\b", nullptr)) << "the level above is missing";
    // A control character in the name makes the call fail.
    EXPECT_FALSE(CreateDirectoryA("C:\\e\x02", nullptr));
    EXPECT_TRUE(CreateDirectoryA("C:\\new\\x:y", nullptr)) << "Wine keeps a ':' in a name";
    EXPECT_TRUE(Exists("c/new/x:y"));
}

TEST_F(HostFiles, DrivesHaveTypesAndVolumeLabels) {
    MakeFolder("a1");
    MakeFolder("a2");
    // A lower-case letter maps the same drive as the upper-case one, which the type is then set
    // and read through.
    HostMapDrive('a', Host("a1"));
    HostSetDriveType('A', DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveTypeA("A:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
    EXPECT_EQ(GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    // Only a bare root names a drive; a path below the root gives DRIVE_NO_ROOT_DIR.
    EXPECT_EQ(GetDriveTypeA("C:\\x"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));

    char label[32];
    EXPECT_FALSE(GetVolumeInformationA("A:\\", label, 32, nullptr, nullptr, nullptr, nullptr, 0))
        << "no disk";
    HostSetVolumeLabel('A', "PKBACK# 001");
    ASSERT_TRUE(GetVolumeInformationA("A:\\", label, 32, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(label, "PKBACK# 001");
    ASSERT_TRUE(GetVolumeInformationA("a:", label, 32, nullptr, nullptr, nullptr, nullptr, 0))
        << "Wine takes the root without its backslash too";
    EXPECT_FALSE(GetVolumeInformationA("A:\\x", label, 32, nullptr, nullptr, nullptr, nullptr, 0));

    // Each volume query takes the next queued disk. The first query gets its label, and the
    // drive's paths now go to its folder. The second disk has no label, so the query fails.
    HostQueueDisk('A', "PKBACK# 002", Host("a2"));
    HostQueueDisk('A', nullptr, Host("a2"));
    ASSERT_TRUE(GetVolumeInformationA("A:\\", label, 32, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(label, "PKBACK# 002");
    EXPECT_EQ(HostPathOf("A:\\f"), Host("a2/f"));
    EXPECT_FALSE(GetVolumeInformationA("A:\\", label, 32, nullptr, nullptr, nullptr, nullptr, 0));
}

TEST_F(HostFiles, DosTimesBecomeFileTimesOnTheFile) {
    FILETIME local;
    ASSERT_TRUE(DosDateTimeToFileTime(0x0021, 0x0000, &local)); // 1980-01-01 00:00:00
    EXPECT_EQ(Ticks(local), 119600064000000000ull);
    // 2024-02-29 13:45:58
    ASSERT_TRUE(
        DosDateTimeToFileTime((44 << 9) | (2 << 5) | 29, (13 << 11) | (45 << 5) | 29, &local));
    // The expected value is the Unix seconds for these fields plus the 11644473600 seconds between
    // the FILETIME and Unix epochs, times 10^7 ticks per second.
    EXPECT_EQ(Ticks(local), (1709214358ull + 11644473600ull) * 10000000ull);
    // A DOS date packs the years since 1980 in bits 9 to 15, the month in bits 5 to 8 and the day
    // in bits 0 to 4. A DOS time packs the hours in bits 11 to 15, the minutes in bits 5 to 10 and
    // half the seconds in bits 0 to 4, so 30 there is 60 seconds.
    const struct {
        WORD date, time;
    } invalid[] = {{(44 << 9) | (2 << 5) | 30, 0}, // 30 February
                   {(44 << 9) | (0 << 5) | 1, 0},  // month 0
                   {(44 << 9) | (13 << 5) | 1, 0},
                   {(44 << 9) | (1 << 5) | 0, 0}, // day 0
                   {0x0021, 24 << 11},
                   {0x0021, 60 << 5},
                   {0x0021, 30}}; // 60 seconds
    for (const auto& c : invalid) {
        EXPECT_FALSE(DosDateTimeToFileTime(c.date, c.time, &local)) << c.date << " " << c.time;
    }

    HostSetLocalTimeBias(-60); // an hour east of Greenwich
    FILETIME universal;
    ASSERT_TRUE(DosDateTimeToFileTime(0x0021, 0x0800, &local)); // 01:00 local
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &universal));
    // With local time an hour ahead, 01:00 local converts back to 00:00 universal, the same ticks
    // as the first case.
    EXPECT_EQ(Ticks(universal), 119600064000000000ull);

    HFILE file = _lcreat("C:\\stamped", 0);
    // The HFILE is passed to SetFileTime cast to a HANDLE.
    ASSERT_TRUE(SetFileTime(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)), &universal,
                            &universal, &universal));
    _lclose(file);
    struct stat info;
    ASSERT_EQ(stat(Host("c/stamped").c_str(), &info), 0);
    // 119600064000000000 ticks / 10^7 = 11960006400 seconds, and 11960006400 - 11644473600 =
    // 315532800 Unix seconds. The universal time therefore reached the host file's modify and
    // access times.
    EXPECT_EQ(info.st_mtime, 315532800);
    EXPECT_EQ(info.st_atime, 315532800);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("C:\\stamped", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // The creation time comes back unchanged through FindFirstFileA.
    EXPECT_EQ(Ticks(found.ftCreationTime), Ticks(universal));
    FindClose(search);
}

TEST_F(HostFiles, ModuleFileNameIsCutToTheBuffer) {
    HostSetModuleFileName("C:\\Setup\\pack.exe");
    char buffer[261];
    // The name has 17 characters, and the return leaves out the NUL. With a 6-byte buffer only 5
    // characters and the NUL fit, yet the return is 6, the buffer size.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), 17u);
    EXPECT_STREQ(buffer, "C:\\Setup\\pack.exe");
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, 6), 6u);
    EXPECT_STREQ(buffer, "C:\\Se");
}
