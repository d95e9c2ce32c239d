// Where the creating tool writes: an OUTPUT that exists and is no regular file (a pipe, a device)
// is written into as it is, never replaced by a file; a symbolic link is followed as cp follows
// it and stays a link; a new file gets the permissions the umask leaves; a spanned set and its
// OUTPUT appear together or not at all; and a run ended by a signal leaves no temporary file or
// folder behind.
#include "tests/unit/mksfx_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The names in a folder that hold "mksfx-": what a run leaves when it is cut short.
std::string TemporariesIn(const std::string& folder) {
    std::string found;
    DIR* listing = opendir(folder.c_str());
    while (dirent* item = listing != nullptr ? readdir(listing) : nullptr) {
        if (std::string(item->d_name).find("mksfx-") != std::string::npos) {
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

// Both ends of a named pipe for the test: a reader that blocks until data comes, and a writer of
// its own (the keeper), so that the reader sees the end only when the keeper is closed too.
bool OpenPipe(const std::string& path, int& reader, int& keeper) {
    reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    keeper = reader >= 0 ? open(path.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    return keeper >= 0 && fcntl(reader, F_SETFL, 0) == 0;
}

// A pipe gets the image, whole and in order, and stays a pipe. A reader drains it while the tool
// writes; the test holds a writer of its own open until the tool has ended, so the reader sees
// the end of the data only then, whatever the tool did.
bool IsLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string LinkText(const std::string& path) {
    char text[4096];
    ssize_t length = readlink(path.c_str(), text, sizeof text);
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

unsigned ModeOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
}

// OUTPUT named as it is, or through a chain of two links in another folder, which must stay
// links: `output` is the name given, `leadsTo` the special file it ends at.
struct Through {
    const char* name;
    const char* links; // shell commands that make the links
    const char* output;
};
const Through kThrough[] = {
    {"named as it is", ":", "special.exe"},
    {"through two links",
     "mkdir links && ln -s ../special.exe links/middle && "
     "ln -s middle links/out.exe",
     "links/out.exe"},
};

void ExpectLinksKept(const std::string& dir, const Through& t) {
    if (std::string(t.output) != "special.exe") {
        EXPECT_TRUE(IsLink(dir + "/links/out.exe")) << "the link was replaced";
        EXPECT_EQ(LinkText(dir + "/links/out.exe"), "middle");
        EXPECT_TRUE(IsLink(dir + "/links/middle")) << "the link in the middle was replaced";
        EXPECT_EQ(TemporariesIn(dir + "/links"), "");
    }
}

// The stem of the set's program: OUTPUT's base name before its extension.
std::string Stem(const char* output) {
    std::string base = output;
    base = base.substr(base.find_last_of('/') + 1);
    return base.substr(0, base.rfind('.'));
}

// A pipe gets the image, whole and in order, and stays a pipe. A reader drains it while the tool
// writes; the test holds a writer of its own open until the tool has ended, so the reader sees
// the end of the data only then, whatever the tool did.
TEST_F(MksfxOutput, WritesIntoAPipeAndLeavesItAPipe) {
    for (const Through& t : kThrough) {
        for (const OutputCase& c : kOutputCases) {
            SCOPED_TRACE(std::string(c.name) + ", " + t.name);
            Run("rm -rf set made.exe special.exe links && mkfifo special.exe && " +
                std::string(t.links));
            int reader, keeper;
            ASSERT_TRUE(OpenPipe(dir + "/special.exe", reader, keeper));
            Bytes drained;
            std::thread drain([reader, &drained] {
                uint8_t buffer[65536];
                ssize_t got;
                while ((got = read(reader, buffer, sizeof buffer)) > 0) {
                    drained.insert(drained.end(), buffer, buffer + got);
                }
            });
            CommandResult made = MksfxHere(std::string(c.before) + " " + t.output);
            close(keeper);
            drain.join();
            close(reader);
            EXPECT_EQ(made.status, 0) << made.err;
            struct stat info;
            ASSERT_EQ(lstat((dir + "/special.exe").c_str(), &info), 0);
            EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
            ExpectLinksKept(dir, t);
            // The same command into a new file makes the same image.
            Bytes expected;
            if (*c.disk1 != '\0') {
                expected = ReadFileBytes(dir + "/" + c.disk1 + Stem(t.output) + ".EXE");
            } else {
                ASSERT_EQ(MksfxHere(std::string(c.before) + " made.exe").status, 0);
                expected = ReadFileBytes(dir + "/made.exe");
            }
            EXPECT_GT(expected.size(), size_t{TEST_STUB_SIZE});
            EXPECT_TRUE(drained == expected) << drained.size() << " bytes through the pipe, "
                                             << expected.size() << " in the file";
            EXPECT_EQ(Temporaries(), "");
        }
    }
}

// A character device (a node with the numbers of /dev/null, made here) is written into and stays
// the device it was. Making a node needs root.
TEST_F(MksfxOutput, WritesIntoACharacterDeviceAndLeavesItADevice) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs root";
    }
    for (const Through& t : kThrough) {
        for (const OutputCase& c : kOutputCases) {
            SCOPED_TRACE(std::string(c.name) + ", " + t.name);
            Run("rm -rf set special.exe links && " + std::string(t.links));
            ASSERT_EQ(mknod((dir + "/special.exe").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
            CommandResult made = MksfxHere(std::string(c.before) + " " + t.output);
            EXPECT_EQ(made.status, 0) << made.err;
            EXPECT_EQ(made.err, "");
            struct stat info;
            ASSERT_EQ(lstat((dir + "/special.exe").c_str(), &info), 0);
            EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
            EXPECT_EQ(info.st_rdev, makedev(1, 3));
            ExpectLinksKept(dir, t);
            EXPECT_EQ(Temporaries(), "");
        }
    }
}

// A link (or a chain) that leads to a regular file: the file is written, through a temporary in
// its own folder, and keeps its permissions; the links stay as they were. A link to a folder, a
// folder and a link that leads nowhere are refused with one line naming what was given, and
// nothing changes.
TEST_F(MksfxOutput, FollowsALinkedOutputAsCpDoes) {
    struct LinkCase {
        const char* name;
        const char* make;     // run in a fresh folder with links/ and targets/ made
        const char* output;   // OUTPUT as given
        const char* written;  // the file that gets the image; "" when refused
        const char* said;     // on refusal: the line, after "mksfx: "
        const char* links[2]; // links that must stay as they are (names in links/)
    };
    const LinkCase cases[] = {
        {"a link to a regular file",
         "printf old > targets/real.exe && chmod 0750 targets/real.exe && "
         "ln -s ../targets/real.exe links/out.exe",
         "links/out.exe",
         "targets/real.exe",
         "",
         {"out.exe", nullptr}},
        {"a chain of two links",
         "printf old > targets/real.exe && chmod 0750 targets/real.exe && "
         "ln -s ../targets/real.exe links/middle && ln -s middle links/out.exe",
         "links/out.exe",
         "targets/real.exe",
         "",
         {"out.exe", "middle"}},
        {"a link to a folder",
         "mkdir targets/folder && ln -s ../targets/folder links/out.exe",
         "links/out.exe",
         "",
         "links/out.exe: is a folder; OUTPUT names the file to write",
         {"out.exe", nullptr}},
        {"a folder",
         "mkdir targets/folder",
         "targets/folder",
         "",
         "targets/folder: is a folder; OUTPUT names the file to write",
         {nullptr, nullptr}},
        {"a folder named with a slash",
         "mkdir targets/folder",
         "targets/folder/",
         "",
         "targets/folder/: is a folder; OUTPUT names the file to write",
         {nullptr, nullptr}},
        {"a dangling link",
         "ln -s ../targets/none.exe links/out.exe",
         "links/out.exe",
         "",
         "links/out.exe: is a symbolic link to '../targets/none.exe', which does not exist; "
         "not writing through it",
         {"out.exe", nullptr}},
        {"a chain that ends nowhere",
         "ln -s ../targets/none.exe links/middle && ln -s middle links/out.exe",
         "links/out.exe",
         "",
         "links/out.exe: leads to the symbolic link 'links/middle', whose target "
         "'../targets/none.exe' does not exist; not writing through it",
         {"out.exe", "middle"}},
    };
    for (const LinkCase& l : cases) {
        for (const OutputCase& c : kOutputCases) {
            SCOPED_TRACE(std::string(l.name) + ", " + c.name);
            Run("rm -rf set made.exe links targets && mkdir links targets && " +
                std::string(l.make));
            const std::string listed = Run("ls -AR links targets").out;
            std::vector<std::string> linked;
            for (const char* link : l.links) {
                if (link != nullptr) {
                    linked.push_back(LinkText(dir + "/links/" + link));
                }
            }
            CommandResult made = MksfxHere(std::string(c.before) + " " + l.output);
            for (size_t i = 0; i < linked.size(); ++i) {
                std::string link = dir + "/links/" + l.links[i];
                EXPECT_TRUE(IsLink(link)) << l.links[i] << " was replaced";
                EXPECT_EQ(LinkText(link), linked[i]);
            }
            if (*l.written == '\0') {
                EXPECT_EQ(made.status, 1);
                EXPECT_EQ(made.err, "mksfx: " + std::string(l.said) + "\n");
                EXPECT_FALSE(FileExists(dir + "/set"));
                EXPECT_EQ(Run("ls -AR links targets").out, listed);
            } else {
                EXPECT_EQ(made.status, 0) << made.err;
                Bytes expected;
                if (*c.disk1 != '\0') {
                    expected = ReadFileBytes(dir + "/" + c.disk1 + "out.EXE");
                } else {
                    ASSERT_EQ(MksfxHere(std::string(c.before) + " made.exe").status, 0);
                    expected = ReadFileBytes(dir + "/made.exe");
                }
                EXPECT_GT(expected.size(), size_t{TEST_STUB_SIZE});
                EXPECT_TRUE(ReadFileBytes(dir + "/" + l.written) == expected);
                EXPECT_EQ(ModeOf(dir + "/" + l.written), 0750u) << "its permissions were lost";
            }
            EXPECT_EQ(TemporariesIn(dir + "/links") + TemporariesIn(dir + "/targets") +
                          Temporaries(),
                      "");
        }
    }
}

// The set's folder DIR, named as it is or with a slash at its end, and reached through a link or
// not: the set goes where it leads, and a link stays. A link that leads nowhere is refused.
TEST_F(MksfxOutput, PutsASetWhereItsFolderLeads) {
    struct FolderCase {
        const char* make; // run in a fresh folder
        const char* folder;
    };
    const FolderCase cases[] = {
        {":", "real"},
        {":", "real/"},
        {"mkdir real", "real/"},
        {"mkdir real && ln -s real linked", "linked"},
        {"mkdir real && ln -s real linked", "linked/"},
    };
    for (const FolderCase& f : cases) {
        SCOPED_TRACE(std::string(f.make) + "; DIR " + f.folder);
        Run("rm -rf real linked out.exe && " + std::string(f.make));
        CommandResult made =
            MksfxHere("--span 9000 " + std::string(f.folder) + " stub.exe in.zip out.exe");
        EXPECT_EQ(made.status, 0) << made.err;
        EXPECT_TRUE(FileExists(dir + "/real/disk1/out.EXE"));
        EXPECT_EQ(FileExists(dir + "/linked"), IsLink(dir + "/linked")) << "the link was replaced";
        EXPECT_EQ(Temporaries(), "");
    }
    Run("ln -s nowhere dangling");
    CommandResult refused = MksfxHere("--span 9000 dangling stub.exe in.zip other.exe");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "mksfx: dangling: is a symbolic link to 'nowhere', which does not "
                           "exist; not writing through it\n");
    EXPECT_TRUE(IsLink(dir + "/dangling"));
    // In a chain, the link whose target is missing is named, with that target.
    Run("mkdir chain && ln -s nowhere/x chain/dang && ln -s dang chain/dang2");
    refused = MksfxHere("--span 9000 chain/dang2 stub.exe in.zip other.exe");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "mksfx: chain/dang2: leads to the symbolic link 'chain/dang', whose "
                           "target 'nowhere/x' does not exist; not writing through it\n");
    EXPECT_FALSE(FileExists(dir + "/other.exe"));
    EXPECT_EQ(Temporaries(), "");
}

// OUTPUT that names an input only once the input is open: a descriptor of the tool itself, through
// /proc/self/fd, /dev/stdout or a link to them. The inputs are compared as they were opened. A
// standard descriptor closed at the start is never handed to an input, and named as OUTPUT it is
// refused, whatever the name: the image would go nowhere. With standard error closed the refusal
// cannot be read, and the status says it. /dev/null named as itself still takes the image.
TEST_F(MksfxOutput, AnOutputThatNamesAnOpenInputIsRefused) {
    struct OpenCase {
        const char* name;
        const char* output;
        const char* around; // shell redirections for the tool
        int status;
        const char* said; // the line, after "mksfx: "; "" when nothing is said
    };
    const OpenCase cases[] = {
        {"the archive as descriptor 3", "/proc/self/fd/3", "", 1,
         "/proc/self/fd/3: is the same file as in.zip; choose another OUTPUT"},
        {"a link to descriptor 3", "fd3", "", 1,
         "fd3: is the same file as in.zip; choose another OUTPUT"},
        {"standard output closed, a link to descriptor 1", "so", ">&-", 1,
         "so: is standard output, which was closed when mksfx started; choose another OUTPUT"},
        {"standard output closed, /dev/stdout", "/dev/stdout", ">&-", 1,
         "/dev/stdout: is standard output, which was closed when mksfx started; choose another "
         "OUTPUT"},
        {"standard output closed, /proc/self/fd/1", "/proc/self/fd/1", ">&-", 1,
         "/proc/self/fd/1: is standard output, which was closed when mksfx started; choose "
         "another OUTPUT"},
        {"standard error closed, /dev/stderr", "/dev/stderr", "2>&-", 1, ""},
        {"standard input closed, /dev/stdin", "/dev/stdin", "<&-", 1,
         "/dev/stdin: is standard input, which was closed when mksfx started; choose another "
         "OUTPUT"},
        {"all three closed, /dev/null", "/dev/null", "<&- >&- 2>&-", 0, ""},
    };
    Run("ln -s /proc/self/fd/1 so && ln -s /proc/self/fd/3 fd3");
    const Bytes stub = ReadFileBytes(dir + "/stub.exe");
    const Bytes archive = ReadFileBytes(dir + "/in.zip");
    for (const OpenCase& o : cases) {
        for (const OutputCase& c : kOutputCases) {
            SCOPED_TRACE(std::string(o.name) + ", " + c.name);
            Run("rm -rf set");
            // Only the standard descriptors are open, so the first file opened is descriptor 3.
            CommandResult made =
                RunCommand("cd " + P("") + " && exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- && " +
                           MKSFX_PATH + " " + c.before + " " + o.output + " " + o.around);
            EXPECT_EQ(made.status, o.status) << made.err;
            EXPECT_EQ(made.err, *o.said == '\0' ? "" : "mksfx: " + std::string(o.said) + "\n");
            EXPECT_TRUE(ReadFileBytes(dir + "/in.zip") == archive) << "the archive was written";
            EXPECT_TRUE(ReadFileBytes(dir + "/stub.exe") == stub) << "the stub was written";
            EXPECT_EQ(FileExists(dir + "/set"), o.status == 0 && *c.disk1 != '\0');
            EXPECT_EQ(Temporaries(), "");
        }
    }
}

// A name as long as the file system takes (255 bytes) for OUTPUT, new or replaced, and for DIR:
// the temporaries beside them must not be longer.
TEST_F(MksfxOutput, TakesNamesAsLongAsTheFileSystemTakes) {
    const std::string output = std::string(251, 'o') + ".exe";
    const std::string folder(255, 's');
    const std::string program = std::string(251, 'o') + ".EXE";
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "OUTPUT replaced" : "OUTPUT new");
        Run("rm -rf " + folder + " " + output + (replaced ? " && printf old > " + output : ""));
        CommandResult image = MksfxHere("stub.exe in.zip " + output);
        EXPECT_EQ(image.status, 0) << image.err;
        const Bytes made = ReadFileBytes(dir + "/" + output);
        EXPECT_GT(made.size(), size_t{TEST_STUB_SIZE});
        CommandResult set = MksfxHere("--span 9000 " + folder + " stub.exe in.zip " + output);
        EXPECT_EQ(set.status, 0) << set.err;
        EXPECT_TRUE(FileExists(dir + "/" + folder + "/disk2/label"));
        EXPECT_EQ(ReadFileBytes(dir + "/" + output),
                  ReadFileBytes(dir + "/" + folder + "/disk1/" + program));
        EXPECT_EQ(Temporaries(), "");
    }
}

