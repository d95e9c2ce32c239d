// Host stand-in, part of host_win32.h: Environment, registry, version and code page, modules,
// processes, keyboard state.
#pragma once

#include <cstdint>

typedef int16_t SHORT;
typedef LONG* PLONG;
struct HKEY__;
typedef HKEY__* HKEY;
typedef intptr_t (*FARPROC)();

#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0L
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif

// Environment: a variable that is set but empty answers 0, as one that is missing. When the value
// does not fit, the answer is the size it needs with its NUL, and the buffer holds no value.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// As above: the length without the NUL, or the size needed with it when the buffer is too small.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

// Registry: the default value of a key, compared without regard to case.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
// size: in, the buffer's bytes; out, the value's bytes with its NUL.
LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, PLONG size);

// Processes: the command lines are recorded; the answer is scripted (33 unless told).
#ifndef SW_SHOWNORMAL
#define SW_SHOWNORMAL 1
#endif
UINT WinExec(LPCSTR commandLine, UINT show);

// Keyboard: the high bit of the answer is set while the key is down.
#ifndef VK_SHIFT
#define VK_SHIFT 0x10
#endif
SHORT GetKeyState(int virtualKey);

// Version word (low byte major, next byte minor, top bit set outside the NT family) and the ANSI
// code page. CharNextA and IsDBCSLeadByte follow the code page: 932 has the lead bytes 0x81-0x9F
// and 0xE0-0xFC, 936, 949 and 950 the lead bytes 0x81-0xFE, every other one none.
DWORD GetVersion();
UINT GetACP();
LPSTR CharNextA(LPCSTR text);
BOOL IsDBCSLeadByte(BYTE byte);

// Modules: a library loads only when a test has made it known; its entries are what the test gave.
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
HMODULE GetModuleHandleA(LPCSTR name);
