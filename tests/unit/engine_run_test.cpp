// Whole runs over archives that real tools wrote, compared with what Info-ZIP unzip extracts from
// the same archive, and a sweep of one-byte changes over a small image.
#include "engine/archive_walk.h"

#include "base/crc32.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/records.h"
#include "platform/host/host_control.h"
#include "tests/support/engine_run_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// A small tree of the kinds of files an archive holds: text, binary, empty, nested, and one
// large enough for many output blocks.
void MakeSourceTree(const std::string& dir) {
    fs::create_directories(dir + "/docs/deep/er");
    fs::create_directories(dir + "/empty-folder");
    WriteHostFile(dir + "/readme.txt", BytesOf("Read me.\r\nTwo lines.\r\n"));
    WriteHostFile(dir + "/empty.dat", Bytes());
    std::mt19937 random(7);
    Bytes noise(70000);
    for (uint8_t& b : noise) {
        b = static_cast<uint8_t>(random());
    }
    WriteHostFile(dir + "/docs/noise.bin", noise);
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "line " + std::to_string(i * 7919 % 1000) + "\n";
    }
    WriteHostFile(dir + "/docs/deep/er/text.txt", BytesOf(text));
    WriteHostFile(dir + "/docs/block.bin", Bytes(4096, 0x5A));
    // Fixed times: DOS time holds even seconds only.
    const time_t stamp = static_cast<time_t>(UtcSeconds(2022, 3, 4, 5, 6, 8));
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(dir)) {
        utimensat(AT_FDCWD, item.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

struct ToolArchive {
    const char* what;
    std::string command; // run in the source folder, writes ../archive.zip
    const char* password;
};

void ExpectSameFiles(const HostTree& ours, const HostTree& reference) {
    for (const auto& [path, file] : reference) {
        SCOPED_TRACE(path);
        auto found = ours.find(path);
        ASSERT_NE(found, ours.end());
        EXPECT_EQ(found->second.folder, file.folder);
        if (!file.folder) {
            EXPECT_TRUE(found->second.content == file.content);
            EXPECT_EQ(found->second.mtime, file.mtime);
        }
    }
    EXPECT_EQ(ours.size(), reference.size());
}

TEST(EngineRun, ArchivesOfRealToolsExtractLikeUnzip) {
    const ToolArchive archives[] = {
        {"zip deflated", "zip -q -X -r ../archive.zip .", nullptr},
        {"zip stored", "zip -q -X -0 -r ../archive.zip .", nullptr},
        {"zip encrypted", "zip -q -X -r -P 'pass word' ../archive.zip .", "pass word"},
        // Written to a pipe, zipfile cannot seek back: every entry gets a data descriptor.
        {"python streamed",
         "python3 -c 'import os,sys,zipfile\n"
         "z = zipfile.ZipFile(sys.stdout.buffer, \"w\", zipfile.ZIP_DEFLATED)\n"
         "for d, ds, fs in sorted(os.walk(\".\")):\n"
         "    ds.sort()\n"
         "    for f in sorted(fs): z.write(os.path.join(d, f))\n"
         "z.close()' | cat > ../archive.zip",
         nullptr},
    };
    for (const ToolArchive& archive : archives) {
        SCOPED_TRACE(archive.what);
        EngineSession session;
        const std::string work = session.root + "/work";
        MakeSourceTree(work + "/src");
        ASSERT_TRUE(RunCommand("cd '" + work + "/src' && TZ=UTC " + archive.command));
        const std::string zip = work + "/archive.zip";
        std::string unzip = "TZ=UTC unzip -q -o ";
        if (archive.password != nullptr) {
            unzip += "-P '" + std::string(archive.password) + "' ";
        }
        ASSERT_TRUE(RunCommand(unzip + "'" + zip + "' -d '" + work + "/ref'"));

        ASSERT_TRUE(session.WriteMksfxImage(zip));
        ASSERT_EQ(session.Start(), 0);
        SetPassword(archive.password);
        EXPECT_EQ(session.Run(), 0);
        EXPECT_TRUE(session.Boxes().empty());
        HostTree ours = ReadHostTree(session.OutPath());
        HostTree reference = ReadHostTree(work + "/ref");
        // zipfile keeps no entries for folders, so neither side has the empty one.
        ExpectSameFiles(ours, reference);
        EXPECT_EQ(ExtractState.fileCount,
                  std::count_if(reference.begin(), reference.end(),
                                [](const auto& item) { return !item.second.folder; }));
    }
}

// Flips every byte of a small image in two ways. A flip in the stub part (which carries its
// CRC) ends start-up in the header-corrupt box; a flip in the payload ends in one box with
// JUMP_ABORT or in success with every written file one of the originals. Never a crash, never
// a file outside the target.
TEST(EngineRun, EveryOneByteChangeEndsInABoxOrCorrectOutput) {
    const std::vector<ZipEntry> entries = {
        StoredEntry("s.txt", "stored text"),
        DeflatedEntry("d/d.txt", BytesOf(std::string(300, 'z') + "end")),
        StoredEntry("d/", ""),
    };
    // A changed name may turn the folder entry into an empty file.
    const std::vector<Bytes> originals = {BytesOf("stored text"),
                                          BytesOf(std::string(300, 'z') + "end"), Bytes()};
    const Bytes payload = SimpleZip(entries);

    // The stub part carries a copy of the record, which the self-check finds by its marker.
    const uint32_t stubSize = 128;
    const uint32_t recordAt = 40;
    Bytes image(stubSize, 0x11);
    std::copy(ParameterRecord.marker, ParameterRecord.marker + 8, image.begin() + recordAt);
    std::copy(payload.begin(), payload.end(), std::back_inserter(image));
    Bytes hashed(image.begin(), image.begin() + stubSize);
    std::fill(hashed.begin() + recordAt + 8, hashed.begin() + recordAt + 12, 0);
    const uint32_t stubCrc = Crc32Of(hashed);

    // One session and one image for the whole sweep: each change is made in memory, written over
    // the image, and undone after its run.
    EngineSession session;
    ImageSpec spec(Bytes(image.begin() + stubSize, image.end()));
    spec.stubSize = stubSize;
    session.WriteImage(spec);
    ParameterRecord.stubCrc = stubCrc;
    for (size_t at = 0; at < image.size(); ++at) {
        for (int change : {0x01, 0xFF}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(change));
            session.Restart();
            image[at] ^= static_cast<uint8_t>(change);
            WriteHostFile(session.imagePath, image);
            image[at] ^= static_cast<uint8_t>(change);
            const int code = session.StartAndRun();
            EXPECT_TRUE(session.StrayPaths().empty());
            if (at < stubSize) {
                // The four bytes of the stored CRC count as zero in the check.
                const bool crcField = at >= recordAt + 8 && at < recordAt + 12;
                EXPECT_EQ(code, crcField ? 0 : JUMP_ABORT);
                continue;
            }
            if (code == 0) {
                EXPECT_TRUE(session.Boxes().empty());
                for (const auto& [path, file] : ReadHostTree(session.OutPath())) {
                    if (!file.folder) {
                        EXPECT_NE(std::find(originals.begin(), originals.end(), file.content),
                                  originals.end())
                            << path;
                    }
                }
            } else {
                EXPECT_EQ(code, JUMP_ABORT);
                EXPECT_EQ(session.Boxes().size(), 1u);
            }
        }
    }
    ParameterRecord.stubCrc = 0;
}

} // namespace