// A new file (and a set's folders) gets what the umask leaves of 0666 (0777), as a file that any
// other tool makes; a file written over keeps its own permissions.
TEST_F(MksfxOutput, MakesANewOutputAsTheUmaskSays) {
    struct ModeCase {
        const char* umask;
        unsigned before; // an existing OUTPUT's permissions; 0: none
        unsigned file, folder;
    };
    const ModeCase cases[] = {
        {"022", 0, 0644, 0755}, {"077", 0, 0600, 0700},    {"0", 0, 0666, 0777},
        {"027", 0, 0640, 0750}, {"022", 0700, 0700, 0755}, {"0", 0604, 0604, 0777},
    };
    for (const ModeCase& m : cases) {
        for (const OutputCase& c : kOutputCases) {
            char before[16];
            std::snprintf(before, sizeof before, "%04o", m.before);
            SCOPED_TRACE(std::string("umask ") + m.umask + ", " + c.name + ", before " + before);
            Run("rm -rf set out.exe");
            if (m.before != 0) {
                Run("printf old > out.exe");
                ASSERT_EQ(chmod((dir + "/out.exe").c_str(), m.before), 0);
            }
            CommandResult made = RunCommand("cd " + P("") + " && umask " + m.umask + " && " +
                                            MKSFX_PATH + " " + c.before + " out.exe");
            ASSERT_EQ(made.status, 0) << made.err;
            EXPECT_EQ(ModeOf(dir + "/out.exe"), m.file);
            if (*c.disk1 != '\0') {
                EXPECT_EQ(ModeOf(dir + "/set"), m.folder);
                EXPECT_EQ(ModeOf(dir + "/set/disk2"), m.folder);
                EXPECT_EQ(ModeOf(dir + "/set/disk1/out.EXE"), m.folder & 0666);
                EXPECT_EQ(ModeOf(dir + "/set/disk2/label"), m.folder & 0666);
            }
        }
    }
}

