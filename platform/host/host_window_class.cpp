// Window classes and the windows made from them: their procedure, client size and extra bytes.
#include "platform/host/host_internal.h"

#include <map>
#include <strings.h>

namespace {

// What the window layer does not hold of a window made from a class.
struct ClassWindow {
    // Fixed at creation from the width and height given, with left and top 0; GetClientRect
    // answers it unchanged.
    RECT client;
    // Zero-filled, sized by the class's cbWndExtra; the word calls read and write it as
    // little-endian pairs of bytes.
    std::vector<uint8_t> extra;
};

struct ClassState {
    bool failRegister = false;
    std::vector<HostWindowClass> classes;
    // Only windows made by HostCreateClassWindow have an entry, so the word calls answer 0 and
    // GetClientRect FALSE for any other handle.
    std::map<HWND, ClassWindow> windows;
};

ClassState& Classes() {
    static ClassState state;
    return state;
}

ClassWindow* FindWindow(HWND window) {
    auto found = Classes().windows.find(window);
    return found == Classes().windows.end() ? nullptr : &found->second;
}

} // namespace

void HostResetWindowClasses() {
    // Drops the classes, the class windows and the registration failure switch together.
    Classes() = ClassState();
}

const std::vector<HostWindowClass>& HostWindowClasses() {
    return Classes().classes;
}

HWND HostCreateClassWindow(HWND parent, int controlId, const char* className, int width,
                           int height) {
    // Names match without regard to case, as in RegisterClassA's duplicate check; an unregistered
    // name makes no window and answers null.
    for (const HostWindowClass& registered : Classes().classes) {
        if (strcasecmp(registered.name.c_str(), className) == 0) {
            HWND window = HostCreateWindow(parent, controlId, registered.fields.lpfnWndProc);
            // Stored before WM_CREATE is sent, so the procedure's creation code can already use
            // the extra bytes, as the meter's range and position messages do.
            Classes().windows[window] = ClassWindow{
                RECT{0, 0, width, height},
                std::vector<uint8_t>(static_cast<size_t>(registered.fields.cbWndExtra), 0)};
            SendMessageA(window, WM_CREATE, 0, 0);
            return window;
        }
    }
    return nullptr;
}

void HostFailRegisterClass(bool fail) {
    Classes().failRegister = fail;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (Classes().failRegister) {
        return 0;
    }
    for (const HostWindowClass& registered : Classes().classes) {
        if (strcasecmp(registered.name.c_str(), windowClass->lpszClassName) == 0) {
            return 0;
        }
    }
    HostWindowClass registered{*windowClass, windowClass->lpszClassName};
    Classes().classes.push_back(registered);
    // The first class registered answers 0xC001, the second 0xC002; a refused or duplicate
    // registration answers 0.
    return static_cast<ATOM>(0xC000 + Classes().classes.size());
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

WORD GetWindowWord(HWND window, int index) {
    ClassWindow* w = FindWindow(window);
    // A word needs two bytes from index on: with 4 extra bytes, indexes 0 to 2 are read, while 3
    // or a negative index answers 0.
    if (w == nullptr || index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) {
        return 0;
    }
    return static_cast<WORD>(w->extra[static_cast<size_t>(index)] |
                             (w->extra[static_cast<size_t>(index) + 1] << 8));
}

WORD SetWindowWord(HWND window, int index, WORD value) {
    ClassWindow* w = FindWindow(window);
    if (w == nullptr || index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) {
        return 0;
    }
    // Read before the write so the previous word can be answered.
    WORD previous = GetWindowWord(window, index);
    w->extra[static_cast<size_t>(index)] = static_cast<uint8_t>(value);
    w->extra[static_cast<size_t>(index) + 1] = static_cast<uint8_t>(value >> 8);
    return previous;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    ClassWindow* w = FindWindow(window);
    if (w == nullptr) {
        return FALSE;
    }
    *rect = w->client;
    return TRUE;
}
