// A test program that carries the parameter record, as the product does, and runs the engine over
// its own image on the real platform: start-up, then one extraction run, with no dialog around it.
// Images are made from it with mksfx.
//   run_engine FOLDER [PASSWORD]
// prints "start <code>" when start-up unwound (its code is also the exit code), else
// "run <code> files <count>" and exits with the run's code. Every box the engine shows is a real
// box without an owner, which the tests answer through the UI driver.
#include "engine/archive_walk.h"
#include "engine/engine_start.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "base/progress_state.h"
#include "base/ui_state.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

namespace {

char FormatBuffer[FORMAT_BUFFER_SIZE];
char CustomTitle[CUSTOM_TITLE_SIZE];
char CreationText[CREATION_TEXT_SIZE];

int StartBody(void*) {
    InitEngine();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Plain line feeds, so that the test scripts read the lines as written.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 2 || argc > 3 || std::strlen(argv[1]) >= sizeof ExtractState.targetFolder) {
        std::fprintf(stderr, "usage: run_engine FOLDER [PASSWORD]\n");
        return 64;
    }
    GetModuleFileNameA(nullptr, ExtractState.programPath, sizeof ExtractState.programPath);
    UiState.customTitle = CustomTitle;
    UiState.creationText = CreationText;
    UiState.waitCursor = LoadCursorA(nullptr, IDC_WAIT);
    UiState.arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    MessageTable.formatBuffer = FormatBuffer;

    const int started = RunUnderRecoveryPoint(StartBody, nullptr);
    if (started != 0) {
        std::printf("start %d\n", started);
        std::fflush(stdout);
        return started;
    }
    if (argc == 3) {
        // A block of its own, as the password dialog makes it: the engine wipes and frees it.
        const size_t size = std::strlen(argv[2]) + 1;
        char* password = static_cast<char*>(GlobalLock(GlobalAlloc(GMEM_FIXED, size)));
        std::memcpy(password, argv[2], size);
        ExtractState.password = password;
    }
    std::snprintf(ExtractState.targetFolder, sizeof ExtractState.targetFolder, "%s", argv[1]);
    ProgressState.bytesDone = 0;
    ProgressState.bytesAtUpdate = 0;
    ExtractState.fileCount = 0;
    const int code = RunExtraction();
    std::printf("run %d files %d\n", code, static_cast<int>(ExtractState.fileCount));
    std::fflush(stdout);
    ShutdownEngine();
    return code;
}
