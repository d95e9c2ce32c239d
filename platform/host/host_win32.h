// Host stand-in for the Win32 subset the program calls: the platform's names, widths and constant
// values, implemented in platform/host for tests. The product never links it. One header and a
// few sources an area of the platform: files (host_win32_files.h), windows and dialogs
// (host_win32_window.h), the system (host_win32_system.h); host_control.h is what a test scripts.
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
