// The hand of the end-to-end tests: a console program, run in the same Wine prefix as the program
// under test, that finds a window by its caption, reads its controls and presses its buttons or
// keys, as a user would. It runs in its own process, so everything goes through messages.
//
//   ui_driver wait  <caption> [timeout-ms]
//   ui_driver texts <caption> [timeout-ms]
//       one line per control: class, id, visible|hidden, enabled|disabled, text (tab-separated;
//       line feeds, carriage returns and tabs in the text written as \n, \r and \t); an icon
//       control's text is "(icon)" when it shows an icon and empty when it shows none
//   ui_driver press <caption> <control-id> [timeout-ms]
//   ui_driver key   <caption> esc|enter|tab|space|alt+f4|<virtual-key-number> [timeout-ms]
//   ui_driver peek  <caption> [timeout-ms]
//       as texts, but the window may be disabled: reads a window that waits behind its own box
//
// Every verb first waits, up to the timeout (default 20000 ms), for a visible and enabled
// top-level window with exactly that caption; when several match, the topmost is taken. Waiting
// for an enabled one matters: while a message box is open its owner has the same caption but is
// disabled, and a user can only act on the box.
//
// Exit codes: 0 done; 1 no such window before the timeout; 2 bad command line; 3 the control is
// missing, hidden or disabled (a user could not press it).
#include "platform/win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum : int {
    DRIVER_OK = 0,
    DRIVER_NO_WINDOW = 1,
    DRIVER_USAGE = 2,
    DRIVER_NO_CONTROL = 3,
};

enum : DWORD {
    DEFAULT_TIMEOUT_MS = 20000,
    POLL_INTERVAL_MS = 50,
    TEXT_REPLY_TIMEOUT_MS = 5000,
};

const int TEXT_CAPACITY = 4096;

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
    char caption[TEXT_CAPACITY];
    GetWindowTextA(window, caption, TEXT_CAPACITY);
    if (std::strcmp(caption, search->caption) != 0) {
        return TRUE;
    }
    search->found = window; // EnumWindows goes from the top of the Z order down
    return FALSE;
}

HWND WaitForWindow(const char* caption, DWORD timeoutMs, bool evenDisabled) {
    DWORD start = GetTickCount();
    for (;;) {
        WindowSearch search = {caption, nullptr, evenDisabled};
        EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            return search.found;
        }
        if (GetTickCount() - start >= timeoutMs) {
            std::fprintf(stderr, "ui_driver: no visible, enabled window \"%s\" after %lu ms\n",
                         caption, static_cast<unsigned long>(timeoutMs));
            return nullptr;
        }
        Sleep(POLL_INTERVAL_MS);
    }
}

// The window of another process answers WM_GETTEXT through the system's marshalling; that also
// reads edit fields, whose text is not their window caption.
void ReadControlText(HWND control, char* text) {
    text[0] = '\0';
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(control, WM_GETTEXT, TEXT_CAPACITY, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, TEXT_REPLY_TIMEOUT_MS, &length)) {
        GetWindowTextA(control, text, TEXT_CAPACITY);
    }
    text[TEXT_CAPACITY - 1] = '\0';
}

// An icon control's window text is only the name it was made with; what tells is the icon it holds.
bool IsIconControl(HWND control, const char* className) {
    LONG_PTR style = GetWindowLongPtrA(control, GWL_STYLE);
    return lstrcmpiA(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON;
}

void ReadIconState(HWND control, char* text) {
    text[0] = '\0';
    DWORD_PTR icon = 0;
    if (SendMessageTimeoutA(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, TEXT_REPLY_TIMEOUT_MS,
                            &icon) &&
        icon != 0) {
        lstrcpyA(text, "(icon)");
    }
}

void PrintEscaped(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        switch (*c) {
        case '\n':
            std::fputs("\\n", stdout);
            break;
        case '\r':
            std::fputs("\\r", stdout);
            break;
        case '\t':
            std::fputs("\\t", stdout);
            break;
        default:
            std::fputc(*c, stdout);
        }
    }
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    char className[256];
    if (GetClassNameA(control, className, sizeof(className)) == 0) {
        className[0] = '\0';
    }
    char text[TEXT_CAPACITY];
    if (IsIconControl(control, className)) {
        ReadIconState(control, text);
    } else {
        ReadControlText(control, text);
    }
    std::printf("%s\t%u\t%s\t%s\t", className,
                static_cast<unsigned>(GetDlgCtrlID(control)) & 0xFFFFu,
                IsWindowVisible(control) ? "visible" : "hidden",
                IsWindowEnabled(control) ? "enabled" : "disabled");
    PrintEscaped(text);
    std::fputc('\n', stdout);
    return TRUE;
}

