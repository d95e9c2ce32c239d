// Where the creating tool writes: an OUTPUT that exists and is no regular file (a pipe, a device)
// is written into as it is, never replaced by a file; and a run ended by a signal leaves no
// temporary file or folder behind.
#include "tests/unit/mksfx_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The names in a folder that hold ".mksfx-": what a run leaves when it is cut short.
std::string TemporariesIn(const std::string& folder) {
    std::string found;
    DIR* listing = opendir(folder.c_str());
    while (dirent* item = listing != nullptr ? readdir(listing) : nullptr) {
        if (std::string(item->d_name).find(".mksfx-") != std::string::npos) {
            found += std::string(item->d_name) + " ";
        }
    }
    if (listing != nullptr) {
        closedir(listing);
    }
    return found;
}

class MksfxOutput : public MksfxFolder {
  protected:
    void SetUp() override {
        MksfxFolder::SetUp();
        Run("cd d && zip -qr ../in.zip .");
    }

    std::string Temporaries() const { return TemporariesIn(dir); }
};

struct OutputCase {
    const char* name;
    const char* before; // options and STUB ARCHIVE, in front of OUTPUT
    const char* disk1;  // with --span: the file OUTPUT is a copy of
};
const OutputCase kOutputCases[] = {
    {"image", "stub.exe in.zip", ""},
    {"spanned set", "--span 9000 set stub.exe in.zip", "set/disk1/"},
};

