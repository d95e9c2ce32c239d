// The end-to-end tests' second hand, for what ui_driver does not do: typing into a field and
// clicking a control itself (a check box ticks only when the box is clicked, not when its parent
// gets the command).
//
//   e2e_type <caption> <control-id> <text>     replaces the field's text, as a user typing would
//   e2e_type --click <caption> <control-id>    clicks the control
//
// The window must be visible and enabled; it is waited for until the deadline the harness hands
// over (ui_wait.h), or 20 seconds when run by hand. Exit codes: 0 done, 1 no such window, 2 bad
// command line, 3 the control is missing or did not take the text.
#include "tests/wine/ui_wait.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool click = argc == 4 && std::strcmp(argv[1], "--click") == 0;
    if (argc != 4) {
        std::fprintf(stderr, "usage: e2e_type <caption> <control-id> <text>\n"
                             "       e2e_type --click <caption> <control-id>\n");
        return 2;
    }
    const char* caption = click ? argv[2] : argv[1];
    const char* idText = click ? argv[3] : argv[2];
    char* end = nullptr;
    long id = std::strtol(idText, &end, 0);
    if (end == idText || *end != '\0' || id < 0 || id > 0xFFFF) {
        std::fprintf(stderr, "e2e_type: bad control id %s\n", idText);
        return 2;
    }
    ULONGLONG deadline = WaitDeadline(20000);
    HWND window = WaitForTopWindow(caption, deadline, false);
    if (window == nullptr) {
        std::fprintf(stderr, "e2e_type: no window \"%s\"\n", caption);
        return 1;
    }
    HWND control = GetDlgItem(window, static_cast<int>(id));
    if (click) {
        if (control == nullptr || !IsWindowEnabled(control)) {
            std::fprintf(stderr, "e2e_type: control %ld is missing or disabled\n", id);
            return 3;
        }
        // Posted, so that this program does not wait while the click's handling runs.
        PostMessageA(control, BM_CLICK, 0, 0);
        return 0;
    }
    DWORD_PTR answer = 0;
    if (control == nullptr ||
        !SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]), SMTO_NORMAL,
                             TimeLeft(deadline) + 1, &answer) ||
        answer == 0) {
        std::fprintf(stderr, "e2e_type: control %ld took no text\n", id);
        return 3;
    }
    return 0;
}
