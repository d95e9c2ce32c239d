// Makes one call to the desktop's manager (explorer.exe, through its ShellWindows object) and ends.
// The manager serves the call on a thread of its own, which ends once this process has gone: the
// harness's test uses it to end one of the manager's threads while the program under test waits.
//
//   desktop_manager_call     exit code 0 when the manager answered, 1 when it did not
#include "platform/win32.h"

#include <exdisp.h>
#include <shlguid.h>

#include <cstdio>

int main() {
    HRESULT result = CoInitialize(nullptr);
    if (FAILED(result)) {
        std::fprintf(stderr, "desktop_manager_call: CoInitialize failed (%08lx)\n",
                     static_cast<unsigned long>(result));
        return 1;
    }
    IShellWindows* windows = nullptr;
    result = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                              reinterpret_cast<void**>(&windows));
    if (SUCCEEDED(result)) {
        windows->Release();
    }
    CoUninitialize();
    if (FAILED(result)) {
        std::fprintf(stderr, "desktop_manager_call: the manager did not answer (%08lx)\n",
                     static_cast<unsigned long>(result));
        return 1;
    }
    std::printf("desktop_manager_call: the manager answered\n");
    return 0;
}