int PrintTexts(HWND window) {
    EnumChildWindows(window, PrintControl, 0);
    return DRIVER_OK;
}

int PressButton(HWND window, int id) {
    HWND control = GetDlgItem(window, id);
    if (control == nullptr || !IsWindowVisible(control) || !IsWindowEnabled(control)) {
        std::fprintf(stderr, "ui_driver: control %d is missing, hidden or disabled\n", id);
        return DRIVER_NO_CONTROL;
    }
    // What a click on the button ends in; the window's own loop then handles it as from a user.
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return DRIVER_OK;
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
    char* end = nullptr;
    long value = std::strtol(name, &end, 0);
    if (end == name || *end != '\0' || value <= 0 || value > 0xFE) {
        return 0;
    }
    return static_cast<int>(value);
}

// The key goes where the keyboard would send it: the control that has the focus in the window's
// thread, so that the window's own dialog handling (Esc as Cancel, Enter as the default button)
// takes place as for a real key.
int SendKey(HWND window, int key) {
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
    PostMessageA(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, down);
    PostMessageA(target, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, up);
    return DRIVER_OK;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: ui_driver wait|texts|peek <caption> [timeout-ms]\n"
                 "       ui_driver press <caption> <control-id> [timeout-ms]\n"
                 "       ui_driver key <caption> esc|enter|tab|space|alt+f4|<vk> [timeout-ms]\n");
    return DRIVER_USAGE;
}

bool ParseTimeout(int argc, char** argv, int index, DWORD* timeoutMs) {
    *timeoutMs = DEFAULT_TIMEOUT_MS;
    if (index >= argc) {
        return true;
    }
    char* end = nullptr;
    unsigned long value = std::strtoul(argv[index], &end, 10);
    if (end == argv[index] || *end != '\0' || index + 1 != argc) {
        return false;
    }
    *timeoutMs = static_cast<DWORD>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Plain line feeds, so that the test scripts read the lines as written.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc < 3) {
        return Usage();
    }
    const char* verb = argv[1];
    const char* caption = argv[2];
    bool takesArgument = std::strcmp(verb, "press") == 0 || std::strcmp(verb, "key") == 0;
    bool peek = std::strcmp(verb, "peek") == 0;
    if (!takesArgument && !peek && std::strcmp(verb, "wait") != 0 &&
        std::strcmp(verb, "texts") != 0) {
        return Usage();
    }
    if (takesArgument && argc < 4) {
        return Usage();
    }
    DWORD timeoutMs = 0;
    if (!ParseTimeout(argc, argv, takesArgument ? 4 : 3, &timeoutMs)) {
        return Usage();
    }
    int key = 0;
    int id = 0;
    if (std::strcmp(verb, "key") == 0) {
        key = ParseKey(argv[3]);
        if (key == 0) {
            return Usage();
        }
    } else if (std::strcmp(verb, "press") == 0) {
        char* end = nullptr;
        long value = std::strtol(argv[3], &end, 0);
        if (end == argv[3] || *end != '\0' || value < 0 || value > 0xFFFF) {
            return Usage();
        }
        id = static_cast<int>(value);
    }

    HWND window = WaitForWindow(caption, timeoutMs, peek);
    int result = DRIVER_NO_WINDOW;
    if (window == nullptr) {
        result = DRIVER_NO_WINDOW;
    } else if (std::strcmp(verb, "wait") == 0) {
        result = DRIVER_OK;
    } else if (std::strcmp(verb, "texts") == 0 || peek) {
        result = PrintTexts(window);
    } else if (std::strcmp(verb, "press") == 0) {
        result = PressButton(window, id);
    } else {
        result = SendKey(window, key);
    }
    std::fflush(stdout);
    return result;
}
