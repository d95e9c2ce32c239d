// Test control of the host layer, part of host_control.h: the program's start-up and its dialogs.
#pragma once

#include "platform/host/host_win32.h"

#include <cstdint>
#include <string>
#include <vector>

// Puts this area's scripted answers, injectors and records back to their start (HostReset).
void HostResetDialog();

// Puts the Unzip command's records back to their start (HostReset).
void HostResetUnzip();

// The Unzip command's calls (host_unzip.cpp). GetDlgItemTextA reads what SetDlgItemTextA last set
// on the control; EnableWindow keeps a state per window, enabled until told otherwise.
struct HostTimerCall {
    HWND window;
    UINT_PTR id;
    UINT elapse; // SetTimer; 0 for KillTimer
    int set;     // 1 for SetTimer, 0 for KillTimer
};
const std::vector<HostTimerCall>& HostTimerCalls();
// SetTimer answers 0 from now on, as when the system has no timer left.
void HostFailSetTimer(int fail);
// The window that GetLastActivePopup answers for any window; null (the default) answers the
// window asked about, as when none of its popups is up.
void HostSetLastActivePopup(HWND popup);
// EnableWindow calls in order, with the state each one set.
struct HostEnableCall {
    HWND window;
    BOOL enable;
};
const std::vector<HostEnableCall>& HostEnableCalls();

// Dialogs from templates (host_dialog.cpp). DialogBoxIndirectParamA reads the plain template as
// the dialog manager does, makes the dialog and one control per item (with the item's id and
// text), sends WM_SETFONT (when the template has a font) and WM_INITDIALOG to the procedure, and
// then hands the dialog to the test's script, the user. It answers the EndDialog result, or -1
// when dialog creation is made to fail or the script ended without EndDialog.
struct HostDialogItem {
    uint32_t style;
    int16_t x, y, width, height;
    uint16_t id;
    uint16_t classOrdinal; // 0x80 button, 0x81 edit, 0x82 static; 0 for a named class
    std::string className;
    std::string text; // ASCII of the UTF-16 text
};
struct HostDialogTemplate {
    uint32_t style;
    int16_t x, y, width, height;
    std::string title;
    uint16_t pointSize;
    std::string typeface;
    std::vector<HostDialogItem> items;
    size_t size; // bytes of the template up to the end of its last item
};
struct HostDialogRun {
    HWND owner;
    HINSTANCE instance;
    LPARAM initParam;
    HostDialogTemplate dialogTemplate;
    HWND dialog;        // null when creation failed
    INT_PTR result;     // what DialogBoxIndirectParamA answered
    LRESULT initAnswer; // the procedure's answer to WM_INITDIALOG
    int endCalls;       // EndDialog calls on this dialog
};
typedef void (*HostDialogScript)(HWND dialog, DLGPROC procedure);
// Runs for every dialog from now on until replaced; null ends each dialog at once with -1.
void HostSetDialogScript(HostDialogScript script);
// The next dialog cannot be created: -1 without calling the procedure.
void HostFailNextDialog();
const std::vector<HostDialogRun>& HostDialogRuns();
// Reads a template as DialogBoxIndirectParamA does; false when it is malformed within maxSize.
bool HostParseDialogTemplate(const void* data, size_t maxSize, HostDialogTemplate& parsed);

// EndDialog calls on any window, in order.
struct HostEndDialogCall {
    HWND dialog;
    INT_PTR result;
};
const std::vector<HostEndDialogCall>& HostEndDialogCalls();

// ShowWindow: a window is visible until hidden; every call is kept.
struct HostShowCall {
    HWND window;
    int command;
};
const std::vector<HostShowCall>& HostShowCalls();
bool HostWindowVisible(HWND window);

// PostMessageA puts the message into the queue that PeekMessageA empties, and keeps it here too.
const std::vector<MSG>& HostPostedMessages();

// GetWindowRect answers what the test set (all zero by default); GetSystemMetrics answers the
// screen size, 1024 by 768 unless set.
void HostSetWindowRect(HWND window, RECT rect);
void HostSetScreenSize(int width, int height);
struct HostWindowPosCall {
    HWND window;
    HWND insertAfter;
    int x, y, width, height;
    UINT flags;
};
const std::vector<HostWindowPosCall>& HostWindowPosCalls();