// Whether the run has gone as far as the case asks. "": any temporary is there. "diskN": the
// set's temporary folder holds disk N's folder with its label, its other files to come. "OUTPUT":
// OUTPUT's temporary holds bytes, which it gets once the set is whole.
bool TemporaryMade(const std::string& dir, const std::string& inner) {
    std::string found = TemporariesIn(dir);
    if (inner.empty()) {
        return !found.empty();
    }
    for (size_t at = 0; at < found.size(); at = found.find(' ', at) + 1) {
        std::string name = found.substr(at, found.find(' ', at) - at);
        struct stat info;
        if (inner == "OUTPUT" ? stat((dir + "/" + name).c_str(), &info) == 0 &&
                                    S_ISREG(info.st_mode) && info.st_size > 0
                              : FileExists(dir + "/" + name + "/" + inner + "/label")) {
            return true;
        }
    }
    return false;
}

// The run is held at a known point without any timing: the test traces the tool and stops it at
// each of its system calls until its temporary exists, then sends the signal and lets it go.
// `ignored`: the signal is ignored when the tool starts, as under nohup, and stays ignored.
struct InterruptCase {
    int signal;
    const char* arguments;
    const char* inner; // how far the run goes before the signal: see TemporaryMade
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
        for (int interrupt : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, c.signal}) {
            signal(interrupt, interrupt == c.signal && c.ignored ? SIG_IGN : SIG_DFL);
        }
        // A signal that dumps a core does so as before; none is left in the folder.
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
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

