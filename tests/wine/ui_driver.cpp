// The hand of the end-to-end tests: a console program, run in the same Wine prefix as the program
// under test, that finds a window by its caption, reads its controls and presses its buttons or
// keys, as a user would. It runs in its own process, so everything goes through messages.
//
//   ui_driver wait   <caption>
//   ui_driver texts  <caption>
//       one line per control: class, id, visible|hidden, enabled|disabled, text (tab-separated;
//       line feeds, carriage returns and tabs in the text written as \n, \r and \t); an icon
//       control's text is "(icon)" when it shows an icon and empty when it shows none
//   ui_driver peek   <caption>
//       as texts, but the window may be disabled: reads a window that waits behind its own box
//   ui_driver shows  <caption> <text>
//       waits until the window has a visible control with that text (written as texts writes
//       it), then lists the controls as texts does; on failure lists what was seen last
//   ui_driver press  <caption> <control-id>
//       waits until a user could press the control (visible and enabled), then presses it
//   ui_driver answer <caption> <control-id>
//       presses a button of a box, then waits until that box has closed
//   ui_driver key    <caption> esc|enter|tab|space|alt+f4|<virtual-key-number>
//   ui_driver state  <caption> <control-id> visible|hidden
//       waits until the control of the window (which may be disabled) is so
//   ui_driver gone   <caption>
//       waits until no visible window has that caption
//   ui_driver sync   <caption>
//       waits until the window's thread has taken everything posted to it so far: a press or a
//       key sent before has then been handled (or has put up a box of its own)
//   ui_driver ticks  <caption> <timer-id> <count>
//       waits until the window's thread has taken that many ticks of the window's timer
//
// Every verb first waits for a visible and enabled top-level window with exactly that caption
// (peek, state, gone, sync and ticks also take a disabled one); when several match, the topmost
// is taken. Every wait ends at the deadline that the harness hands over in KOLBEX_DEADLINE_MS
// (see ui_wait.h), or after 20 s when run by hand; a last argument [timeout-ms] sets it instead.
//
// Exit codes: 0 done; 1 no such window, or what was waited for did not come before the deadline;
// 2 bad command line; 3 the control is missing, hidden or disabled (a user could not press it);
// 4 the window closed while the driver waited on it. A failure writes its reason on standard error,
// and every run ends there with its verdict, 'ui_driver: <verb> "<caption>" done|failed (<code>)
// after <ms> ms, ...'. A run without that line was ended by Wine or a signal, not by the driver;
// press, answer and key write 'ui_driver: posting ...' before they act. A verb that found no window
// also writes what the driver's session holds: its window station and desktop, the desktop's
// top-level windows and the wineserver's processes. The harness (Drive in wine_env.sh) runs again
// a driver that Wine could not start or that was ended from outside, unless it may have acted.
#include "tests/wine/ui_wait.h"

#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum : int {
    DRIVER_OK = 0,
    DRIVER_NO_WINDOW = 1,
    DRIVER_USAGE = 2,
    DRIVER_NO_CONTROL = 3,
    DRIVER_WINDOW_CLOSED = 4,
};

const DWORD MANUAL_TIMEOUT_MS = 20000;
const int TEXT_CAPACITY = 4096;
const size_t LISTING_CAPACITY = 64 * 1024;

// The parsed command line: the verb's own arguments follow the caption.
struct Command {
    const char* verb;
    const char* caption;
    char** arguments;
    ULONGLONG deadline;
};

// A window's controls as "texts" lists them; `wanted` is a text looked for among the visible ones.
struct Listing {
    char text[LISTING_CAPACITY];
    size_t used;
    const char* wanted;
    bool found;
    ULONGLONG deadline;
};

void Append(Listing* listing, const char* text) {
    size_t length = std::strlen(text);
    if (listing->used + length >= LISTING_CAPACITY) {
        length = LISTING_CAPACITY - 1 - listing->used;
    }
    std::memcpy(listing->text + listing->used, text, length);
    listing->used += length;
    listing->text[listing->used] = '\0';
}

void Escape(const char* text, char* escaped, size_t capacity) {
    size_t used = 0;
    for (const char* c = text; *c != '\0' && used + 2 < capacity; ++c) {
        char letter = *c == '\n' ? 'n' : *c == '\r' ? 'r' : *c == '\t' ? 't' : '\0';
        if (letter != '\0') {
            escaped[used++] = '\\';
            escaped[used++] = letter;
        } else {
            escaped[used++] = *c;
        }
    }
    escaped[used] = '\0';
}

