// What the Windows-side hands of the Wine tests share: the moment a wait must end, the search for
// a top-level window by its caption, and the names by which ui_driver and its message hook inside
// the program under test (ui_hook.dll) talk to each other.
#pragma once

#include "platform/win32.h"

// The harness hands each helper the end of its wait as KOLBEX_DEADLINE_MS, in milliseconds of
// Unix time (Wine runs on the host's clock), so that a helper gives up and says why before the
// harness's backstop ends it. A helper run by hand waits fallbackMs.
ULONGLONG WaitDeadline(DWORD fallbackMs);
ULONGLONG DeadlineAfter(DWORD ms);
// Now, in milliseconds of Unix time, as the deadline is given.
ULONGLONG NowMs();
// Milliseconds left until the deadline; 0 once it has passed.
DWORD TimeLeft(ULONGLONG deadline);
// The pause between two looks of a wait: short, and never past the deadline.
void PauseBeforeNextLook(ULONGLONG deadline);

// The topmost visible top-level window with exactly that caption, or nullptr. A disabled one counts
// only with evenDisabled: while a box is open its owner has the same caption but is disabled, and a
// user can only act on the box.
HWND FindTopWindow(const char* caption, bool evenDisabled);
HWND WaitForTopWindow(const char* caption, ULONGLONG deadline, bool evenDisabled);

// The hook procedure, exported undecorated by ui_hook.dll from the driver's folder.
const char UI_HOOK_DLL[] = "ui_hook.dll";
const char UI_HOOK_PROC[] = "UiHookGetMessage";
// The marker that the driver posts behind everything else; its lParam is the driver's cookie.
const char UI_SYNC_MESSAGE[] = "KolbexUiSync";
const int UI_EVENT_NAME_CAPACITY = 96;
// Set by the hook once the window's thread has taken the marker with that cookie from its queue.
void SyncEventName(char* name, DWORD cookie);
// Set by the hook each time the window's thread takes a tick of that timer from its queue.
void TimerEventName(char* name, HWND window, UINT_PTR timerId);
