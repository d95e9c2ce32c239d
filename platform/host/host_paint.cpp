// Painting without pixels: device contexts, fonts, colours and text output, each call recorded with
// the state it met.
#include "platform/host/host_internal.h"

#include <cstring>
#include <map>
#include <strings.h>

namespace {

// Per-context state that the setters change and ExtTextOutA copies into each record.
struct DeviceContext {
    HGDIOBJ font;
    COLORREF textColor;
    COLORREF backColor;
    UINT align;
};

// The font every device context starts with; it is never deleted.
HGDIOBJ const kSystemFont = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0xF0F0));

// All painting state sits in one record, so HostResetPaint restarts everything, the handle counter
// included, with one assignment; that counter serves contexts and fonts alike, so no two handles
// made since a reset are equal.
struct PaintState {
    uintptr_t nextHandle = 0x5000; // device contexts and fonts
    std::map<HDC, DeviceContext> dcs;
    // Counts only CreateDCA's contexts; BeginPaint's are counted in openPaints, though both kinds
    // live in dcs.
    int liveDisplayDCs = 0;
    int openPaints = 0;
    int logPixelsY = 96;
    // A light Windows scheme: white text on dark blue.
    std::map<int, COLORREF> sysColors = {{COLOR_HIGHLIGHT, 0x00800000},
                                         {COLOR_HIGHLIGHTTEXT, 0x00FFFFFF}};
    bool failCreateFont = false;
    bool extentSucceeds = true;
    LONG textHeight = 13;
    // Every request, including those refused while failCreateFont is set.
    std::vector<LOGFONTA> fontsCreated;
    // Fonts made and not yet deleted; kSystemFont is never here.
    std::map<HGDIOBJ, bool> liveFonts;
    std::vector<HostTextOut> textOuts;
};

PaintState& Paint() {
    static PaintState state;
    return state;
}

// After a reset the first handle is 0x5000, the next 0x5001.
template <typename Handle> Handle NewHandle() {
    return reinterpret_cast<Handle>(Paint().nextHandle++);
}

DeviceContext* FindDC(HDC dc) {
    auto found = Paint().dcs.find(dc);
    return found == Paint().dcs.end() ? nullptr : &found->second;
}

HDC NewDC() {
    HDC dc = NewHandle<HDC>();
    // Every new context, from BeginPaint or CreateDCA, starts with the system font, black text on
    // white and left-top alignment.
    Paint().dcs[dc] = DeviceContext{kSystemFont, 0x000000, 0xFFFFFF, TA_LEFT | TA_TOP};
    return dc;
}

// The device context's setters answer the value they replace, or all bits set for an unknown one.
UINT Replace(HDC dc, UINT DeviceContext::*field, UINT value) {
    DeviceContext* d = FindDC(dc);
    if (d == nullptr) {
        return 0xFFFFFFFF;
    }
    // The member pointer picks the field, so one body serves all three setters: SetTextColor on a
    // fresh context answers 0x000000.
    UINT previous = d->*field;
    d->*field = value;
    return previous;
}

} // namespace

void HostResetPaint() {
    Paint() = PaintState();
}

void HostSetLogPixelsY(int dotsPerInch) {
    Paint().logPixelsY = dotsPerInch;
}

void HostSetSysColor(int index, COLORREF color) {
    Paint().sysColors[index] = color;
}

void HostFailCreateFont(bool fail) {
    Paint().failCreateFont = fail;
}

void HostSetTextExtent(bool succeeds, LONG height) {
    Paint().extentSucceeds = succeeds;
    Paint().textHeight = height;
}

const std::vector<LOGFONTA>& HostFontsCreated() {
    return Paint().fontsCreated;
}

int HostLiveFonts() {
    return static_cast<int>(Paint().liveFonts.size());
}

int HostLiveDCs() {
    return Paint().liveDisplayDCs;
}

int HostOpenPaints() {
    return Paint().openPaints;
}

const std::vector<HostTextOut>& HostTextOuts() {
    return Paint().textOuts;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    // Zeroed first, so when GetClientRect fails the caller sees a null hdc and no open paint is
    // counted.
    std::memset(paint, 0, sizeof *paint);
    RECT client;
    if (!GetClientRect(window, &client)) {
        return nullptr;
    }
    paint->hdc = NewDC();
    paint->rcPaint = client;
    ++Paint().openPaints;
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    // A second EndPaint with the same structure finds no context, answers FALSE and leaves
    // openPaints as it was.
    if (FindDC(paint->hdc) == nullptr) {
        return FALSE;
    }
    Paint().dcs.erase(paint->hdc);
    --Paint().openPaints;
    return TRUE;
}

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
    // Only the display driver is accepted, in any case; another or a null name answers null and
    // counts nothing.
    if (driver == nullptr || strcasecmp(driver, "DISPLAY") != 0) {
        return nullptr;
    }
    ++Paint().liveDisplayDCs;
    return NewDC();
}

BOOL DeleteDC(HDC dc) {
    if (FindDC(dc) == nullptr) {
        return FALSE;
    }
    Paint().dcs.erase(dc);
    --Paint().liveDisplayDCs;
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    // Only LOGPIXELSY is answered; another index or an unknown context gives 0.
    if (FindDC(dc) == nullptr || index != LOGPIXELSY) {
        return 0;
    }
    return Paint().logPixelsY;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    // Recorded before the failure check, so a test sees even a refused request.
    Paint().fontsCreated.push_back(*font);
    if (Paint().failCreateFont) {
        return nullptr;
    }
    HFONT made = NewHandle<HFONT>();
    Paint().liveFonts[made] = true;
    return made;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    DeviceContext* d = FindDC(dc);
    // A null object is refused and changes nothing, as on the platform.
    if (d == nullptr || object == nullptr) {
        return nullptr;
    }
    HGDIOBJ previous = d->font;
    d->font = object;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    // Only a live font is deleted; the system font, a context or an unknown handle answers FALSE.
    return Paint().liveFonts.erase(object) != 0;
}

DWORD GetSysColor(int index) {
    auto found = Paint().sysColors.find(index);
    return found == Paint().sysColors.end() ? 0 : found->second;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    return Replace(dc, &DeviceContext::textColor, color);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    return Replace(dc, &DeviceContext::backColor, color);
}

UINT SetTextAlign(HDC dc, UINT align) {
    return Replace(dc, &DeviceContext::align, align);
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR, int length, SIZE* size) {
    if (FindDC(dc) == nullptr || !Paint().extentSucceeds) {
        return FALSE;
    }
    // Eight units a byte: a length of 5 gives 40 wide, and the height is 13 unless a test sets
    // another.
    size->cx = 8 * length;
    size->cy = Paint().textHeight;
    return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT*) {
    DeviceContext* d = FindDC(dc);
    if (d == nullptr) {
        return FALSE;
    }
    // The context's colours, alignment and font are copied as they are now, so later setters leave
    // the record unchanged; exactly length bytes of text are taken.
    HostTextOut out{x,
                    y,
                    options,
                    rect != nullptr,
                    rect ? *rect : RECT{0, 0, 0, 0},
                    std::string(text, length),
                    d->textColor,
                    d->backColor,
                    d->align,
                    d->font};
    Paint().textOuts.push_back(out);
    return TRUE;
}
