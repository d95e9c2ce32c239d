// The real start-up and main dialog with the meter's window class never registered, as when
// RegisterClassA fails: the dialog's template names that class, so the system cannot make the
// dialog.
//   dialog_probe [command line]   runs ExtractorMain and ends with its result
#include "shell/meter.h"
#include "shell/program.h"
#include "shell/program_name.h"

// Defined here, the linker takes this instead of the meter's own.
void RegisterMeterClass(HINSTANCE) {}

int main() {
    return ExtractorMain(GetModuleHandleA(nullptr), nullptr, SkipProgramName(GetCommandLineA()), 0);
}
