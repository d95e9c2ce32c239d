// Host stand-in, part of host_win32.h: memory (host_memory.cpp), strings (host_text.cpp), the
// process, environment, registry, version and code page, modules (host_system.cpp), time
// conversion (host_time.cpp).
#pragma once

typedef void* HLOCAL;
typedef void* HGLOBAL;
struct HKEY__;
typedef HKEY__* HKEY;
typedef intptr_t (*FARPROC)();

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_MORE_DATA 234L

// Memory
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL memory);
// A movable block is its own address on the host: locking answers it, unlocking does nothing.
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalHandle(LPCVOID block);

// Strings
int lstrlenA(LPCSTR text);
int lstrcmpiA(LPCSTR a, LPCSTR b);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
BOOL OemToCharBuffA(LPCSTR source, LPSTR destination, DWORD length);

// The process: its command line and error mode, its end, and the programs it starts (the command
// lines are recorded; the answer is scripted, 33 unless told).
LPSTR GetCommandLineA();
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000
UINT SetErrorMode(UINT mode);
[[noreturn]] void ExitProcess(UINT exitCode);
UINT WinExec(LPCSTR commandLine, UINT show);

// Environment: a variable that is set but empty answers 0, as one that is missing. When the value
// does not fit, the answer is the size it needs with its NUL, and the buffer holds no value.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// As above: the length without the NUL, or the size needed with it when the buffer is too small.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

// Registry: the default value of a key, compared without regard to case.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
// size: in, the buffer's bytes; out, the value's bytes with its NUL.
LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, PLONG size);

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
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// File times: local and universal file times differ only by the bias a test sets.
BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, LPFILETIME fileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
