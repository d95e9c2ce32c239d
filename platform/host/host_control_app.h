// Test control of the host layer, part of host_control.h: Dialogs, window classes, timers, painting
// and fonts.
#pragma once

#include "platform/host/host_win32.h"

#include <string>
#include <vector>

// Puts this area's scripted answers, injectors and records back to their start (HostReset).
void HostResetApp();

// Window classes registered since the reset, with their names copied.
struct HostWindowClass {
    WNDCLASSA fields;
    std::string name;
};
const std::vector<HostWindowClass>& HostWindowClasses();

// Makes a window of a registered class (names compare without regard to case) as a dialog
// manager does: a window of the window layer (HostCreateWindow) with the class's procedure, the
// given client size and zeroed extra bytes, then sends it WM_CREATE. Null when no such class is
// registered.
HWND HostCreateClassWindow(HWND parent, int controlId, const char* className, int width,
                           int height);

// Painting and text
void HostSetLogPixelsY(int dotsPerInch);            // 96 after a reset
void HostSetSysColor(int index, COLORREF color);    // see host_app.cpp for the start values
void HostFailCreateFont(bool fail);                 // CreateFontIndirectA answers null
void HostSetTextExtent(bool succeeds, LONG height); // GetTextExtentPoint32A: 8 wide a character
const std::vector<LOGFONTA>& HostFontsCreated();
int HostLiveFonts();  // fonts made and not yet deleted
int HostLiveDCs();    // CreateDCA without DeleteDC
int HostOpenPaints(); // BeginPaint without EndPaint

// One ExtTextOutA call, with the device context's state at that moment.
struct HostTextOut {
    int x;
    int y;
    UINT options;
    bool hasRect;
    RECT rect;
    std::string text;
    COLORREF textColor;
    COLORREF backColor;
    UINT align;
    HFONT font;
};
const std::vector<HostTextOut>& HostTextOuts();