enum TraceEnd { TRACE_REACHED, TRACE_ENDED_BEFORE, TRACE_NOT_ALLOWED, TRACE_NOT_STARTED };

// Runs the tool traced and stops it at each of its system calls until it has gone as far as
// TemporaryMade(dir, c.inner) says; there `act` runs, with the tool stopped between two system
// calls, and the tool goes on untraced to its end. `status`: how it ended.
template <typename Act>
TraceEnd RunTracedUntil(const std::string& dir, const InterruptCase& c, Act act, int& status) {
    status = 0;
    pid_t child = StartTraced(dir, c.arguments, c, status);
    if (child < 0) {
        return WIFEXITED(status) && WEXITSTATUS(status) == TRACE_REFUSED ? TRACE_NOT_ALLOWED
                                                                         : TRACE_NOT_STARTED;
    }
    while (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) == 0 &&
           waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        if (TemporaryMade(dir, c.inner)) {
            act(child);
            ptrace(PTRACE_DETACH, child, nullptr, nullptr);
            waitpid(child, &status, 0);
            return TRACE_REACHED;
        }
    }
    return TRACE_ENDED_BEFORE;
}

TEST_F(MksfxOutput, AnInterruptLeavesNoTemporaryBehind) {
    const char* image = "stub.exe in.zip out.exe";
    const char* set = "--span 4000 set stub.exe in.zip out.exe";
    const InterruptCase cases[] = {
        {SIGINT, image, "", false},
        {SIGTERM, image, "", false},
        {SIGHUP, image, "", false},
        {SIGTERM, set, "", false},
        {SIGINT, set, "disk2", false},
        {SIGHUP, set, "disk3", false},
        {SIGHUP, image, "", true},
        {SIGINT, set, "OUTPUT", false},
        {SIGTERM, set, "OUTPUT", true},
        {SIGPIPE, set, "disk2", false},
        // The other signals whose default is to end the process, a core dumped or not, and
        // that come from outside it.
        {SIGQUIT, image, "", false},
        {SIGQUIT, set, "disk2", false},
        {SIGALRM, image, "", false},
        {SIGUSR1, set, "OUTPUT", false},
        {SIGUSR2, image, "", false},
        {SIGVTALRM, set, "disk2", false},
        {SIGPROF, image, "", false},
        {SIGXCPU, set, "disk2", false},
        {SIGABRT, image, "", false},
        {SIGPOLL, set, "OUTPUT", false},
        {SIGPWR, image, "", false},
        {SIGSTKFLT, image, "", false},
        {SIGRTMIN, image, "", false},
        {SIGRTMAX, set, "disk2", false},
        {SIGQUIT, image, "", true},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + ": " + c.arguments + " " + c.inner +
                     (c.ignored ? " (ignored)" : ""));
        Run("rm -rf set out.exe ./*mksfx-*"); // each case fails on its own leftovers only
        int status = 0;
        // At each stop the tool is between two system calls: the signal comes when it goes on.
        TraceEnd end = RunTracedUntil(
            dir, c, [&c](pid_t child) { kill(child, c.signal); }, status);
        if (end == TRACE_NOT_ALLOWED) {
            GTEST_SKIP() << "this system does not let a test trace the tool";
        }
        ASSERT_NE(end, TRACE_NOT_STARTED) << "the tool did not start: " << status;
        const bool reached = end == TRACE_REACHED;
        EXPECT_TRUE(reached) << "the tool ended before its temporary was made";
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_TRUE(FileExists(dir + "/out.exe"));
            EXPECT_EQ(FileExists(dir + "/set"), c.arguments == set);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
                << "ended by its own signal: " << status;
            EXPECT_FALSE(FileExists(dir + "/out.exe"));
            EXPECT_FALSE(FileExists(dir + "/set"));
        }
        EXPECT_EQ(Temporaries(), "");
    }
}

