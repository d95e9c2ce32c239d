// The host's side of the calls that the Unzip command and the password dialog make beyond the
// window and dialog areas: reading the folder field, the Unzip button's state and the meter-delay
// timer. Reset with the dialog area.
#include "platform/host/host_control.h"

#include <map>

namespace {

struct HostUnzipState {
    std::vector<HostTimerCall> timers;
    int failSetTimer = 0;
    HWND lastActivePopup = nullptr;
    std::vector<HostEnableCall> enables;
    std::map<HWND, BOOL> enabled;
};

HostUnzipState& Unzip() {
    static HostUnzipState state;
    return state;
}

} // namespace

void HostResetUnzip() {
    Unzip() = HostUnzipState();
}

const std::vector<HostTimerCall>& HostTimerCalls() {
    return Unzip().timers;
}

void HostFailSetTimer(int fail) {
    Unzip().failSetTimer = fail;
}

void HostSetLastActivePopup(HWND popup) {
    Unzip().lastActivePopup = popup;
}

const std::vector<HostEnableCall>& HostEnableCalls() {
    return Unzip().enables;
}

UINT GetDlgItemTextA(HWND dialog, int controlId, LPSTR text, int size) {
    if (size <= 0) {
        return 0;
    }
    // As the platform does: at most size - 1 characters and always the NUL.
    const std::string value = HostControlText(dialog, controlId);
    size_t length =
        value.size() < static_cast<size_t>(size - 1) ? value.size() : static_cast<size_t>(size - 1);
    value.copy(text, length);
    text[length] = '\0';
    return static_cast<UINT>(length);
}

BOOL EnableWindow(HWND window, BOOL enable) {
    HostUnzipState& s = Unzip();
    s.enables.push_back({window, enable});
    BOOL wasDisabled = IsWindowEnabled(window) ? FALSE : TRUE;
    s.enabled[window] = enable ? TRUE : FALSE;
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    const std::map<HWND, BOOL>& enabled = Unzip().enabled;
    auto found = enabled.find(window);
    return found == enabled.end() ? TRUE : found->second;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    (void)procedure;
    HostUnzipState& s = Unzip();
    s.timers.push_back({window, id, elapse, 1});
    if (s.failSetTimer != 0) {
        return 0;
    }
    // With a window the platform answers a non-zero value when the timer is set.
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    Unzip().timers.push_back({window, id, 0, 0});
    return TRUE;
}

HWND GetLastActivePopup(HWND window) {
    HWND popup = Unzip().lastActivePopup;
    return popup != nullptr ? popup : window;
}
