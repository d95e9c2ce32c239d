// A spanned set's disks are pinned byte for byte: the program and other ZIP tools read them, so a
// change in how the tool writes a set must not move a byte. manifest.sha256 in tests/fixtures/span
// holds the sums of every file of the sets made from that folder's archives; it was written by the
// tool that built each set in memory, before the sets were streamed. To write it again (only for a
// change meant to alter the disks), run the test with KOLBEX_RECORD_SPAN_MANIFEST=1.
#include "tests/unit/mksfx_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
// 0: the variant's least. The largest holds each archive on one disk. On disks of 1592 bytes the
// end record of stored.zip goes alone on a disk of its own, on disks of 1661 bytes mixed.zip's.
const uint64_t kDiskSizes[] = {0, 1592, 1661, 1999, 2501, 4096, 65536};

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

class MksfxSpanFolder : public MksfxFolder {
  protected:
    void SetUp() override {
        MksfxFolder::SetUp();
        Run("cd d && zip -qr ../in.zip .");
    }
};

// An empty DIR is replaced by the set as an existing OUTPUT is by the image: it keeps its
// permissions and, where the tool may give it, its owner. What the set holds is the tool's.
TEST_F(MksfxSpanFolder, ASetKeepsTheModeAndOwnerOfTheFolderItReplaces) {
    struct Kept {
        mode_t mode;
        bool otherOwner; // needs root to give
    };
    const Kept cases[] = {{0700, false}, {02751, false}, {0700, true}, {02750, true}};
    for (const Kept& k : cases) {
        SCOPED_TRACE(std::to_string(k.mode) + (k.otherOwner ? ", another user's" : ""));
        if (k.otherOwner && geteuid() != 0) {
            continue;
        }
        Run("rm -rf set && mkdir set" + std::string(k.otherOwner ? " && chown 4321:4322 set" : "") +
            " && chmod " + std::to_string(k.mode >> 9 & 7) + std::to_string(k.mode >> 6 & 7) +
            std::to_string(k.mode >> 3 & 7) + std::to_string(k.mode & 7) + " set");
        struct stat before, after, disk;
        ASSERT_EQ(stat((dir + "/set").c_str(), &before), 0);
        CommandResult made = MksfxHere("--span 4000 set stub.exe in.zip out.exe");
        EXPECT_EQ(made.status, 0) << made.err;
        ASSERT_EQ(stat((dir + "/set").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        ASSERT_EQ(stat((dir + "/set/disk2").c_str(), &disk), 0);
        EXPECT_EQ(disk.st_uid, geteuid());
    }
}

// How the tool runs as a user who is not root; empty when it cannot.
std::string AsAnotherUser() {
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// An empty DIR that no rename can replace is refused with the reason before anything is written,
// not once the set has been written.
TEST_F(MksfxSpanFolder, AFolderNoRenameCanReplaceIsRefusedFirst) {
    struct Unreplaceable {
        const char* name;
        const char* arrange; // run in the test's folder, as root when the test runs as root
        const char* command; // MKSFX is the tool, STUB and ARCHIVE the inputs
        bool otherUser;      // MKSFX runs as another user, which only root can arrange
        const char* said;
    };
    const Unreplaceable cases[] = {
        {"'.'", "mkdir set", "cd set && MKSFX --span 4000 . STUB ARCHIVE ../out.exe", false,
         ".: cannot be replaced by the set: '.' is no name of its own; give the folder's name"},
        {"'.' at the end of a path", "mkdir set", "MKSFX --span 4000 set/. STUB ARCHIVE out.exe",
         false,
         "set/.: cannot be replaced by the set: '.' is no name of its own; give the folder's "
         "name"},
        {"a mount point", "mkdir set source",
         "unshare -m sh -c 'mount --bind source set && MKSFX --span 4000 set STUB ARCHIVE "
         "out.exe'",
         false, "set: cannot be replaced by the set: it is a mount point; give a new folder in it"},
        {"in a folder that is not writable", "mkdir -p ro/set && chmod 0555 ro",
         "MKSFX --span 4000 ro/set STUB ARCHIVE out.exe", true,
         "ro/set: cannot be replaced by the set: its folder ro is not writable (Permission "
         "denied)"},
        {"another user's in a sticky folder", "mkdir -p sticky/set && chmod 1777 sticky",
         "MKSFX --span 4000 sticky/set STUB ARCHIVE out.exe", true,
         "sticky/set: cannot be replaced by the set: it is another user's, in a folder where only "
         "owners remove what is theirs"},
    };
    Run("chmod 0777 .");
    for (const Unreplaceable& u : cases) {
        SCOPED_TRACE(u.name);
        Run("rm -rf set source ro sticky out.exe && " + std::string(u.arrange));
        if (std::string(u.name) == "a mount point" &&
            RunCommand("cd " + P("") + " && unshare -m sh -c 'mount --bind source set'").status !=
                0) {
            continue; // no mount namespace of its own here
        }
        if (std::string(u.name).find("another user's") != std::string::npos && geteuid() != 0) {
            continue; // a folder of another user's needs root to make
        }
        std::string command = u.command;
        const std::pair<const char*, std::string> words[] = {
            {"MKSFX", (u.otherUser ? AsAnotherUser() : "") + MKSFX_PATH},
            {"STUB", P("stub.exe")},
            {"ARCHIVE", P("in.zip")}};
        for (const auto& w : words) {
            command.replace(command.find(w.first), std::string(w.first).size(), w.second);
        }
        CommandResult made = RunCommand("cd " + P("") + " && " + command);
        EXPECT_EQ(made.status, 1);
        EXPECT_EQ(made.err, "mksfx: " + std::string(u.said) + "\n");
        EXPECT_EQ(Run("find . -name 'mksfx-*' -o -name out.exe -o -path '*set/*'").out, "");
    }
}

} // namespace