// A reply is waited for until the deadline; a busy program is no reason to give up earlier, nor
// one that the system takes for hung because a loaded machine kept it from its queue a while.
DWORD ReplyTimeout(ULONGLONG deadline) {
    DWORD left = TimeLeft(deadline);
    return left == 0 ? 1 : left;
}

// The window of another process answers WM_GETTEXT through the system's marshalling; that also
// reads edit fields, whose text is not their window caption.
void ReadControlText(HWND control, char* text, ULONGLONG deadline) {
    text[0] = '\0';
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(control, WM_GETTEXT, TEXT_CAPACITY, reinterpret_cast<LPARAM>(text),
                             SMTO_NORMAL, ReplyTimeout(deadline), &length)) {
        GetWindowTextA(control, text, TEXT_CAPACITY);
    }
    text[TEXT_CAPACITY - 1] = '\0';
}

// An icon control's window text is only the name it was made with; what tells is the icon it holds.
bool IsIconControl(HWND control, const char* className) {
    LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
    return lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON;
}

void ReadIconState(HWND control, char* text, ULONGLONG deadline) {
    text[0] = '\0';
    DWORD_PTR icon = 0;
    if (SendMessageTimeoutA(control, STM_GETICON, 0, 0, SMTO_NORMAL, ReplyTimeout(deadline),
                            &icon) &&
        icon != 0) {
        lstrcpyA(text, "(icon)");
    }
}

BOOL CALLBACK ListControl(HWND control, LPARAM context) {
    Listing* listing = reinterpret_cast<Listing*>(context);
    char className[256];
    if (GetClassNameA(control, className, sizeof(className)) == 0) {
        className[0] = '\0';
    }
    char text[TEXT_CAPACITY];
    if (IsIconControl(control, className)) {
        ReadIconState(control, text, listing->deadline);
    } else {
        ReadControlText(control, text, listing->deadline);
    }
    char escaped[2 * TEXT_CAPACITY];
    Escape(text, escaped, sizeof escaped);
    bool visible = IsWindowVisible(control) != FALSE;
    if (visible && listing->wanted != nullptr && std::strcmp(escaped, listing->wanted) == 0) {
        listing->found = true;
    }
    char fields[512];
    std::snprintf(fields, sizeof fields, "%s\t%u\t%s\t%s\t", className,
                  static_cast<unsigned>(GetDlgCtrlID(control)) & 0xFFFFu,
                  visible ? "visible" : "hidden",
                  IsWindowEnabled(control) ? "enabled" : "disabled");
    Append(listing, fields);
    Append(listing, escaped);
    Append(listing, "\n");
    return TRUE;
}

void ListControls(HWND window, Listing* listing, const char* wanted, ULONGLONG deadline) {
    listing->text[0] = '\0';
    listing->used = 0;
    listing->wanted = wanted;
    listing->found = false;
    listing->deadline = deadline;
    EnumChildWindows(window, ListControl, reinterpret_cast<LPARAM>(listing));
}

Listing listing; // too large for the stack

// What the driver's own session holds, for a look that found nothing: a window of the program under
// test that the driver cannot see lives on another desktop, or in another wineserver, or is gone.
void DescribeUserObject(const char* what, HANDLE object) {
    char name[256] = "";
    DWORD needed = 0;
    if (object == nullptr ||
        !GetUserObjectInformationA(object, UOI_NAME, name, sizeof name, &needed)) {
        std::snprintf(name, sizeof name, "(none, error %lu)",
                      static_cast<unsigned long>(GetLastError()));
    }
    std::fprintf(stderr, "ui_driver:   %s %s\n", what, name);
}

BOOL CALLBACK DescribeDesktopName(LPSTR name, LPARAM) {
    std::fprintf(stderr, "ui_driver:   a desktop of the window station: %s\n", name);
    return TRUE;
}

BOOL CALLBACK DescribeTopWindow(HWND window, LPARAM) {
    char className[256] = "";
    char caption[TEXT_CAPACITY] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, TEXT_CAPACITY);
    DWORD process = 0;
    DWORD thread = GetWindowThreadProcessId(window, &process);
    std::fprintf(stderr,
                 "ui_driver:   top-level %p of process %lu thread %lu: %s %s, class %s, \"%s\"\n",
                 static_cast<void*>(window), static_cast<unsigned long>(process),
                 static_cast<unsigned long>(thread), IsWindowVisible(window) ? "visible" : "hidden",
                 IsWindowEnabled(window) ? "enabled" : "disabled", className, caption);
    return TRUE;
}

