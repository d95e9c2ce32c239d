// Host stand-in, part of host_win32.h: the program's start-up and its dialogs (templates in memory,
// commands, texts, the folder browser).
#pragma once

#include <cstdint>

typedef intptr_t INT_PTR;
typedef LONG HRESULT;

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif

// Start-up
LPSTR GetCommandLineA();
#ifndef SEM_FAILCRITICALERRORS
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000
#endif
UINT SetErrorMode(UINT mode);

// Movable and locked global blocks, beside GlobalAlloc and GlobalFree of the base.
#ifndef GMEM_MOVEABLE
#define GMEM_MOVEABLE 0x0002
#endif
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalHandle(LPCVOID block);

// Dialogs from templates in memory. The template is only ever passed on, never read here.
struct DLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);

// Windows and controls of the dialog
#ifndef SM_CXSCREEN
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#endif
int GetSystemMetrics(int index);
BOOL GetWindowRect(HWND window, RECT* rect);
#ifndef SWP_NOSIZE
#define SWP_NOSIZE 0x0001
#define SWP_NOACTIVATE 0x0010
#endif
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL DestroyWindow(HWND window);
#ifndef SW_HIDE
#define SW_HIDE 0
#endif
#ifndef SW_SHOW
#define SW_SHOW 5
#endif
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowTextA(HWND window, LPCSTR text);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetForegroundWindow(HWND window);
HWND SetActiveWindow(HWND window);
int lstrcmpiA(LPCSTR a, LPCSTR b);

#ifndef BM_SETCHECK
#define BM_SETCHECK 0x00F1
#endif
#ifndef EM_LIMITTEXT
#define EM_LIMITTEXT 0x00C5
#endif

// The shell's folder browser, reached through entries looked up at run time.
struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef int(CALLBACK* BFFCALLBACK)(HWND, UINT, LPARAM, LPARAM);
struct BROWSEINFOA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName;
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
typedef BROWSEINFOA* LPBROWSEINFOA;
// The shell allocator: of its methods the program calls only these two.
struct IMalloc {
    virtual void Free(void* block) = 0;
    virtual DWORD Release() = 0;
};

// The Unzip command and the password dialog: the default button, the folder field, the Unzip
// button's state and the meter-delay timer.
#ifndef DM_SETDEFID
#define DM_SETDEFID (WM_USER + 1)
#endif
#ifndef BM_GETCHECK
#define BM_GETCHECK 0x00F0
#endif
#ifndef BM_SETSTYLE
#define BM_SETSTYLE 0x00F4
#endif
#ifndef BS_PUSHBUTTON
#define BS_PUSHBUTTON 0x00000000
#define BS_DEFPUSHBUTTON 0x00000001
#endif
#ifndef BST_CHECKED
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#endif
UINT GetDlgItemTextA(HWND dialog, int controlId, LPSTR text, int size);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
typedef uintptr_t UINT_PTR;
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);
HWND GetLastActivePopup(HWND window);
