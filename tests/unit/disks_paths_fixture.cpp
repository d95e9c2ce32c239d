/*
 * Gives each host-folder test a fresh temporary folder, with helpers that lay out, read back and
 * list files below it. SetUp resets the host layer, message table and program records and sets the
 * current disk to 1 before making the folder. RunGuarded passes a plain function through a void
 * pointer to RunUnderRecoveryPoint.
 */
#include "tests/unit/disks_paths_fixture.h"

#include "base/extract_state.h"
#include "tests/support/program_records.h"
#include "base/failure.h"
#include "base/progress_state.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/support/test_messages.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void HostFolderTest::SetUp() {
    HostReset();
    LoadMessageTableForTests();
    ResetProgramRecords();
    ExtractState.currentDisk = 1;
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/kolbex_disks_paths_XXXXXX";
    char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
}

void HostFolderTest::TearDown() {
    HostReset(); // closes what a test left open before its files go
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string HostFolderTest::Host(const std::string& relative) const {
    // An empty relative path answers the root itself, with no trailing slash.
    return relative.empty() ? root_ : root_ + "/" + relative;
}

void HostFolderTest::MakeFolder(const std::string& relative) const {
    fs::create_directories(Host(relative));
}

void HostFolderTest::WriteFile(const std::string& relative, const std::string& content) const {
    // Missing parent folders are made first, so "a/b/c.txt" is written in one call.
    fs::create_directories(fs::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << content;
}

std::string HostFolderTest::ReadFile(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool HostFolderTest::Exists(const std::string& relative) const {
    // symlink_status makes a dangling link still count as existing.
    return fs::exists(fs::symlink_status(Host(relative)));
}

std::set<std::string> HostFolderTest::Tree(const std::string& relative) const {
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Host(relative))) {
        // Paths are relative to root_, not to the folder walked.
        found.insert(fs::relative(entry.path(), root_).string());
    }
    return found;
}

namespace {

int CallBody(void* body) {
    // The pointer is cast back to the function type RunGuarded passed in.
    reinterpret_cast<void (*)()>(body)();
    return 0;
}

} // namespace

int RunGuarded(void (*body)()) {
    return RunUnderRecoveryPoint(CallBody, reinterpret_cast<void*>(body));
}
