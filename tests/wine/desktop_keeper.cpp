// Holds the session's desktop for as long as the session lives, so that the desktop the tests look
// at is the one the program under test shows its windows on.
//
//   desktop_keeper        writes "desktop_keeper: holding ..." once both of its threads are on the
//                         desktop, then waits until the session ends it (wineserver -k)
//
// Why: Wine 8's wineserver closes a desktop one second after it takes the desktop's manager
// (explorer.exe) to be its last user. It counts the users of a desktop by thread and decides when a
// thread leaves, comparing the users left with the manager's running threads; a thread of the
// manager that ends is still counted as running at that moment. So when one of explorer's own
// threads ends while the program under test, with its one thread, is the desktop's only other
// user, the server takes explorer for the last user: a second later it unlinks the desktop's name
// and tells explorer to quit. The next helper then opens a new desktop of the same name, with a
// new explorer, where no window of the program is found, while the program's box stays on the
// screen. Two threads of this process on the desktop keep the count of other users above one for
// good.
#include "platform/win32.h"

#include <cstdio>

namespace {

DWORD WINAPI HoldDesktop(LPVOID) {
    Sleep(INFINITE);
    return 0;
}

} // namespace

int main() {
    // Makes the desktop window, which puts this thread, and with it the process, on the desktop and
    // starts the desktop's manager now rather than under the first program of the test.
    HWND desktopWindow = GetDesktopWindow();
    HDESK desktop = GetThreadDesktop(GetCurrentThreadId());
    DWORD secondId = 0;
    HANDLE second = CreateThread(nullptr, 0, HoldDesktop, nullptr, 0, &secondId);
    if (desktopWindow == nullptr || desktop == nullptr || second == nullptr ||
        GetThreadDesktop(secondId) != desktop) {
        std::fprintf(stderr,
                     "desktop_keeper: could not put two threads on the desktop (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    char name[256] = "";
    DWORD needed = 0;
    GetUserObjectInformationA(desktop, UOI_NAME, name, sizeof name, &needed);
    std::printf("desktop_keeper: holding the desktop %s (window %p) with two threads\n", name,
                static_cast<void*>(desktopWindow));
    std::fflush(stdout);
    WaitForSingleObject(second, INFINITE);
    return 0;
}
