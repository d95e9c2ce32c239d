// The real start-up and main dialog with one command swapped: Unzip reports a failure, as any
// failure outside an extraction run would (the password dialog's template lost, say). The failure
// belongs to the start-up recovery point, which lies below the system's dialog loop; the program
// must show the box and end with exit code 0 without jumping across that loop.
//   startup_probe [command line]   runs ExtractorMain; prints "returned" if it ever returns
#include "base/failure.h"
#include "shell/program.h"
#include "shell/program_name.h"
#include "shell/unzip_command.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

// Defined here, the linker takes these instead of the real command's file.
BOOL UnzipCommand(HWND) {
    FailWithMessage("Probe failure inside the main dialog");
}

BOOL MeterTimerTick(HWND, WPARAM) {
    return FALSE;
}

int main() {
    _setmode(_fileno(stdout), _O_BINARY);
    int result =
        ExtractorMain(GetModuleHandleA(nullptr), nullptr, SkipProgramName(GetCommandLineA()), 0);
    std::printf("returned %d\n", result);
    std::fflush(stdout);
    return 3;
}
