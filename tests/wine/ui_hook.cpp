// Loaded into the program under test by ui_driver's message hook (WH_GETMESSAGE on the thread of
// the window the driver works on). It tells the driver, through named events, what that thread
// takes from its queue: the driver's marker, posted behind everything that was posted before it,
// and the ticks of a timer. What the thread takes is what the program acts on next, so a test can
// wait for those moments instead of guessing how long they take.
#include "tests/wine/ui_wait.h"

namespace {

UINT syncMessage = 0;

void Signal(const char* name) {
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    if (event != nullptr) {
        SetEvent(event);
        CloseHandle(event);
    }
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    UiHookGetMessage(int code, WPARAM removal, LPARAM lParam) {
    if (code == HC_ACTION && removal == PM_REMOVE) {
        MSG* message = reinterpret_cast<MSG*>(lParam);
        if (syncMessage == 0) {
            syncMessage = RegisterWindowMessageA(UI_SYNC_MESSAGE);
        }
        char name[UI_EVENT_NAME_CAPACITY];
        if (message->message == WM_TIMER) {
            TimerEventName(name, message->hwnd, message->wParam);
            Signal(name);
        } else if (syncMessage != 0 && message->message == syncMessage) {
            SyncEventName(name, static_cast<DWORD>(message->lParam));
            // The marker is the driver's business: the program gets nothing to handle.
            message->message = WM_NULL;
            Signal(name);
        }
    }
    return CallNextHookEx(nullptr, code, removal, lParam);
}
