// Host stand-in, part of host_win32.h: Dialogs, window classes, timers, painting and fonts.
#pragma once

#include <cstdint>

typedef uint16_t ATOM;
typedef DWORD COLORREF;
struct HDC__;
typedef HDC__* HDC;
struct HGDIOBJ__;
typedef HGDIOBJ__* HGDIOBJ;
// Fonts and brushes are GDI objects: one handle type serves SelectObject and DeleteObject alike.
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HBRUSH;
struct HICON__;
typedef HICON__* HICON;
struct HMENU__;
typedef HMENU__* HMENU;

// Window classes
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// Registers a class for the windows that HostCreateClassWindow makes; 0 when the name is taken.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The standard cursors, as the platform names them: small numbers in a pointer.
#define IDC_ARROW (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32512)))
#define IDC_WAIT (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32514)))
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);

// A window's extra bytes; the index is a byte offset.
WORD GetWindowWord(HWND window, int index);
WORD SetWindowWord(HWND window, int index, WORD value);
BOOL GetClientRect(HWND window, RECT* rect);

#ifndef DLGC_STATIC
#define DLGC_STATIC 0x0100
#endif

// Painting
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* mode);
BOOL DeleteDC(HDC dc);
#define LOGPIXELSY 90
int GetDeviceCaps(HDC dc, int index);

// Fonts
#define LF_FACESIZE 32
#define ANSI_CHARSET 0
#define SHIFTJIS_CHARSET 128
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60, "the platform's logical font record");
HFONT CreateFontIndirectA(const LOGFONTA* font);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);

// Text
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
DWORD GetSysColor(int index);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);

#define TA_LEFT 0
#define TA_TOP 0
#define TA_CENTER 6
UINT SetTextAlign(HDC dc, UINT align);

struct SIZE {
    LONG cx;
    LONG cy;
};
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* spacing);
