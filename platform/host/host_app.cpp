/*
 * Stands in for the platform's window-class, device-context, font and text-output calls during
 * host tests, and keeps what they did so tests can read it back. All of it lives in one lazily
 * built AppState that HostResetApp replaces whole. Device contexts and fonts draw handles from one
 * shared counter, so no two of them ever share a handle within a reset. Windows made by
 * HostCreateClassWindow get a ClassWindow entry that GetWindowWord, SetWindowWord, GetClientRect
 * and BeginPaint look up. The painting calls work only on contexts from BeginPaint or CreateDCA,
 * and ExtTextOutA records the context's colours, alignment and font at the moment of each call.
 */
#include "platform/host/host_control.h"

#include <cstring>
#include <map>
#include <strings.h>

namespace {

// What the window layer does not hold of a window made from a class.
struct ClassWindow {
    // The client size given to HostCreateClassWindow; BeginPaint also uses it as the paint
    // rectangle.
    RECT client;
    // Sized from the class's cbWndExtra and zeroed; the window-word calls read and write it
    // little-endian.
    std::vector<uint8_t> extra;
};

// The state that SetTextColor, SetBkColor, SetTextAlign and SelectObject change and that
// ExtTextOutA copies into each record.
struct DeviceContext {
    HGDIOBJ font;
    COLORREF textColor;
    COLORREF backColor;
    UINT align;
};

// The font every device context starts with; it is never deleted.
HGDIOBJ const kSystemFont = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0xF0F0));

struct AppState {
    std::vector<HostWindowClass> classes;
    std::vector<std::string> classNames; // owned copies, so that lpszClassName stays valid
    std::map<HWND, ClassWindow> windows;
    uintptr_t nextHandle = 0x5000; // device contexts and fonts
    std::map<HDC, DeviceContext> dcs;
    // Counts only CreateDCA contexts; BeginPaint contexts are counted in openPaints.
    int liveDisplayDCs = 0;
    int openPaints = 0;
    int logPixelsY = 96;
    // A light Windows scheme: white text on dark blue.
    std::map<int, COLORREF> sysColors = {{COLOR_HIGHLIGHT, 0x00800000},
                                         {COLOR_HIGHLIGHTTEXT, 0x00FFFFFF}};
    // Test injectors: a failing font call and a failing or resized text extent.
    bool failCreateFont = false;
    bool extentSucceeds = true;
    LONG textHeight = 13;
    std::vector<LOGFONTA> fontsCreated;
    // Keyed by font handle; its size is the live-font count, and DeleteObject removes an entry.
    std::map<HGDIOBJ, bool> liveFonts;
    std::vector<HostTextOut> textOuts;
};

AppState& App() {
    static AppState state;
    return state;
}

// Hands out the counter's next value, so handles start again from the same first value after each
// reset.
template <typename Handle> Handle NewHandle() {
    return reinterpret_cast<Handle>(App().nextHandle++);
}

ClassWindow* FindWindow(HWND window) {
    auto found = App().windows.find(window);
    return found == App().windows.end() ? nullptr : &found->second;
}

DeviceContext* FindDC(HDC dc) {
    auto found = App().dcs.find(dc);
    return found == App().dcs.end() ? nullptr : &found->second;
}

// A new context starts with the system font, black text on white and top-left alignment.
HDC NewDC() {
    HDC dc = NewHandle<HDC>();
    App().dcs[dc] = DeviceContext{kSystemFont, 0x000000, 0xFFFFFF, TA_LEFT | TA_TOP};
    return dc;
}

} // namespace

// Replacing the whole state clears every map and record and restarts the handle counter.
void HostResetApp() {
    App() = AppState();
}

const std::vector<HostWindowClass>& HostWindowClasses() {
    return App().classes;
}

HWND HostCreateClassWindow(HWND parent, int controlId, const char* className, int width,
                           int height) {
    for (const HostWindowClass& registered : App().classes) {
        if (strcasecmp(registered.name.c_str(), className) == 0) {
            HWND window = HostCreateWindow(parent, controlId, registered.fields.lpfnWndProc);
            // The entry is recorded before WM_CREATE, so the procedure can read its client
            // rectangle and window words while handling it.
            App().windows[window] = ClassWindow{
                RECT{0, 0, width, height},
                std::vector<uint8_t>(static_cast<size_t>(registered.fields.cbWndExtra), 0)};
            SendMessageA(window, WM_CREATE, 0, 0);
            return window;
        }
    }
    return nullptr;
}

void HostSetLogPixelsY(int dotsPerInch) {
    App().logPixelsY = dotsPerInch;
}

void HostSetSysColor(int index, COLORREF color) {
    App().sysColors[index] = color;
}

void HostFailCreateFont(bool fail) {
    App().failCreateFont = fail;
}

void HostSetTextExtent(bool succeeds, LONG height) {
    App().extentSucceeds = succeeds;
    App().textHeight = height;
}

const std::vector<LOGFONTA>& HostFontsCreated() {
    return App().fontsCreated;
}

int HostLiveFonts() {
    return static_cast<int>(App().liveFonts.size());
}

