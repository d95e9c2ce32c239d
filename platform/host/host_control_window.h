// Test control of the host layer, part of host_control.h: windows, controls and the message queue
// as the engine meets them.
#pragma once

#include "platform/host/host_win32.h"

#include <string>
#include <vector>

// Puts this area's scripted answers, injectors and records back to their start (HostReset).
void HostResetWindow();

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

// The text last set on a control with SetDlgItemTextA (or WM_SETTEXT); empty when none.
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
