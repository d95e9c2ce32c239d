// Shows the program's "Meter" control on the real platform: a window with three meters, each set
// through its messages, and a Close button. It prints what a test needs to check the drawing in a
// screenshot, then runs until Close is pressed:
//   created <range> <position>                       what the first meter held after creation
//   colors <filled RRGGBB> <remaining RRGGBB>        COLOR_HIGHLIGHT and COLOR_HIGHLIGHTTEXT
//   meter <x> <y> <width> <height> <range> <position> each meter's client area on the screen
//   ready
// The status text names the file given as the only argument.
#include "tests/wine/probe_messages.h"
#include "engine/block_io.h"
#include "base/extract_state.h"
#include "base/message_table.h"
#include "base/ui_ids.h"
#include "inflate/inflate_codes.h"
#include "shell/meter.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

namespace {

const char kDemoClass[] = "KolbexMeterDemo";
const char kDemoCaption[] = "Meter Demo";

struct MeterSetting {
    int id;
    WPARAM range;
    WPARAM position;
};
// Part filled, no range at all, and a position past the range.
const MeterSetting kMeters[] = {
    {IDC_METER, 100, 30}, {IDC_METER + 1, 0, 40}, {IDC_METER + 2, 100, 150}};
const int kMeterWidth = 400;
const int kMeterHeight = 24;

LRESULT CALLBACK DemoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

unsigned Rgb(COLORREF color) {
    return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

HWND MakeDemoWindow(HINSTANCE instance) {
    WNDCLASSA demoClass = {};
    demoClass.lpfnWndProc = DemoWndProc;
    demoClass.hInstance = instance;
    demoClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    demoClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    demoClass.lpszClassName = kDemoClass;
    RegisterClassA(&demoClass);
    return CreateWindowExA(0, kDemoClass, kDemoCaption, WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40,
                           kMeterWidth + 60, 200, nullptr, nullptr, instance, nullptr);
}

// The meters are made as the dialog manager makes the one in the main dialog: class name in lower
// case, child, visible, with a border.
void MakeMeters(HWND parent, HINSTANCE instance) {
    int top = 12;
    for (const MeterSetting& setting : kMeters) {
        HWND meter = CreateWindowExA(0, "meter", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, top,
                                     kMeterWidth + 2, kMeterHeight + 2, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(setting.id)),
                                     instance, nullptr);
        if (setting.id == IDC_METER) {
            std::printf("created %d %d\n",
                        static_cast<int>(SendMessageA(meter, MTR_GETRANGE, 0, 0)),
                        static_cast<int>(SendMessageA(meter, MTR_GETPOS, 0, 0)));
        }
        SendMessageA(meter, MTR_SETRANGE, setting.range, 0);
        SendMessageA(meter, MTR_SETPOS, setting.position, 0);
        top += kMeterHeight + 16;
    }
    CreateWindowExA(0, "BUTTON", "Close", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, top, 80, 24,
                    parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), instance,
                    nullptr);
}

void ReportMeters(HWND parent) {
    std::printf("colors %06X %06X\n", Rgb(GetSysColor(COLOR_HIGHLIGHT)),
                Rgb(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    for (const MeterSetting& setting : kMeters) {
        HWND meter = GetDlgItem(parent, setting.id);
        RECT client;
        GetClientRect(meter, &client);
        POINT origin = {0, 0};
        ClientToScreen(meter, &origin);
        std::printf("meter %ld %ld %ld %ld %d %d\n", static_cast<long>(origin.x),
                    static_cast<long>(origin.y), static_cast<long>(client.right),
                    static_cast<long>(client.bottom),
                    static_cast<int>(SendMessageA(meter, MTR_GETRANGE, 0, 0)),
                    static_cast<int>(SendMessageA(meter, MTR_GETPOS, 0, 0)));
    }
    std::printf("ready\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc != 2 || std::strlen(argv[1]) >= sizeof ExtractState.outputPath) {
        std::fprintf(stderr, "usage: meter_demo <file name>\n");
        return 64;
    }
    if (!LoadMessageTable()) {
        return 65;
    }
    std::strcpy(ExtractState.outputPath, argv[1]);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterMeterClass(instance);
    HWND window = MakeDemoWindow(instance);
    MakeMeters(window, instance);
    UpdateWindow(window);
    ReportMeters(window);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