int HostLiveDCs() {
    return App().liveDisplayDCs;
}

int HostOpenPaints() {
    return App().openPaints;
}

const std::vector<HostTextOut>& HostTextOuts() {
    return App().textOuts;
}

// A name already registered, in any case, answers 0; otherwise the atom grows with the class
// count, so the first class answers 0xC001.
ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    for (const HostWindowClass& registered : App().classes) {
        if (strcasecmp(registered.name.c_str(), windowClass->lpszClassName) == 0) {
            return 0;
        }
    }
    HostWindowClass registered{*windowClass, windowClass->lpszClassName};
    App().classes.push_back(registered);
    return static_cast<ATOM>(0xC000 + App().classes.size());
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // Only the system's own cursors exist here; their handles are their numbers.
    if (instance != nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
}

// The word must fit wholly inside the extra bytes: with 4 extra bytes, index 2 reads bytes 2 and
// 3, and index 3 answers 0.
WORD GetWindowWord(HWND window, int index) {
    ClassWindow* w = FindWindow(window);
    if (w == nullptr || index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) {
        return 0;
    }
    return static_cast<WORD>(w->extra[static_cast<size_t>(index)] |
                             (w->extra[static_cast<size_t>(index) + 1] << 8));
}

WORD SetWindowWord(HWND window, int index, WORD value) {
    ClassWindow* w = FindWindow(window);
    if (w == nullptr || index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) {
        return 0;
    }
    // Read before the store, so the caller gets the old word.
    WORD previous = GetWindowWord(window, index);
    w->extra[static_cast<size_t>(index)] = static_cast<uint8_t>(value);
    w->extra[static_cast<size_t>(index) + 1] = static_cast<uint8_t>(value >> 8);
    return previous;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    ClassWindow* w = FindWindow(window);
    if (w == nullptr) {
        return FALSE;
    }
    *rect = w->client;
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    // Zeroed first, so an unknown window leaves a null hdc that EndPaint then refuses.
    std::memset(paint, 0, sizeof *paint);
    ClassWindow* w = FindWindow(window);
    if (w == nullptr) {
        return nullptr;
    }
    paint->hdc = NewDC();
    paint->rcPaint = w->client;
    ++App().openPaints;
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (FindDC(paint->hdc) == nullptr) {
        return FALSE;
    }
    // The BeginPaint context is dropped, so later calls on it fail.
    App().dcs.erase(paint->hdc);
    --App().openPaints;
    return TRUE;
}

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
    // Only the display driver, named in any case, makes a context.
    if (driver == nullptr || strcasecmp(driver, "DISPLAY") != 0) {
        return nullptr;
    }
    ++App().liveDisplayDCs;
    return NewDC();
}

BOOL DeleteDC(HDC dc) {
    if (FindDC(dc) == nullptr) {
        return FALSE;
    }
    App().dcs.erase(dc);
    --App().liveDisplayDCs;
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    // Only LOGPIXELSY has an answer; every other index gives 0.
    if (FindDC(dc) == nullptr || index != LOGPIXELSY) {
        return 0;
    }
    return App().logPixelsY;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    // Recorded before the failure check, so a test sees the requested font even when creation
    // fails.
    App().fontsCreated.push_back(*font);
    if (App().failCreateFont) {
        return nullptr;
    }
    HFONT made = NewHandle<HFONT>();
    App().liveFonts[made] = true;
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
    // Only handles from CreateFontIndirectA count; the system font and unknown handles answer
    // FALSE.
    return App().liveFonts.erase(object) != 0;
}

// An index the test never set answers 0 (black).
DWORD GetSysColor(int index) {
    auto found = App().sysColors.find(index);
    return found == App().sysColors.end() ? 0 : found->second;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    DeviceContext* d = FindDC(dc);
    if (d == nullptr) {
        // An unknown context answers 0xFFFFFFFF and changes nothing; the other two setters do the
        // same.
        return 0xFFFFFFFF;
    }
    COLORREF previous = d->textColor;
    d->textColor = color;
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    DeviceContext* d = FindDC(dc);
    if (d == nullptr) {
        return 0xFFFFFFFF;
    }
    COLORREF previous = d->backColor;
    d->backColor = color;
    return previous;
}

UINT SetTextAlign(HDC dc, UINT align) {
    DeviceContext* d = FindDC(dc);
    if (d == nullptr) {
        return 0xFFFFFFFF;
    }
    UINT previous = d->align;
    d->align = align;
    return previous;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR, int length, SIZE* size) {
    if (FindDC(dc) == nullptr || !App().extentSucceeds) {
        return FALSE;
    }
    // A fixed 8 units per character: length 5 gives cx 40, with the height the test set.
    size->cx = 8 * length;
    size->cy = App().textHeight;
    return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT*) {
    DeviceContext* d = FindDC(dc);
    if (d == nullptr) {
        return FALSE;
    }
    // The text is copied by length, so it needs no terminating null; a missing rectangle is kept
    // as all zero, with hasRect false.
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
    App().textOuts.push_back(out);
    return TRUE;
}
