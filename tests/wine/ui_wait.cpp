/*
 * Deadlines here are absolute milliseconds of Unix time from NowMs, so WaitDeadline,
 * DeadlineAfter, TimeLeft and the polling of WaitForTopWindow all compare against one clock. The
 * window search runs EnumWindows with a WindowSearch that MatchTopLevel fills and stops on. The
 * event-name builders turn the same inputs into the same string in both processes, so driver and
 * hook meet on one named event.
 */
#include "tests/wine/ui_wait.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const ULONGLONG FILETIME_TICKS_PER_MS = 10000;
// FILETIME counts 100 ns ticks from 1601; this is the gap from 1601 to 1970 in milliseconds.
const ULONGLONG UNIX_EPOCH_AS_FILETIME_MS = 11644473600000ULL;
const DWORD LOOK_INTERVAL_MS = 50;
const int CAPTION_CAPACITY = 4096;

} // namespace

ULONGLONG NowMs() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    // Ticks become milliseconds since 1601, then the epoch gap is taken off: 116444736000000000
    // ticks give 11644473600000 ms, then 0.
    return ticks.QuadPart / FILETIME_TICKS_PER_MS - UNIX_EPOCH_AS_FILETIME_MS;
}

namespace {

struct WindowSearch {
    const char* caption;
    HWND found;
    bool evenDisabled;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM context) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(context);
    if (!IsWindowVisible(window) || (!search->evenDisabled && !IsWindowEnabled(window))) {
        return TRUE;
    }
    char caption[CAPTION_CAPACITY];
    GetWindowTextA(window, caption, CAPTION_CAPACITY);
    if (std::strcmp(caption, search->caption) != 0) {
        return TRUE;
    }
    // The first match found is the topmost, and returning FALSE stops the walk there.
    search->found = window; // EnumWindows goes from the top of the Z order down
    return FALSE;
}

} // namespace

ULONGLONG DeadlineAfter(DWORD ms) {
    return NowMs() + ms;
}

ULONGLONG WaitDeadline(DWORD fallbackMs) {
    char text[32];
    DWORD length = GetEnvironmentVariableA("KOLBEX_DEADLINE_MS", text, sizeof text);
    // A value too long for the buffer makes GetEnvironmentVariableA return the size it needs, so
    // that case falls back too.
    if (length == 0 || length >= sizeof text) {
        return DeadlineAfter(fallbackMs);
    }
    char* end = nullptr;
    unsigned long long deadline = std::strtoull(text, &end, 10);
    // Nothing parsed, or anything after the digits, means the variable is not a plain number.
    if (end == text || *end != '\0') {
        return DeadlineAfter(fallbackMs);
    }
    // The value is already absolute and is used as given; one in the past simply leaves TimeLeft
    // at 0.
    return deadline;
}

DWORD TimeLeft(ULONGLONG deadline) {
    ULONGLONG now = NowMs();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

void PauseBeforeNextLook(ULONGLONG deadline) {
    DWORD left = TimeLeft(deadline);
    // With 30 ms left this sleeps 30, so the last look lands on the deadline rather than past it.
    Sleep(left < LOOK_INTERVAL_MS ? left : LOOK_INTERVAL_MS);
}

HWND FindTopWindow(const char* caption, bool evenDisabled) {
    WindowSearch search = {caption, nullptr, evenDisabled};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForTopWindow(const char* caption, ULONGLONG deadline, bool evenDisabled) {
    for (;;) {
        HWND window = FindTopWindow(caption, evenDisabled);
        // The look comes before the time check, so even a passed deadline gets one search.
        if (window != nullptr || TimeLeft(deadline) == 0) {
            return window;
        }
        PauseBeforeNextLook(deadline);
    }
}

void SyncEventName(char* name, DWORD cookie) {
    std::snprintf(name, UI_EVENT_NAME_CAPACITY, "KolbexUiSync-%lu",
                  static_cast<unsigned long>(cookie));
}

void TimerEventName(char* name, HWND window, UINT_PTR timerId) {
    std::snprintf(name, UI_EVENT_NAME_CAPACITY, "KolbexUiTimer-%llx-%llx",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)),
                  static_cast<unsigned long long>(timerId));
}
