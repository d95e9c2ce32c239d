// The shell's program-wide state. The engine reads the dialog window (owner of its boxes) and the
// two cursors.
#pragma once

#include "platform/win32.h"

struct UiStateData {
    HWND mainDialog; // null until the main dialog exists
    HCURSOR waitCursor;
    HCURSOR arrowCursor;
};
extern UiStateData UiState;