void DescribeSession() {
    std::fprintf(stderr, "ui_driver: what this driver (process %lu) sees:\n",
                 static_cast<unsigned long>(GetCurrentProcessId()));
    HWINSTA station = GetProcessWindowStation();
    DescribeUserObject("window station", station);
    DescribeUserObject("desktop", GetThreadDesktop(GetCurrentThreadId()));
    if (station != nullptr) {
        EnumDesktopsA(station, DescribeDesktopName, 0);
    }
    HWND desktop = GetDesktopWindow();
    DWORD owner = 0;
    GetWindowThreadProcessId(desktop, &owner);
    std::fprintf(stderr, "ui_driver:   desktop window %p of process %lu\n",
                 static_cast<void*>(desktop), static_cast<unsigned long>(owner));
    EnumWindows(DescribeTopWindow, 0);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot != INVALID_HANDLE_VALUE && Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        std::fprintf(stderr, "ui_driver:   process %lu (parent %lu, %lu threads): %s\n",
                     static_cast<unsigned long>(entry.th32ProcessID),
                     static_cast<unsigned long>(entry.th32ParentProcessID),
                     static_cast<unsigned long>(entry.cntThreads), entry.szExeFile);
    }
    if (snapshot != INVALID_HANDLE_VALUE) {
        CloseHandle(snapshot);
    }
}

int ReportNoWindow(const Command& command) {
    std::fprintf(stderr, "ui_driver: no visible window \"%s\" by the deadline\n", command.caption);
    DescribeSession();
    return DRIVER_NO_WINDOW;
}

int ReportClosed(const Command& command) {
    std::fprintf(stderr, "ui_driver: \"%s\" closed while waited on\n", command.caption);
    return DRIVER_WINDOW_CLOSED;
}

// Written before a press or a key is posted: past this line the driver has acted, and the harness
// does not run it again should it end without its verdict.
void ReportPosting(const Command& command) {
    std::fprintf(stderr, "ui_driver: posting %s %s to \"%s\"\n", command.verb, command.arguments[0],
                 command.caption);
}

int ReportSystemFailure(const char* what) {
    std::fprintf(stderr, "ui_driver: %s (error %lu)\n", what,
                 static_cast<unsigned long>(GetLastError()));
    return DRIVER_NO_WINDOW;
}

bool ParseNumber(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    *value = std::strtol(text, &end, 0);
    return end != text && *end == '\0' && *value >= low && *value <= high;
}

// A key held with Alt comes as a system key, which the window's default handling turns into its
// command (Alt+F4: close).
const int KEY_WITH_ALT = 0x100;

int ParseKey(const char* name) {
    if (std::strcmp(name, "esc") == 0) {
        return VK_ESCAPE;
    }
    if (std::strcmp(name, "enter") == 0) {
        return VK_RETURN;
    }
    if (std::strcmp(name, "tab") == 0) {
        return VK_TAB;
    }
    if (std::strcmp(name, "space") == 0) {
        return VK_SPACE;
    }
    if (std::strcmp(name, "alt+f4") == 0) {
        return KEY_WITH_ALT | VK_F4;
    }
    long value = 0;
    return ParseNumber(name, 1, 0xFE, &value) ? static_cast<int>(value) : 0;
}

HWND WindowFor(const Command& command, bool evenDisabled) {
    return WaitForTopWindow(command.caption, command.deadline, evenDisabled);
}

int Wait(const Command& command) {
    return WindowFor(command, false) != nullptr ? DRIVER_OK : ReportNoWindow(command);
}

int ListWindow(const Command& command, bool evenDisabled) {
    HWND window = WindowFor(command, evenDisabled);
    if (window == nullptr) {
        return ReportNoWindow(command);
    }
    ListControls(window, &listing, nullptr, command.deadline);
    std::fputs(listing.text, stdout);
    return DRIVER_OK;
}

int Texts(const Command& command) {
    return ListWindow(command, false);
}

int Peek(const Command& command) {
    return ListWindow(command, true);
}