// A spanned run that fails leaves DIR and OUTPUT as they were, whichever step fails.
// DIR is absent, or an empty folder with permissions of its own that it keeps.
struct SetFailure {
    const char* name;
    const char* command; // run in the test's folder; MKSFX is the tool
    const char* said;    // the line, after "mksfx: "; nullptr: the limit's signal ends the tool
};

void ExpectSetAsBefore(const std::string& dir, bool hadFolder) {
    EXPECT_EQ(FileExists(dir + "/set"), hadFolder);
    if (hadFolder) {
        EXPECT_EQ(ModeOf(dir + "/set"), 0750u);
        EXPECT_EQ(RunCommand("ls -A " + Quote(dir + "/set")).out, "") << "the set was left";
    }
    EXPECT_EQ(TemporariesIn(dir), "");
}

// OUTPUT that cannot be made, and a disk file that cannot be written (a file size limit: the
// write fails with EFBIG where the limit's signal is ignored). The message names the file as the
// user would find it, never the temporary.
TEST_F(MksfxOutput, AFailedSpannedRunLeavesNothing) {
    const SetFailure cases[] = {
        {"OUTPUT in a folder that does not exist",
         "MKSFX --span 9000 set stub.exe in.zip missing/out.exe",
         "missing/out.exe: No such file or directory"},
        {"a disk file over the file size limit",
         "trap '' XFSZ && ulimit -f 1 && MKSFX --span 9000 set stub.exe in.zip out.exe",
         "set/disk1/out.EXE: File too large"},
        {"a disk file over the limit, --span-exe",
         "trap '' XFSZ && ulimit -f 1 && MKSFX --span 9000 set --span-exe stub.exe in.zip out.exe",
         "set/disk1/out.EXE: File too large"},
        {"a disk file over the limit, the limit's signal not ignored",
         "ulimit -c 0 && ulimit -f 1 && MKSFX --span 9000 set stub.exe in.zip out.exe", nullptr},
    };
    for (const SetFailure& f : cases) {
        for (bool hadFolder : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (hadFolder ? ", DIR an empty folder" : ""));
            Run("rm -rf set out.exe" + std::string(hadFolder ? " && mkdir -m 0750 set" : ""));
            std::string command = f.command;
            command.replace(command.find("MKSFX"), 5, MKSFX_PATH);
            CommandResult made = RunCommand("cd " + P("") + " && " + command);
            if (f.said != nullptr) {
                EXPECT_EQ(made.status, 1);
                EXPECT_EQ(made.err, "mksfx: " + std::string(f.said) + "\n");
            } else {
                EXPECT_EQ(made.status, 128 + SIGXFSZ) << made.err;
            }
            EXPECT_FALSE(FileExists(dir + "/out.exe"));
            ExpectSetAsBefore(dir, hadFolder);
        }
    }
    // Nothing was left that refuses the next run.
    EXPECT_EQ(MksfxHere("--span 9000 set stub.exe in.zip out.exe").status, 0);
}

