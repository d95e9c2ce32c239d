// Feeds arbitrary bytes to a whole start-up and extraction run as the program's own image: the
// record is taken from the bytes where its marker stands (as the program finds it in its own
// data), the image lies on a host drive in a temporary folder, and every box is answered the way
// that ends it soonest. Whatever the image, the run must end without touching memory it does not
// own, and nothing may appear anywhere but in the target folder.
#include "engine/archive_walk.h"
#include "engine/engine_start.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/io_buffers.h"
#include "base/message_table.h"
#include "base/progress_state.h"
#include "base/records.h"
#include "base/ui_state.h"
#include "platform/host/host_control.h"
#include "tests/support/program_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// base/ holds only drive/, the host folder of the drives; anything else that appears in either
// is a file written outside the target folder.
std::string gBase;
std::string gDrive;
const char kPassword[] = "fuzz";
const ParameterRecordData kStartRecord = ParameterRecord;

// More answers than any run can ask for: a prompt for a disk is answered with Abort (which is
// also "not OK" for the insert prompt), so that no prompt can repeat forever.
const int kAnswers = 64;

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The program reads its record from its data, where the creating tool wrote it.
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

void ResetRecords() {
    ResetProgramRecords();
    GiveShellBuffers();
}

// A spanned image is disk 1 of a set in a removable drive A:, its bytes both as the program and
// as the set's first archive file; every other disk asked for is missing. A single image is a
// file on the fixed drive C:.
void PlaceImage(const uint8_t* data, size_t size) {
    HostReset();
    if (ParameterRecord.flags & SF_SPANNED) {
        HostMapDrive('A', gDrive);
        HostSetDriveType('A', DRIVE_REMOVABLE);
        HostSetVolumeLabel('A', "PKBACK# 001");
        WriteFile(gDrive + "/SETUP.EXE", data, size);
        WriteFile(gDrive + "/SETUP.ZIP", data, size);
        std::strcpy(ExtractState.programPath, "A:\\SETUP.EXE");
    } else {
        WriteFile(gDrive + "/pack.exe", data, size);
        std::strcpy(ExtractState.programPath, "C:\\pack.exe");
    }
    HostMapDrive('C', gDrive);
    for (int i = 0; i < kAnswers; ++i) {
        HostQueueMessageBoxAnswer(IDABORT);
    }
}

int StartBody(void*) {
    InitEngine();
    return 0;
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
        std::strcpy(ExtractState.targetFolder, "C:\\out");
        RunExtraction();
    }
    ShutdownEngine();
    FreeStartupBlocks();
}

void CheckNothingOutsideTheTarget() {
    for (const fs::directory_entry& item : fs::directory_iterator(gBase)) {
        if (item.path().filename() != "drive") {
            std::fprintf(stderr, "created outside the drive: %s\n", item.path().c_str());
            std::abort();
        }
    }
    for (const fs::directory_entry& item : fs::directory_iterator(gDrive)) {
        const std::string name = item.path().filename().string();
        if (name != "out" && name != "pack.exe" && name != "SETUP.EXE" && name != "SETUP.ZIP") {
            std::fprintf(stderr, "created outside the target folder: %s\n", item.path().c_str());
            std::abort();
        }
    }
}

void Clear() {
    std::error_code ignored;
    for (const fs::directory_entry& item : fs::directory_iterator(gDrive)) {
        fs::remove_all(item.path(), ignored);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "kolbex-run-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    gBase = pattern;
    gDrive = gBase + "/drive";
    fs::create_directory(gDrive);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(gBase, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetRecords();
    LoadRecord(data, size);
    PlaceImage(data, size);
    RunImage();
    HostReset(); // closes whatever the run left open before the folder goes
    CheckNothingOutsideTheTarget();
    Clear();
    return 0;
}