// Looks again until the topmost window with the caption shows the text: a box that is still
// closing and the next one with the same caption are told apart by what they say.
int Shows(const Command& command) {
    const char* wanted = command.arguments[0];
    bool seen = false;
    for (;;) {
        HWND window = FindTopWindow(command.caption, false);
        if (window != nullptr) {
            ListControls(window, &listing, wanted, command.deadline);
            seen = true;
            if (listing.found) {
                std::fputs(listing.text, stdout);
                return DRIVER_OK;
            }
        }
        if (TimeLeft(command.deadline) == 0) {
            break;
        }
        PauseBeforeNextLook(command.deadline);
    }
    if (!seen) {
        return ReportNoWindow(command);
    }
    std::fputs(listing.text, stdout);
    std::fprintf(stderr, "ui_driver: \"%s\" never showed \"%s\"; listed above as last seen\n",
                 command.caption, wanted);
    return DRIVER_NO_WINDOW;
}

// A control that is still being enabled (a command enables its button again after its box) is
// waited for as a user would wait for it. A window that goes meanwhile (a box that was closing when
// it was found) is no verdict either: the user would press the control on the window that has the
// caption next, so that one is looked at. Sets *window to the window whose control it returns.
HWND WaitForUsableControl(HWND* window, int id, const Command& command) {
    for (;;) {
        if (!IsWindow(*window)) {
            HWND next = FindTopWindow(command.caption, false);
            *window = next != nullptr ? next : *window;
        }
        HWND control = GetDlgItem(*window, id);
        if (control != nullptr && IsWindowVisible(control) && IsWindowEnabled(control)) {
            return control;
        }
        if (TimeLeft(command.deadline) == 0) {
            return nullptr;
        }
        PauseBeforeNextLook(command.deadline);
    }
}

// Presses the control of the window, or of the window that has its caption next; *window is then
// the window pressed.
int PressIn(HWND* window, const Command& command) {
    long id = 0;
    if (!ParseNumber(command.arguments[0], 0, 0xFFFF, &id)) {
        return DRIVER_USAGE;
    }
    HWND control = WaitForUsableControl(window, static_cast<int>(id), command);
    if (control == nullptr) {
        std::fprintf(stderr,
                     "ui_driver: control %ld of \"%s\" is missing, hidden or disabled at the "
                     "deadline\n",
                     id, command.caption);
        return DRIVER_NO_CONTROL;
    }
    // What a click on the button ends in; the window's own loop then handles it as from a user.
    ReportPosting(command);
    PostMessageA(*window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
    return DRIVER_OK;
}

int Press(const Command& command) {
    HWND window = WindowFor(command, false);
    return window != nullptr ? PressIn(&window, command) : ReportNoWindow(command);
}

// The very window that was pressed must go: a box that comes next with the same caption and
// text is another window.
int Answer(const Command& command) {
    HWND window = WindowFor(command, false);
    if (window == nullptr) {
        return ReportNoWindow(command);
    }
    int result = PressIn(&window, command);
    if (result != DRIVER_OK) {
        return result;
    }
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (TimeLeft(command.deadline) == 0) {
            std::fprintf(stderr, "ui_driver: \"%s\" did not close by the deadline\n",
                         command.caption);
            return DRIVER_NO_WINDOW;
        }
        PauseBeforeNextLook(command.deadline);
    }
    return DRIVER_OK;
}

// The key goes where the keyboard would send it: the control that has the focus in the window's
// thread, so that the window's own dialog handling (Esc as Cancel, Enter as the default button)
// takes place as for a real key.
int Key(const Command& command) {
    int key = ParseKey(command.arguments[0]);
    if (key == 0) {
        return DRIVER_USAGE;
    }
    HWND window = WindowFor(command, false);
    if (window == nullptr) {
        return ReportNoWindow(command);
    }
    GUITHREADINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    HWND target = window;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
        info.hwndFocus != nullptr) {
        target = info.hwndFocus;
    }
    const bool alt = (key & KEY_WITH_ALT) != 0;
    const UINT virtualKey = static_cast<UINT>(key & 0xFF);
    UINT scanCode = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
    const UINT context = alt ? 1u << 29 : 0u; // KF_ALTDOWN in the high word
    LPARAM down = static_cast<LPARAM>(1u | (scanCode << 16) | context);
    LPARAM up = static_cast<LPARAM>(1u | (scanCode << 16) | context | (1u << 30) | (1u << 31));
    ReportPosting(command);
    PostMessageA(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, down);
    PostMessageA(target, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, up);
    return DRIVER_OK;
}

