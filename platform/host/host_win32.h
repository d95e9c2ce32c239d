// Host stand-in for the Win32 subset the program calls: the platform's names, widths and constant
// values, implemented in platform/host for tests. The product never links it. One header and a
// few sources an area of the platform: files (host_win32_files.h), windows and dialogs
// (host_win32_window.h), the system (host_win32_system.h); host_control.h is what a test scripts.
//
// What the double leaves to Wine, which runs the real thing:
// - No pixels: painting records the calls and each device context's colours, alignment and font;
//   a text is 8 units a character wide and as high as the test says. InvalidateRect and
//   UpdateWindow are only recorded; nothing sends WM_PAINT on its own.
// - No message loop of its own: PeekMessageA answers the queue a test fills (and PostMessageA),
//   timers never fire, TranslateMessage makes no characters, no input arrives unasked.
// - No modality: DialogBoxIndirectParamA reads the template, makes bare control windows and hands
//   the dialog to the test's script; the owner stays enabled, nothing handles keys or the default
//   button, and a control without a procedure answers every message but WM_SETTEXT with 0.
//   MessageBoxA shows nothing and answers from the test's queue.
// - Files: sharing modes hold only between handles of this double, with no other process and no
//   locking; a name's case is folded for ASCII only; no device names (CON, NUL, ...), no path
//   length limit, no attributes beyond folder and archive, no wildcards in a search.
// - Drives and volumes are what the test scripts: no media, no critical-error boxes, one fixed
//   serial number and file system name.
// - Memory: a movable block never moves and keeps no lock count.
// - Text: CharNextA and IsDBCSLeadByte follow the lead bytes of four Far East code pages;
//   OemToCharBuffA maps code page 437 to 1252 whatever the code page is; wsprintfA knows only
//   the conversions the program uses.
// - Time: a local file time differs from universal time only by the one bias a test sets, with no
//   zone rules and no daylight saving.
// - Processes and modules: WinExec starts nothing, a library is only what the test made known,
//   and ExitProcess ends the test program itself.
// - The program's start-up, its main dialog and the shell's folder browser are declared for the
//   code that calls them but not implemented: no host test links that code.
#pragma once

#include <cstdint>

typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int16_t SHORT;
typedef int32_t LONG;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef void* HANDLE;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t SIZE_T;
struct HWND__;
typedef HWND__* HWND;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#define WINAPI
#define CALLBACK

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// One area a header, in the order their types build on each other.
#include "platform/host/host_win32_files.h"
#include "platform/host/host_win32_window.h"
#include "platform/host/host_win32_system.h"
