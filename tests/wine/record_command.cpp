// Stands in for the archiver program in the end-to-end tests: registered as the archiver's open
// command in the test prefix, it writes the command line it was started with to
// C:\archiver_command.txt and ends, so that the test can see what the extractor started.
#include "platform/win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char* line = GetCommandLineA();
    HANDLE file = CreateFileA("C:\\archiver_command.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(lstrlenA(line)), &written, nullptr);
    CloseHandle(file);
    return 0;
}