int State(const Command& command) {
    long id = 0;
    const char* wanted = command.arguments[1];
    bool wantVisible = std::strcmp(wanted, "visible") == 0;
    if (!ParseNumber(command.arguments[0], 0, 0xFFFF, &id) ||
        (!wantVisible && std::strcmp(wanted, "hidden") != 0)) {
        return DRIVER_USAGE;
    }
    for (;;) {
        HWND window = FindTopWindow(command.caption, true);
        HWND control = window != nullptr ? GetDlgItem(window, static_cast<int>(id)) : nullptr;
        if (control != nullptr && (IsWindowVisible(control) != FALSE) == wantVisible) {
            return DRIVER_OK;
        }
        if (TimeLeft(command.deadline) == 0) {
            std::fprintf(stderr, "ui_driver: control %ld of \"%s\" is not %s by the deadline\n", id,
                         command.caption, wanted);
            return DRIVER_NO_WINDOW;
        }
        PauseBeforeNextLook(command.deadline);
    }
}

int Gone(const Command& command) {
    while (FindTopWindow(command.caption, true) != nullptr) {
        if (TimeLeft(command.deadline) == 0) {
            std::fprintf(stderr, "ui_driver: \"%s\" is still there at the deadline\n",
                         command.caption);
            return DRIVER_NO_WINDOW;
        }
        PauseBeforeNextLook(command.deadline);
    }
    return DRIVER_OK;
}

// The hook runs in the window's own thread, loaded from the driver's folder; it stays while the
// driver runs.
bool HookWindowThread(HWND window) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = std::strrchr(path, '\\');
    if (length == 0 || length >= MAX_PATH || slash == nullptr ||
        static_cast<size_t>(slash + 1 - path) + sizeof UI_HOOK_DLL > MAX_PATH) {
        std::fprintf(stderr, "ui_driver: no room for the path of %s beside the driver\n",
                     UI_HOOK_DLL);
        return false;
    }
    std::memcpy(slash + 1, UI_HOOK_DLL, sizeof UI_HOOK_DLL);
    HMODULE module = LoadLibraryA(path);
    FARPROC procedure = module != nullptr ? GetProcAddress(module, UI_HOOK_PROC) : nullptr;
    if (procedure == nullptr ||
        SetWindowsHookExA(WH_GETMESSAGE,
                          reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(procedure)),
                          module, GetWindowThreadProcessId(window, nullptr)) == nullptr) {
        std::fprintf(stderr, "ui_driver: could not hook the thread of the window (%s)\n", path);
        return false;
    }
    return true;
}

// Waits for the hook's event, looking between slices whether the window is still there.
int AwaitEvent(HANDLE event, HWND window, const Command& command) {
    for (;;) {
        DWORD left = TimeLeft(command.deadline);
        DWORD slice = left < 100 ? left : 100;
        if (WaitForSingleObject(event, slice) == WAIT_OBJECT_0) {
            return DRIVER_OK;
        }
        if (!IsWindow(window)) {
            return ReportClosed(command);
        }
        if (left == 0) {
            std::fprintf(stderr, "ui_driver: \"%s\" did not get there by the deadline\n",
                         command.caption);
            return DRIVER_NO_WINDOW;
        }
    }
}

int Sync(const Command& command) {
    HWND window = WindowFor(command, true);
    if (window == nullptr) {
        return ReportNoWindow(command);
    }
    DWORD cookie = GetCurrentProcessId();
    char name[UI_EVENT_NAME_CAPACITY];
    SyncEventName(name, cookie);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name);
    UINT marker = RegisterWindowMessageA(UI_SYNC_MESSAGE);
    if (event == nullptr || marker == 0) {
        return ReportSystemFailure("could not make the event or the marker of a sync");
    }
    if (!HookWindowThread(window)) {
        return DRIVER_NO_WINDOW;
    }
    if (!PostMessageA(window, marker, 0, static_cast<LPARAM>(cookie))) {
        return IsWindow(window) ? ReportSystemFailure("could not post the marker of a sync")
                                : ReportClosed(command);
    }
    return AwaitEvent(event, window, command);
}

