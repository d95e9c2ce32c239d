// Test control of the host layer, part of host_control.h: windows and their messages, what each
// window shows and where, timers, the cursor and the keyboard, window classes, dialogs and message
// boxes, painting and text output.
#pragma once

#include "platform/host/host_win32.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- Windows and their messages (host_window.cpp) ----

// Windows: a test makes the dialog (parent null) and its controls as distinct handles. A window
// may have a procedure, which DispatchMessageA and SendMessageA call; without one they only record.
HWND HostCreateWindow(HWND parent, int controlId, WNDPROC procedure);
void HostDestroyWindow(HWND window);

// The message queue that PeekMessageA empties, first in first out.
void HostQueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
size_t HostQueuedMessageCount();

// What the code did with the windows, in call order.
struct HostWindowCall {
    HWND window; // for SendDlgItemMessageA and SetDlgItemTextA: the control's handle, or null
    HWND dialog; // the dialog named by a ...DlgItem... call, else null
    int controlId;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Messages handed to DispatchMessageA and to TranslateMessage.
const std::vector<MSG>& HostDispatchedMessages();
const std::vector<MSG>& HostTranslatedMessages();
// Messages sent with SendMessageA and SendDlgItemMessageA.
const std::vector<HostWindowCall>& HostSentMessages();
// The wParam of every `message` sent to control `controlId` of `dialog`, in order: for example
// the meter positions set.
std::vector<WPARAM> HostSentParameters(HWND dialog, int controlId, UINT message);
// PostMessageA puts the message into the queue that PeekMessageA empties, and keeps it here too.
const std::vector<MSG>& HostPostedMessages();

// The text last set on a control with SetDlgItemTextA (or WM_SETTEXT); empty when none.
// GetDlgItemTextA reads it.
std::string HostControlText(HWND dialog, int controlId);
// How often SetDlgItemTextA was called.
int HostSetTextCount();

struct HostPaintCall {
    HWND window;
    int hadRect; // InvalidateRect: a rectangle was given
    BOOL erase;  // InvalidateRect: the erase flag
    int update;  // 1 for UpdateWindow, 0 for InvalidateRect
};
const std::vector<HostPaintCall>& HostPaintCalls();

// ---- What a window shows and where, timers, the cursor, the keyboard (host_window_state.cpp) ----

// ShowWindow: a window is visible until hidden; every call is kept.
struct HostShowCall {
    HWND window;
    int command;
};
const std::vector<HostShowCall>& HostShowCalls();
bool HostWindowVisible(HWND window);

// EnableWindow keeps a state per window, enabled until told otherwise; its calls in order, with
// the state each one set.
struct HostEnableCall {
    HWND window;
    BOOL enable;
};
const std::vector<HostEnableCall>& HostEnableCalls();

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

// The window that GetLastActivePopup answers for any window; null (the default) answers the
// window asked about, as when none of its popups is up.
void HostSetLastActivePopup(HWND popup);

// Timers are only recorded; none fires.
struct HostTimerCall {
    HWND window;
    UINT_PTR id;
    UINT elapse; // SetTimer; 0 for KillTimer
    int set;     // 1 for SetTimer, 0 for KillTimer
};
const std::vector<HostTimerCall>& HostTimerCalls();
// SetTimer answers 0 from now on, as when the system has no timer left.
void HostFailSetTimer(int fail);

// The cursor last made current with SetCursor.
HCURSOR HostCurrentCursor();

// Keyboard: every key is up after a reset.
void HostSetKeyDown(int virtualKey, bool down);

// ---- Window classes (host_window_class.cpp) ----

// Window classes registered since the reset, with their names copied.
struct HostWindowClass {
    WNDCLASSA fields;
    std::string name;
};
const std::vector<HostWindowClass>& HostWindowClasses();
// RegisterClassA answers 0 and registers nothing from now on, as when the system has no room.
void HostFailRegisterClass(bool fail);

// Makes a window of a registered class (names compare without regard to case) as a dialog
// manager does: a window of the window layer (HostCreateWindow) with the class's procedure, the
// given client size and zeroed extra bytes, then sends it WM_CREATE. Null when no such class is
// registered.
HWND HostCreateClassWindow(HWND parent, int controlId, const char* className, int width,
                           int height);

// ---- Dialogs and message boxes (host_dialog.cpp) ----

// DialogBoxIndirectParamA reads the plain template as the dialog manager does, makes the dialog
// and one control per item (with the item's id and text), sends WM_SETFONT (when the template has
// a font) and WM_INITDIALOG to the procedure, and then hands the dialog to the test's script, the
// user. It answers the EndDialog result, or -1 when dialog creation is made to fail, when an item
// names a window class that is not registered, or when the script ended without EndDialog.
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

// Message boxes: answers are taken in order; with none queued a box answers its first button.
void HostQueueMessageBoxAnswer(int answer);
// The same, with what happens while that box is up, before it answers: the user or another
// program at work meanwhile (a folder removed, a close request that the box's own loop
// dispatches). A box shown by the action takes the next answer.
void HostQueueMessageBoxAnswer(int answer, void (*whileShown)());
struct HostMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
const std::vector<HostMessageBox>& HostMessageBoxes();

// ---- Painting and text output (host_paint.cpp) ----

void HostSetLogPixelsY(int dotsPerInch);            // 96 after a reset
void HostSetSysColor(int index, COLORREF color);    // see host_paint.cpp for the start values
void HostFailCreateFont(bool fail);                 // CreateFontIndirectA answers null
void HostSetTextExtent(bool succeeds, LONG height); // GetTextExtentPoint32A: 8 wide a character
const std::vector<LOGFONTA>& HostFontsCreated();
int HostLiveFonts();  // fonts made and not yet deleted
int HostLiveDCs();    // CreateDCA without DeleteDC
int HostOpenPaints(); // BeginPaint without EndPaint

// One ExtTextOutA call, with the device context's state at that moment.
struct HostTextOut {
    int x;
    int y;
    UINT options;
    bool hasRect;
    RECT rect;
    std::string text;
    COLORREF textColor;
    COLORREF backColor;
    UINT align;
    HFONT font;
};
const std::vector<HostTextOut>& HostTextOuts();
