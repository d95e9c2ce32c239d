// The process entry and the program's main routine: start-up in its fixed order, the gates that
// can end the program before the dialog, the main dialog, and the release of everything after it.
#pragma once

#include "platform/win32.h"

// The image's entry point; there is no run-time start-up before it. Never returns.
extern "C" void ProgramEntry();

// Answers the process result: PROCESS_FAILED when the program ends after a failure, an abort or a
// cancel, or without its dialog's run (base/failure.h); else PROCESS_OK. previous and showCommand
// are not read.
int ExtractorMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand);