int Ticks(const Command& command) {
    long id = 0;
    long count = 0;
    if (!ParseNumber(command.arguments[0], 1, 0x7FFFFFFF, &id) ||
        !ParseNumber(command.arguments[1], 1, 1000, &count)) {
        return DRIVER_USAGE;
    }
    HWND window = WindowFor(command, true);
    if (window == nullptr) {
        return ReportNoWindow(command);
    }
    char name[UI_EVENT_NAME_CAPACITY];
    TimerEventName(name, window, static_cast<UINT_PTR>(id));
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name);
    if (event == nullptr) {
        return ReportSystemFailure("could not make the event of the timer's ticks");
    }
    if (!HookWindowThread(window)) {
        return DRIVER_NO_WINDOW;
    }
    for (long tick = 0; tick < count; ++tick) {
        int result = AwaitEvent(event, window, command);
        if (result != DRIVER_OK) {
            return result;
        }
    }
    return DRIVER_OK;
}

struct Verb {
    const char* name;
    int arguments;
    int (*run)(const Command&);
};

const Verb kVerbs[] = {
    {"wait", 0, Wait},   {"texts", 0, Texts},   {"peek", 0, Peek},   {"shows", 1, Shows},
    {"press", 1, Press}, {"answer", 1, Answer}, {"key", 1, Key},     {"state", 2, State},
    {"gone", 0, Gone},   {"sync", 0, Sync},     {"ticks", 2, Ticks},
};

void Usage() {
    std::fprintf(stderr,
                 "usage: ui_driver wait|texts|peek|gone|sync <caption> [timeout-ms]\n"
                 "       ui_driver shows <caption> <text> [timeout-ms]\n"
                 "       ui_driver press|answer <caption> <control-id> [timeout-ms]\n"
                 "       ui_driver key <caption> esc|enter|tab|space|alt+f4|<vk> [timeout-ms]\n"
                 "       ui_driver state <caption> <control-id> visible|hidden [timeout-ms]\n"
                 "       ui_driver ticks <caption> <timer-id> <count> [timeout-ms]\n");
}

// Reads the command line and runs the verb. *leftAtStart is what was left of the wait when the
// verb began (0: the deadline had passed already, and the verb looked once).
int Run(int argc, char** argv, DWORD* leftAtStart) {
    const Verb* verb = nullptr;
    for (const Verb& candidate : kVerbs) {
        if (argc >= 2 && std::strcmp(argv[1], candidate.name) == 0) {
            verb = &candidate;
        }
    }
    if (verb == nullptr) {
        return DRIVER_USAGE;
    }
    int fixed = 3 + verb->arguments;
    if (argc != fixed && argc != fixed + 1) {
        return DRIVER_USAGE;
    }
    Command command = {argv[1], argv[2], argv + 3, 0};
    if (argc == fixed + 1) {
        long timeoutMs = 0;
        if (!ParseNumber(argv[fixed], 0, 0x7FFFFFFF, &timeoutMs)) {
            return DRIVER_USAGE;
        }
        command.deadline = DeadlineAfter(static_cast<DWORD>(timeoutMs));
    } else {
        command.deadline = WaitDeadline(MANUAL_TIMEOUT_MS);
    }
    *leftAtStart = TimeLeft(command.deadline);
    return verb->run(command);
}

} // namespace

int main(int argc, char** argv) {
    // Plain line feeds, so that the test scripts read the lines as written.
    _setmode(_fileno(stdout), _O_BINARY);
    const ULONGLONG started = NowMs();
    DWORD leftAtStart = 0;
    int result = Run(argc, argv, &leftAtStart);
    std::fflush(stdout);
    if (result == DRIVER_USAGE) {
        Usage();
    }
    // The verdict, always the driver's last line: the harness tells by it an end of the driver's
    // own from one that Wine or a signal made, and the time shows whether a wait gave up at once
    // or at its deadline.
    char outcome[32];
    if (result == DRIVER_OK) {
        lstrcpyA(outcome, "done");
    } else {
        std::snprintf(outcome, sizeof outcome, "failed (%d)", result);
    }
    std::fprintf(stderr, "ui_driver: %s \"%s\" %s after %llu ms, with %lu ms left at the start\n",
                 argc >= 2 ? argv[1] : "", argc >= 3 ? argv[2] : "", outcome,
                 static_cast<unsigned long long>(NowMs() - started),
                 static_cast<unsigned long>(leftAtStart));
    return result;
}