// The last step, the rename of OUTPUT's finished temporary over OUTPUT, fails after the set was
// moved into DIR: the set is taken out again. The test traces the tool until OUTPUT's temporary
// is written, then puts a folder that is not empty where OUTPUT was, which no rename replaces.
TEST_F(MksfxOutput, ASetIsTakenBackWhenOutputCannotBeMovedIntoPlace) {
    for (bool hadFolder : {false, true}) {
        SCOPED_TRACE(hadFolder ? "DIR an empty folder" : "no DIR");
        Run("rm -rf set out.exe && printf old > out.exe" +
            std::string(hadFolder ? " && mkdir -m 0750 set" : ""));
        const InterruptCase untouched = {0, "--span 4000 set stub.exe in.zip out.exe", "OUTPUT",
                                         false};
        int status = 0;
        TraceEnd end = RunTracedUntil(
            dir, untouched, [this](pid_t) { Run("rm out.exe && mkdir -p out.exe/kept"); }, status);
        if (end == TRACE_NOT_ALLOWED) {
            GTEST_SKIP() << "this system does not let a test trace the tool";
        }
        ASSERT_NE(end, TRACE_NOT_STARTED) << "the tool did not start: " << status;
        const bool reached = end == TRACE_REACHED;
        EXPECT_TRUE(reached) << "the tool ended before OUTPUT's temporary was written";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_TRUE(FileExists(dir + "/out.exe/kept"));
        ExpectSetAsBefore(dir, hadFolder);
    }
}

