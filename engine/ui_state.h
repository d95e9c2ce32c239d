// The shell's program-wide state. It lives in the base because the engine reads some of it: the
// main dialog (owner of every box during a run) and the two cursors. The shell sets the rest at
// start-up.
#pragma once

#include "platform/win32.h"

struct UiStateData {
    HWND mainDialog; // null until the main dialog exists
    HCURSOR waitCursor;
    HCURSOR arrowCursor;
};
extern UiStateData UiState;
