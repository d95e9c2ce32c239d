#include "fuzz/run_harness.h"

#include "engine/archive_walk.h"
#include "engine/engine_start.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/records.h"
#include "platform/host/host_control.h"
#include "tests/support/program_records.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kPassword[] = "fuzz";
const char kTarget[] = "drive/out";
const ParameterRecordData kStartRecord = ParameterRecord;

std::string gBase;

// What the harness put in place, by path relative to gBase: a file's bytes, or a folder.
struct Placed {
    bool folder;
    std::vector<uint8_t> bytes;
};
std::map<std::string, Placed> gPlaced;

void Fail(const char* what, const fs::path& path) {
    std::fprintf(stderr, "%s: %s\n", what, path.c_str());
    std::abort();
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

bool UnderTarget(const std::string& relative) {
    const size_t length = sizeof kTarget - 1;
    return relative.compare(0, length, kTarget) == 0 &&
           (relative.size() == length || relative[length] == '/');
}

// Every path of the tree, at any depth: what the run may have made is under the target; what
// the harness placed is there still, of the same kind and with the same bytes.
void CheckTree() {
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(gBase)) {
        const std::string relative = fs::relative(item.path(), gBase).generic_string();
        if (UnderTarget(relative)) {
            continue;
        }
        const auto placed = gPlaced.find(relative);
        if (placed == gPlaced.end()) {
            Fail("created outside the target folder", item.path());
        }
        const fs::file_status status = item.symlink_status();
        const bool same = placed->second.folder ? fs::is_directory(status)
                                                : fs::is_regular_file(status) &&
                                                      ReadAll(item.path()) == placed->second.bytes;
        if (!same) {
            Fail("changed outside the target folder", item.path());
        }
    }
    for (const auto& placed : gPlaced) {
        if (!fs::exists(fs::symlink_status(gBase + "/" + placed.first))) {
            Fail("removed outside the target folder", placed.first);
        }
    }
}

void Clear() {
    std::error_code ignored;
    for (const fs::directory_entry& item : fs::directory_iterator(gBase)) {
        fs::remove_all(item.path(), ignored);
    }
    gPlaced.clear();
}

int StartBody(void*) {
    InitEngine();
    return 0;
}

// Every input makes, writes, reads and removes a few files and folders: in a memory file system
// that costs a fraction of what a disk's costs, so the fuzzer runs several times as many inputs.
// TMPDIR, when set, still decides.
fs::path TemporaryRoot() {
    std::error_code ignored;
    if (std::getenv("TMPDIR") == nullptr && fs::is_directory("/dev/shm", ignored) &&
        access("/dev/shm", W_OK | X_OK) == 0) {
        return "/dev/shm";
    }
    return fs::temp_directory_path();
}

// The process id in a folder name that InitHarness made for `name` (name-PID-XXXXXX, the tail
// from mkdtemp), or 0 when the name is not of that form.
pid_t FolderProcess(const std::string& leaf, const std::string& name) {
    const std::string prefix = name + "-";
    const size_t tail = sizeof "-XXXXXX" - 1;
    if (leaf.size() <= prefix.size() + tail || leaf.compare(0, prefix.size(), prefix) != 0 ||
        leaf[leaf.size() - tail] != '-') {
        return 0;
    }
    const std::string number = leaf.substr(prefix.size(), leaf.size() - tail - prefix.size());
    const std::string random = leaf.substr(leaf.size() - tail + 1);
    const bool ours = number.size() <= 9 &&
                      number.find_first_not_of("0123456789") == std::string::npos &&
                      std::all_of(random.begin(), random.end(),
                                  [](unsigned char c) { return std::isalnum(c) != 0; });
    return ours ? static_cast<pid_t>(std::stol(number)) : 0;
}

bool ProcessAlive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// A fuzzer that a crash, a timeout, an out-of-memory stop or a kill ended never reached its exit
// handler, and what it left in a memory file system holds memory until someone removes it; every
// replay of a crash's input leaves as much again. So each folder carries the id of the process
// that made it, and a folder of ours whose process is gone goes when the next fuzzer starts.
void RemoveEndedRunsFolders(const fs::path& root, const std::string& name) {
    std::error_code ignored;
    std::vector<fs::path> ended;
    for (const fs::directory_entry& item : fs::directory_iterator(root, ignored)) {
        const pid_t pid = FolderProcess(item.path().filename().string(), name);
        struct stat status;
        if (pid > 0 && pid != getpid() && lstat(item.path().c_str(), &status) == 0 &&
            S_ISDIR(status.st_mode) && status.st_uid == geteuid() && !ProcessAlive(pid)) {
            ended.push_back(item.path());
        }
    }
    for (const fs::path& folder : ended) {
        fs::remove_all(folder, ignored);
    }
}

} // namespace

void InitHarness(const char* name) {
    const fs::path root = TemporaryRoot();
    RemoveEndedRunsFolders(root, name);
    std::string pattern =
        (root / name).string() + "-" + std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    gBase = pattern;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(gBase, ignored);
    });
}

std::string HarnessPath(const std::string& relative) {
    return gBase + "/" + relative;
}

void BeginInput() {
    ResetProgramRecords();
    GiveShellBuffers();
    HostReset();
    Clear();
    PlaceFolder("drive");
    HostMapDrive('C', HarnessPath("drive"));
}

void LoadRecord(const uint8_t* data, size_t size) {
    ParameterRecord = kStartRecord;
    ParameterRecord.completeMark = 1;
    for (size_t i = 0; i + sizeof ParameterRecord <= size; ++i) {
        if (std::memcmp(data + i, kStartRecord.marker, sizeof kStartRecord.marker) == 0) {
            std::memcpy(&ParameterRecord, data + i, sizeof ParameterRecord);
            // The stub check allocates what the payload offset claims, up to 4 GB, and fails
            // on the short read when the image is shorter; one byte beyond the image fails the
            // same way without a sanitizer's allocator touching gigabytes.
            if (ParameterRecord.stubCrc != 0 && ParameterRecord.payloadOffset > size) {
                ParameterRecord.payloadOffset = static_cast<uint32_t>(size) + 1;
            }
            return;
        }
    }
}

void PlaceFile(const std::string& relative, const uint8_t* data, size_t size) {
    std::ofstream out(HarnessPath(relative), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    gPlaced[relative] = Placed{false, std::vector<uint8_t>(data, data + size)};
}

void PlaceFolder(const std::string& relative) {
    fs::create_directories(HarnessPath(relative));
    gPlaced[relative] = Placed{true, {}};
}

void RunImage() {
    if (RunUnderRecoveryPoint(StartBody, nullptr) == 0) {
        if (ParameterRecord.flags & SF_ASK_PASSWORD) {
            // A block of its own, as the password dialog makes it: the engine wipes and frees it.
            char* password =
                static_cast<char*>(GlobalLock(GlobalAlloc(GMEM_FIXED, sizeof kPassword)));
            std::memcpy(password, kPassword, sizeof kPassword);
            ExtractState.password = password;
        }
        // The choices that the main dialog hands the run, as the image sets them.
        ExtractState.overwriteNoPrompt = (ParameterRecord.flags & SF_OVERWRITE_NO_PROMPT) != 0;
        std::strcpy(ExtractState.targetFolder, "C:\\out");
        RunExtraction();
    }
    ShutdownEngine();
    FreeStartupBlocks();
}

void EndInput() {
    HostReset(); // closes whatever the run left open before the tree is read
    CheckTree();
    Clear();
}
