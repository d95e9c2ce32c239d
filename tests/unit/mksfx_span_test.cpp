// A spanned set's disks are pinned byte for byte: the program and other ZIP tools read them, so a
// change in how the tool writes a set must not move a byte. manifest.sha256 in tests/fixtures/span
// holds the sums of every file of the sets made from that folder's archives; it was written by the
// tool that built each set in memory, before the sets were streamed. To write it again (only for a
// change meant to alter the disks), run the test with KOLBEX_RECORD_SPAN_MANIFEST=1.
#include "tests/unit/mksfx_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const std::string kFixtures = KOLBEX_SPAN_FIXTURES;

// What the sets are made with besides the archive and the disk size. The stubs' sizes and the
// texts' lengths put the archive after the program at an even or an odd offset, and `least` is
// the smallest disk these allow: disk 1 then holds the program and the spanning marker alone.
struct SpanVariant {
    const char* tag;
    const char* stub;
    const char* options;
    uint64_t least;
};
const SpanVariant kVariants[] = {
    {"zip", "stub64.exe", "", 1546},
    {"exe", "stub64.exe", "--span-exe", 1546},
    {"zip-texts", "stub32.exe", "--title T --auto", 1547},
    {"exe-texts", "stub32.exe", "--span-exe --title T --crc-after-headers", 1547},
};
const char* const kArchives[] = {"empty",     "mixed",    "stored",
                                 "encrypted", "streamed", "streamed-encrypted"};
// 0: the variant's least. The largest holds each archive on one disk.
const uint64_t kDiskSizes[] = {0, 1999, 2501, 4096, 65536};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MksfxSpanBytes, EveryDiskFileIsAsRecorded) {
    const std::string work = MakeTempFolder("span-bytes");
    for (const SpanVariant& v : kVariants) {
        for (const char* archive : kArchives) {
            for (uint64_t size : kDiskSizes) {
                const uint64_t disk = size == 0 ? v.least : size;
                const std::string name =
                    std::string(archive) + "-" + v.tag + "-" + std::to_string(disk);
                SCOPED_TRACE(name);
                CommandResult made =
                    RunCommand("cd " + Quote(work) + " && mkdir " + name + " && " + MKSFX_PATH +
                               " " + v.options + " --span " + std::to_string(disk) + " " + name +
                               "/set " + Quote(kFixtures + "/" + v.stub) + " " +
                               Quote(kFixtures + "/" + archive + ".zip") + " " + name + "/out.exe");
                EXPECT_EQ(made.status, 0) << made.err;
            }
        }
    }
    // Every file made, the labels and OUTPUT included, and no other.
    CommandResult sums = RunCommand("cd " + Quote(work) +
                                    " && find . -type f -print0 | LC_ALL=C sort -z | "
                                    "xargs -0 sha256sum");
    ASSERT_EQ(sums.status, 0) << sums.err;
    const std::string manifest = kFixtures + "/manifest.sha256";
    if (std::getenv("KOLBEX_RECORD_SPAN_MANIFEST") != nullptr) {
        std::ofstream(manifest, std::ios::binary) << sums.out;
    }
    EXPECT_EQ(ReadText(manifest), sums.out);
    RunCommand("rm -rf " + Quote(work));
}

} // namespace
