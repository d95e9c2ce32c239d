// The shell's program-wide state. It lives in the base because the engine reads some of it: the
// main dialog (owner of every box during a run) and the two cursors. The shell sets the rest at
// start-up.
#pragma once

#include "platform/win32.h"

struct UiStateData {
    HWND mainDialog; // null until the main dialog exists
    HCURSOR waitCursor;
    HCURSOR arrowCursor;
    char* preMessage;   // the pre-extraction message, a block of its own; null for none
    char* customTitle;  // 65 bytes, allocated by start-up before the engine reads the block
    char* creationText; // 512 bytes, likewise; shown by "-info"
    HINSTANCE instance;
    int dbcsMode;      // 1 on the double-byte code pages 874, 932, 936, 949 and 950
    HFONT dbcsFont;    // the dialog's font on those code pages; null when it could not be made
    int newShell;      // 1 on Windows 4 or later, which has the folder browser
    int autoMode;      // unzip at once and close when done
    int lastRunFailed; // the last run ended in a failure, an abort or a cancel: the process result
    int unzipDone;     // a run came to the archive's end: what an automatic start is for
    // The folder browser, looked up at run time: the program must start where the shell lacks it.
    HMODULE shell32;
    FARPROC pfnSHBrowseForFolder;
    FARPROC pfnSHGetMalloc;
    FARPROC pfnSHGetPathFromIDList;
};
extern UiStateData UiState;
