#include "shell/meter.h"

#include "base/bytes.h"
#include "engine/progress.h"
#include "base/ui_state.h"
#include "base/ui_ids.h"

#include <cstdint>

namespace {

const char kMeterClass[] = "Meter";
const char kMeterFace[] = "MS Sans Serif";
// The window property that holds a meter's font from its creation to its destruction: the
// window's extra bytes hold the range and the position and nothing else.
const char kMeterFontProperty[] = "KolbexMeterFont";

// Made once per meter, when it is created, rather than at each of the paints that a run asks for
// every 64 KB, each of which would then make a display context and a font. Its size follows the
// display's resolution at that moment.
HFONT MakeMeterFont() {
    LOGFONTA font;
    FillBytes(&font, 0, sizeof font);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    const int dotsPerInch = display ? GetDeviceCaps(display, LOGPIXELSY) : 0;
    font.lfHeight = dotsPerInch * -METER_FONT_POINTS / 72;
    // The double-byte character set only where the dialog itself uses a double-byte font: asked for
    // elsewhere, the font mapper may pick a face without Latin letters (Wine does), and the status
    // text would show as empty boxes.
    font.lfCharSet = UiState.dbcsMode ? SHIFTJIS_CHARSET : ANSI_CHARSET;
    CopyBytes(font.lfFaceName, kMeterFace, sizeof kMeterFace);
    HFONT made = CreateFontIndirectA(&font);
    if (display) {
        DeleteDC(display);
    }
    return made;
}

void DeleteMeterFont(HWND window) {
    HANDLE font = RemovePropA(window, kMeterFontProperty);
    if (font) {
        DeleteObject(static_cast<HFONT>(font));
    }
}

// Stores the word and repaints at once, so that a run shows every step it makes. This is the
// meter's one paint for a step: its callers add no repaint of their own.
void SetMeterWord(HWND window, int index, WPARAM value) {
    SetWindowWord(window, index, static_cast<WORD>(value & 0xFFFF));
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// One part of the bar: its own rectangle, the same text at the same point, clipped to the part.
void DrawMeterPart(HDC dc, int x, int y, const RECT* part, const char* text, COLORREF textColor,
                   COLORREF backColor) {
    SetTextColor(dc, textColor);
    SetBkColor(dc, backColor);
    ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, part, text, static_cast<UINT>(lstrlenA(text)),
                nullptr);
}

void PaintMeter(HWND window) {
    int32_t range = static_cast<int32_t>(SendMessageA(window, MTR_GETRANGE, 0, 0));
    int32_t position = static_cast<int32_t>(SendMessageA(window, MTR_GETPOS, 0, 0));
    if (range == 0) {
        range = 1;
        position = 0;
    }
    char status[STATUS_TEXT_BUFFER_SIZE];
    FormatStatusText(status);

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HFONT oldFont = SelectMeterFont(dc, static_cast<HFONT>(GetPropA(window, kMeterFontProperty)));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    SetTextAlign(dc, TA_CENTER | TA_TOP);

    RECT client;
    GetClientRect(window, &client);
    const int32_t width = client.right;
    const int32_t height = client.bottom;
    // The product wraps as the 32-bit multiplication it stands for, without undefined overflow.
    const int32_t filledRight =
        static_cast<int32_t>(static_cast<uint32_t>(width) * static_cast<uint32_t>(position)) /
        range;
    const RECT filled = {0, 0, filledRight, height};
    const RECT remaining = {filledRight, 0, width, height};

    SIZE letter;
    const int x = width / 2;
    int y = 0;
    if (GetTextExtentPoint32A(dc, "X", 1, &letter)) {
        y = (height - letter.cy) >> 2;
        DrawMeterPart(dc, x, y, &filled, status, highlightText, highlight);
    }
    DrawMeterPart(dc, x, y, &remaining, status, highlight, highlightText);

    SelectMeterFont(dc, oldFont);
    EndPaint(window, &paint);
}

} // namespace

void RegisterMeterClass(HINSTANCE instance) {
    WNDCLASSA meterClass;
    FillBytes(&meterClass, 0, sizeof meterClass);
    meterClass.style = CS_HREDRAW | CS_VREDRAW;
    meterClass.lpfnWndProc = MeterWndProc;
    meterClass.cbWndExtra = 4;
    meterClass.hInstance = instance;
    meterClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    meterClass.lpszClassName = kMeterClass;
    RegisterClassA(&meterClass);
}

HFONT SelectMeterFont(HDC dc, HFONT font) {
    return font ? static_cast<HFONT>(SelectObject(dc, font)) : nullptr;
}

LRESULT CALLBACK MeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT message16 = message & 0xFFFF;
    const WPARAM wParam16 = wParam & 0xFFFF;
    switch (message16) {
    case MTR_SETRANGE:
        SetMeterWord(window, METER_RANGE_WORD, wParam16);
        return 0;
    case MTR_GETRANGE:
        return GetWindowWord(window, METER_RANGE_WORD);
    case MTR_SETPOS:
        SetMeterWord(window, METER_POS_WORD, wParam16);
        return 0;
    case MTR_GETPOS:
        return GetWindowWord(window, METER_POS_WORD);
    case WM_CREATE:
        SetPropA(window, kMeterFontProperty, MakeMeterFont());
        SendMessageA(window, MTR_SETRANGE, 100, 0);
        SendMessageA(window, MTR_SETPOS, 50, 0);
        return 0;
    case WM_DESTROY:
        DeleteMeterFont(window);
        return 0;
    case WM_PAINT:
        PaintMeter(window);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProcA(window, message16, wParam16, lParam);
    }
}