// OUTPUT a pipe whose reader goes away while disk 1's program goes into it, after the set was
// written into its temporary folder: SIGPIPE ends the tool, and neither the set nor its temporary
// is left. The program is larger than a pipe holds, so the tool is still writing when the reader,
// having seen its first byte, closes.
TEST_F(MksfxOutput, APipeReaderThatGoesAwayLeavesNoSet) {
    Run("head -c 300000 /dev/urandom > d/big.bin && zip -q0 big.zip d/big.bin && mkfifo pipe.exe");
    int reader, keeper;
    ASSERT_TRUE(OpenPipe(dir + "/pipe.exe", reader, keeper));
    // The tool's end closes the test's writer, so that the reader never waits on a tool that
    // wrote nothing.
    CommandResult made;
    std::thread tool([this, &made, keeper] {
        made = MksfxHere("--span 200000 set --span-exe stub.exe big.zip pipe.exe");
        close(keeper);
    });
    uint8_t first;
    EXPECT_EQ(read(reader, &first, 1), 1);
    close(reader);
    tool.join();
    EXPECT_EQ(made.status, 128 + SIGPIPE) << made.err;
    EXPECT_FALSE(FileExists(dir + "/set"));
    EXPECT_EQ(Temporaries(), "");
}

// DIR refused before OUTPUT is touched: a pipe OUTPUT that nobody reads is not even opened
// (opening it would wait for a reader), a file OUTPUT keeps its bytes. And an OUTPUT in DIR.
TEST_F(MksfxOutput, ARefusedSetFolderLeavesOutputAlone) {
    Run("mkdir set && : > set/kept && mkfifo pipe.exe && printf old > out.exe");
    for (const char* output : {"pipe.exe", "out.exe"}) {
        SCOPED_TRACE(output);
        CommandResult made = RunCommand("cd " + P("") + " && timeout 60 " + MKSFX_PATH +
                                        " --span 9000 set stub.exe in.zip " + output);
        EXPECT_EQ(made.status, 1);
        EXPECT_EQ(made.err, "mksfx: set: exists and is not an empty folder\n");
    }
    EXPECT_EQ(ReadFileBytes(dir + "/out.exe"), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(Temporaries(), "");
    // OUTPUT in DIR, an empty folder that the set takes the place of, is refused as such.
    Run("rm -rf set && mkdir set");
    CommandResult inside = MksfxHere("--span 9000 set stub.exe in.zip set/out.exe");
    EXPECT_EQ(inside.status, 1);
    EXPECT_EQ(inside.err, "mksfx: set/out.exe: is in DIR set, which the set fills; choose OUTPUT "
                          "outside it\n");
    EXPECT_EQ(Run("ls -A set").out, "");
}

// OUTPUT that names DIR itself, however the two are spelled, is refused before anything is
// written: the set's folder would stand where OUTPUT goes. A link to DIR's name, which does not
// exist yet, and a DIR that exists (an empty folder) are refused as any OUTPUT of their kind.
TEST_F(MksfxOutput, AnOutputThatIsTheSetFolderIsRefused) {
    struct SameCase {
        const char* make;   // run in the test's folder first
        const char* folder; // DIR; "@" stands for the test's folder
        const char* output; // as DIR
        const char* said;   // the line, after "mksfx: " and OUTPUT; nullptr: OUTPUT is DIR
    };
    const SameCase cases[] = {
        {":", "same", "same", nullptr},
        {":", "same/", "same", nullptr},
        {":", "same", "./same", nullptr},
        {":", "same", "@/same", nullptr},
        {":", "@/same/", "same", nullptr},
        {"mkdir x", "same", "x/../same", nullptr},
        {"ln -s same linked", "same", "linked",
         ": is a symbolic link to 'same', which does not exist; not writing through it"},
        {"mkdir same", "same", "same", ": is a folder; OUTPUT names the file to write"},
    };
    auto here = [this](const char* path) {
        return *path == '@' ? dir + (path + 1) : std::string(path);
    };
    for (const SameCase& c : cases) {
        const std::string folder = here(c.folder), output = here(c.output);
        SCOPED_TRACE(std::string(c.make) + "; DIR " + folder + ", OUTPUT " + output);
        Run("rm -rf same x linked && " + std::string(c.make));
        const std::string listed = Run("ls -AR").out;
        // Under a file size limit that the stub alone is over: a run that wrote the set before
        // it refused would say so.
        CommandResult made =
            RunCommand("cd " + P("") + " && trap '' XFSZ && ulimit -f 1 && " + MKSFX_PATH +
                       " --span 9000 " + Quote(folder) + " stub.exe in.zip " + Quote(output));
        const std::string said =
            c.said != nullptr
                ? c.said
                : ": is DIR " + folder + " itself, where the set goes; choose another OUTPUT";
        EXPECT_EQ(made.status, 1);
        EXPECT_EQ(made.err, "mksfx: " + output + said + "\n");
        EXPECT_EQ(Run("ls -AR").out, listed);
    }
}

} // namespace
