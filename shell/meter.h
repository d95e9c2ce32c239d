// The progress meter of the main dialog: a bar whose filled and remaining parts are drawn in
// inverse colours, with the status text centred across both. Its range and position live in the
// window's extra bytes, so the control holds no other state.
#pragma once

#include "platform/win32.h"

enum : int {
    METER_RANGE_WORD = 0, // window-word index of the range
    METER_POS_WORD = 2,   // window-word index of the position
    METER_FONT_POINTS = 6,
};

// Registers the window class "Meter" for the module; the platform's answer is not needed.
void RegisterMeterClass(HINSTANCE instance);

LRESULT CALLBACK MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Selects font into dc and answers the font it replaced. With no font (the meter's could not be
// made, or there was none to give back) it selects nothing and answers null.
HFONT SelectMeterFont(HDC dc, HFONT font);
