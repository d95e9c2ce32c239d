// Feeds arbitrary bytes to a whole start-up and extraction run as the program's own image: the
// record is taken from the bytes where its marker stands (as the program finds it in its own
// data), the image lies on a host drive in a temporary folder, and every box is answered the way
// that ends it soonest. Whatever the image, the run must end without touching memory it does not
// own, and nothing may appear anywhere but in the target folder.
#include "fuzz/run_harness.h"
#include "base/extract_state.h"
#include "base/records.h"
#include "platform/host/host_control.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Every box is answered Abort (also "not OK" for the insert prompt, and "not Yes" for the
// overwrite question), however many a run shows: each answer queues the next before it is given.
// A count of answers would run out on an archive that repeats a name often enough, and the boxes
// after it would take the double's default, OK, which asks for a missing disk again forever.
void AnswerAbort() {
    HostQueueMessageBoxAnswer(IDABORT, AnswerAbort);
}

// A spanned image is disk 1 of a set in a removable drive A:, its bytes both as the program and
// as the set's first archive file; every other disk asked for is missing. A single image is a
// file on the fixed drive C:.
void PlaceImage(const uint8_t* data, size_t size) {
    if (ParameterRecord.flags & SF_SPANNED) {
        HostMapDrive('A', HarnessPath("drive"));
        HostSetDriveType('A', DRIVE_REMOVABLE);
        HostSetVolumeLabel('A', "PKBACK# 001");
        PlaceFile("drive/SETUP.EXE", data, size);
        PlaceFile("drive/SETUP.ZIP", data, size);
        std::strcpy(ExtractState.programPath, "A:\\SETUP.EXE");
    } else {
        PlaceFile("drive/pack.exe", data, size);
        std::strcpy(ExtractState.programPath, "C:\\pack.exe");
    }
    AnswerAbort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitHarness("kolbex-run-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginInput();
    LoadRecord(data, size);
    PlaceImage(data, size);
    RunImage();
    EndInput();
    return 0;
}
