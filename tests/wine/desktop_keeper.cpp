// Holds the session's desktop for as long as the session lives, so that the desktop the tests look
// at is the one the program under test shows its windows on; and first makes sure that the session
// has what every test needs of it.
//
//   desktop_keeper        writes "desktop_keeper: holding ..." once both of its threads are on the
//                         desktop, then waits until the session ends it (wineserver -k); ends with
//                         SESSION_INCOMPLETE, saying what is missing, when Wine could not start the
//                         desktop's manager or a service that starts with the session
//
// Why it holds: Wine 8's wineserver closes a desktop one second after it takes the desktop's
// manager (explorer.exe) to be its last user. It counts the users of a desktop by thread and
// decides when a thread leaves, comparing the users left with the manager's running threads; a
// thread of the manager that ends is still counted as running at that moment. So when one of
// explorer's own threads ends while the program under test, with its one thread, is the desktop's
// only other user, the server takes explorer for the last user: a second later it unlinks the
// desktop's name and tells explorer to quit. The next helper then opens a new desktop of the same
// name, with a new explorer, where no window of the program is found, while the program's box
// stays on the screen. Two threads of this process on the desktop keep the count of other users
// above one for good.
//
// Why it checks: Wine starts the desktop's manager and the session's services as processes of
// their own, and a process that Wine cannot set up (an address it must map is taken) ends before
// any of its code ran. Wine goes on without it: without the manager it makes the desktop window
// itself, with no display driver behind it, and every window of the session then fails to be made
// ("no driver could be loaded"), so a test would wait its whole limit for a box that cannot come.
// Such a session is of no use, and only a new one mends it.
#include "platform/win32.h"

#include <winsvc.h>

#include <cstdio>

namespace {

enum : int {
    SESSION_INCOMPLETE = 3,
    SERVICE_LISTING_BYTES = 64 * 1024,
    SERVICE_CONFIG_BYTES = 8 * 1024,
    PENDING_LOOK_MS = 50, // between two looks at a service that is still starting
};

DWORD WINAPI HoldDesktop(LPVOID) {
    Sleep(INFINITE);
    return 0;
}

// The desktop window belongs to its manager's process; Wine's own stand-in for it belongs to none.
bool DesktopHasManager(HWND desktopWindow) {
    DWORD manager = 0;
    GetWindowThreadProcessId(desktopWindow, &manager);
    return manager != 0 && manager != GetCurrentProcessId();
}

bool StartsWithSession(SC_HANDLE service) {
    alignas(QUERY_SERVICE_CONFIGA) static BYTE config[SERVICE_CONFIG_BYTES];
    DWORD needed = 0;
    return QueryServiceConfigA(service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config),
                               sizeof config, &needed) &&
           reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config)->dwStartType <= SERVICE_AUTO_START;
}

// A service on its way up is looked at again until it is up or has given up.
SERVICE_STATUS SettledStatus(SC_HANDLE service) {
    SERVICE_STATUS status = {};
    while (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_START_PENDING) {
        Sleep(PENDING_LOOK_MS);
    }
    return status;
}

// Every service that starts with the session runs; writes the first one that does not.
bool SessionServicesRun() {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (manager == nullptr) {
        std::fprintf(stderr, "desktop_keeper: no service control manager (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return false;
    }
    alignas(ENUM_SERVICE_STATUS_PROCESSA) static BYTE listing[SERVICE_LISTING_BYTES];
    DWORD needed = 0, count = 0, resume = 0;
    bool run = EnumServicesStatusExA(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32 | SERVICE_DRIVER,
                                     SERVICE_STATE_ALL, listing, sizeof listing, &needed, &count,
                                     &resume, nullptr) != FALSE;
    if (!run) {
        std::fprintf(stderr, "desktop_keeper: the services could not be listed (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
    }
    const ENUM_SERVICE_STATUS_PROCESSA* services =
        reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSA*>(listing);
    for (DWORD i = 0; run && i < count; ++i) {
        const char* name = services[i].lpServiceName;
        SC_HANDLE service =
            OpenServiceA(manager, name, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
        if (service == nullptr) {
            continue;
        }
        const bool starts = StartsWithSession(service);
        const SERVICE_STATUS status = starts ? SettledStatus(service) : SERVICE_STATUS{};
        CloseServiceHandle(service);
        if (starts && status.dwCurrentState != SERVICE_RUNNING) {
            std::fprintf(stderr,
                         "desktop_keeper: the service %s, which starts with the session, is not "
                         "running (state %lu, exit code %lu): Wine could not start it\n",
                         name, static_cast<unsigned long>(status.dwCurrentState),
                         static_cast<unsigned long>(status.dwWin32ExitCode));
            run = false;
        }
    }
    CloseServiceHandle(manager);
    return run;
}

} // namespace

int main() {
    // Makes the desktop window, which puts this thread, and with it the process, on the desktop and
    // starts the desktop's manager now rather than under the first program of the test.
    HWND desktopWindow = GetDesktopWindow();
    if (desktopWindow != nullptr && !DesktopHasManager(desktopWindow)) {
        std::fprintf(stderr, "desktop_keeper: the desktop has no manager: Wine could not start "
                             "explorer.exe\n");
        return SESSION_INCOMPLETE;
    }
    if (!SessionServicesRun()) {
        return SESSION_INCOMPLETE;
    }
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
