// What the window calls keep beside the window table: whether a window is shown and enabled,
// where it stands, the popup that is up, the timers set, the cursor and the keys held down.
#include "platform/host/host_internal.h"

#include <map>

namespace {

// Each record lasts until HostResetWindowState; the maps give defaults for windows never touched.
struct WindowStateRecords {
    // Every ShowWindow call in order, whatever its command.
    std::vector<HostShowCall> shows;
    // True only when a window's last ShowWindow command was SW_HIDE; a window absent from the map
    // counts as visible.
    std::map<HWND, bool> hidden;
    std::vector<HostEnableCall> enables;
    std::map<HWND, BOOL> enabled;
    std::map<HWND, RECT> rects;
    // Answered by GetSystemMetrics until HostSetScreenSize changes it.
    int screenWidth = 1024;
    int screenHeight = 768;
    std::vector<HostWindowPosCall> positions;
    HWND lastActivePopup = nullptr;
    std::vector<HostTimerCall> timers;
    // Non-zero makes SetTimer answer 0, after the call is still recorded.
    int failSetTimer = 0;
    HCURSOR cursor = nullptr;
    // Keys never set count as up.
    std::map<int, bool> keysDown;
};

WindowStateRecords& State() {
    static WindowStateRecords state;
    return state;
}

} // namespace

void HostResetWindowState() {
    State() = WindowStateRecords();
}

BOOL ShowWindow(HWND window, int command) {
    WindowStateRecords& s = State();
    s.shows.push_back({window, command});
    // The map's operator[] inserts false for a window seen the first time, so that window counts
    // as visible and the call answers TRUE.
    const bool wasVisible = !s.hidden[window];
    // Any command other than SW_HIDE marks the window visible.
    s.hidden[window] = command == SW_HIDE;
    return wasVisible ? TRUE : FALSE;
}

const std::vector<HostShowCall>& HostShowCalls() {
    return State().shows;
}

bool HostWindowVisible(HWND window) {
    const std::map<HWND, bool>& hidden = State().hidden;
    auto found = hidden.find(window);
    return found == hidden.end() || !found->second;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    WindowStateRecords& s = State();
    s.enables.push_back({window, enable});
    // Read through IsWindowEnabled before the store, so a window never enabled or disabled counts
    // as enabled and the call answers FALSE.
    BOOL wasDisabled = IsWindowEnabled(window) ? FALSE : TRUE;
    s.enabled[window] = enable ? TRUE : FALSE;
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    const std::map<HWND, BOOL>& enabled = State().enabled;
    auto found = enabled.find(window);
    return found == enabled.end() ? TRUE : found->second;
}

const std::vector<HostEnableCall>& HostEnableCalls() {
    return State().enables;
}

void HostSetWindowRect(HWND window, RECT rect) {
    State().rects[window] = rect;
}

void HostSetScreenSize(int width, int height) {
    State().screenWidth = width;
    State().screenHeight = height;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    const std::map<HWND, RECT>& rects = State().rects;
    auto found = rects.find(window);
    *rect = found != rects.end() ? found->second : RECT{0, 0, 0, 0};
    // The rectangle comes only from HostSetWindowRect, else all zeros; the result tells only
    // whether the handle is a window.
    return IsWindow(window);
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return State().screenWidth;
    case SM_CYSCREEN:
        return State().screenHeight;
    default:
        return 0;
    }
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    // Recorded even for a handle that is not a window; the position and flags are kept, never
    // applied.
    State().positions.push_back({window, insertAfter, x, y, width, height, flags});
    return IsWindow(window);
}

const std::vector<HostWindowPosCall>& HostWindowPosCalls() {
    return State().positions;
}

void HostSetLastActivePopup(HWND popup) {
    State().lastActivePopup = popup;
}

// Activation is not kept: the double has one desktop and no other program.
BOOL SetForegroundWindow(HWND window) {
    return window != nullptr ? TRUE : FALSE;
}

HWND SetActiveWindow(HWND) {
    return nullptr;
}

HWND GetLastActivePopup(HWND window) {
    HWND popup = State().lastActivePopup;
    // Without a popup set through HostSetLastActivePopup the window itself is answered.
    return popup != nullptr ? popup : window;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    (void)procedure;
    WindowStateRecords& s = State();
    // Recorded before the failure check, so a failed call still shows in HostTimerCalls; the last
    // field is 1 for a set and 0 for a kill.
    s.timers.push_back({window, id, elapse, 1});
    if (s.failSetTimer != 0) {
        return 0;
    }
    // With a window the platform answers a non-zero value when the timer is set.
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    State().timers.push_back({window, id, 0, 0});
    return TRUE;
}

const std::vector<HostTimerCall>& HostTimerCalls() {
    return State().timers;
}

void HostFailSetTimer(int fail) {
    State().failSetTimer = fail;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // Only the system's own cursors exist here; their handles are their numbers.
    if (instance != nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
    // Answers the cursor set before, null when none was.
    HCURSOR previous = State().cursor;
    State().cursor = cursor;
    return previous;
}

HCURSOR HostCurrentCursor() {
    return State().cursor;
}

SHORT GetKeyState(int virtualKey) {
    auto found = State().keysDown.find(virtualKey);
    // -128 sets the high bit of the SHORT, so a held key reads negative, as the ">= 0" test for
    // Shift in LaunchArchiver expects; the low toggle bit is never set.
    return (found != State().keysDown.end() && found->second) ? static_cast<SHORT>(-128) : 0;
}

void HostSetKeyDown(int virtualKey, bool down) {
    State().keysDown[virtualKey] = down;
}