// A pipe gets the image, whole and in order, and stays a pipe. A reader drains it while the tool
// writes; the test holds a writer of its own open until the tool has ended, so the reader sees
// the end of the data only then, whatever the tool did.
TEST_F(MksfxOutput, WritesIntoAPipeAndLeavesItAPipe) {
    for (const OutputCase& c : kOutputCases) {
        SCOPED_TRACE(c.name);
        Run("rm -rf set made.exe pipe.exe && mkfifo pipe.exe");
        int reader = open((dir + "/pipe.exe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        int keeper = open((dir + "/pipe.exe").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(keeper, 0);
        ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
        Bytes drained;
        std::thread drain([reader, &drained] {
            uint8_t buffer[65536];
            ssize_t got;
            while ((got = read(reader, buffer, sizeof buffer)) > 0) {
                drained.insert(drained.end(), buffer, buffer + got);
            }
        });
        CommandResult made = MksfxHere(std::string(c.before) + " pipe.exe");
        close(keeper);
        drain.join();
        close(reader);
        EXPECT_EQ(made.status, 0) << made.err;
        struct stat info;
        ASSERT_EQ(stat((dir + "/pipe.exe").c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
        // The same command into a new file makes the same image.
        Bytes expected;
        if (*c.disk1 != '\0') {
            expected = ReadFileBytes(dir + "/" + c.disk1 + "pipe.EXE");
        } else {
            ASSERT_EQ(MksfxHere(std::string(c.before) + " made.exe").status, 0);
            expected = ReadFileBytes(dir + "/made.exe");
        }
        EXPECT_GT(expected.size(), size_t{TEST_STUB_SIZE});
        EXPECT_TRUE(drained == expected)
            << drained.size() << " bytes through the pipe, " << expected.size() << " in the file";
        EXPECT_EQ(Temporaries(), "");
    }
}

// A character device (a node with the numbers of /dev/null, made here) is written into and stays
// the device it was. Making a node needs root.
TEST_F(MksfxOutput, WritesIntoACharacterDeviceAndLeavesItADevice) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    for (const OutputCase& c : kOutputCases) {
        SCOPED_TRACE(c.name);
        Run("rm -rf set null.exe");
        ASSERT_EQ(mknod((dir + "/null.exe").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        CommandResult made = MksfxHere(std::string(c.before) + " null.exe");
        EXPECT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.err, "");
        struct stat info;
        ASSERT_EQ(stat((dir + "/null.exe").c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
        EXPECT_EQ(info.st_rdev, makedev(1, 3));
        EXPECT_EQ(Temporaries(), "");
    }
}

// Whether the run has gone as far as the case asks: its temporary is there and, for a set, a
// file is being written under a temporary name in the disk folder `inner` of its temporary folder.
bool TemporaryMade(const std::string& dir, const char* inner) {
    std::string found = TemporariesIn(dir);
    if (found.empty() || *inner == '\0') {
        return !found.empty();
    }
    return !TemporariesIn(dir + "/" + found.substr(0, found.find(' ')) + "/" + inner).empty();
}

// The run is held at a known point without any timing: the test traces the tool and stops it at
// each of its system calls until its temporary exists, then sends the signal and lets it go.
// `ignored`: the signal is ignored when the tool starts, as under nohup, and stays ignored.
struct InterruptCase {
    int signal;
    const char* arguments;
    const char* inner; // "" or the disk folder in whose temporary folder a file is being written
    bool ignored;
};

enum : int {
    TRACE_REFUSED = 125, // the child's exit status when the system lets no test trace it
};

// Starts the tool traced, stopped before its first instruction; -1 when it could not be started
// so, with the child's status in `status`.
pid_t StartTraced(const std::string& dir, const std::string& arguments, const InterruptCase& c,
                  int& status) {
    std::vector<std::string> words = {MKSFX_PATH};
    for (size_t at = 0; at < arguments.size();) {
        size_t blank = std::min(arguments.find(' ', at), arguments.size());
        words.push_back(arguments.substr(at, blank - at));
        at = blank + 1;
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        for (int interrupt : {SIGINT, SIGTERM, SIGHUP}) {
            signal(interrupt, interrupt == c.signal && c.ignored ? SIG_IGN : SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int quiet = open("/dev/null", O_RDWR);
        if (chdir(dir.c_str()) != 0 || quiet < 0 || dup2(quiet, 1) < 0 || dup2(quiet, 2) < 0) {
            _exit(126);
        }
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(TRACE_REFUSED);
        }
        execv(MKSFX_PATH, argv.data());
        _exit(127);
    }
    status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        return -1;
    }
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_EXITKILL | PTRACE_O_TRACESYSGOOD);
    return child;
}

TEST_F(MksfxOutput, AnInterruptLeavesNoTemporaryBehind) {
    const char* image = "stub.exe in.zip out.exe";
    const char* set = "--span 4000 set stub.exe in.zip out.exe";
    const InterruptCase cases[] = {
        {SIGINT, image, "", false}, {SIGTERM, image, "", false},   {SIGHUP, image, "", false},
        {SIGTERM, set, "", false},  {SIGINT, set, "disk2", false}, {SIGHUP, set, "disk3", false},
        {SIGHUP, image, "", true},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + ": " + c.arguments + " " + c.inner +
                     (c.ignored ? " (ignored)" : ""));
        Run("rm -rf set out.exe");
        int status = 0;
        pid_t child = StartTraced(dir, c.arguments, c, status);
        if (child < 0 && WIFEXITED(status) && WEXITSTATUS(status) == TRACE_REFUSED) {
            GTEST_SKIP() << "this system does not let a test trace the tool";
        }
        ASSERT_GE(child, 0) << "the tool did not start: " << status;
        bool reached = false;
        // At each stop the tool is between two system calls: the signal comes when it goes on.
        while (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) == 0 &&
               waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
            if (TemporaryMade(dir, c.inner)) {
                reached = true;
                kill(child, c.signal);
                ptrace(PTRACE_DETACH, child, nullptr, nullptr);
                waitpid(child, &status, 0);
                break;
            }
        }
        EXPECT_TRUE(reached) << "the tool ended before its temporary was made";
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_TRUE(FileExists(dir + "/out.exe"));
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
                << "ended by its own signal: " << status;
            EXPECT_FALSE(FileExists(dir + "/out.exe"));
            EXPECT_FALSE(FileExists(dir + "/set"));
        }
        EXPECT_EQ(Temporaries(), "");
    }
}

} // namespace
