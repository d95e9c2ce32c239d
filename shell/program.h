// The process entry and the program's main routine: start-up in its fixed order, the gates that
// can end the program before the dialog, the main dialog, and the release of everything after it.
#pragma once

#include "platform/win32.h"

// The image's entry point; there is no run-time start-up before it. Never returns.
extern "C" void ProgramEntry();

// Returns 0 on every path. previous and showCommand are not read.
int ExtractorMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand);

// Rewrites the last component of the path in place in its long form; the folder part stays. The
// buffer holds 261 bytes; a long form that would not fit leaves the path as it was.
void ExpandLongFileName(char* path);
