/*
 * Tests the meter control, a window class that draws a progress bar split at position/range across
 * its width. It checks the class registration, the 16-bit range and position messages with their
 * immediate repaint, and the paint geometry and colours. It also checks the status text, and a
 * font that is made once per meter from the display resolution and character set and deleted on
 * WM_DESTROY. The fixture resets the host layer, registers the class and makes a parent dialog
 * before each test; Paint sets range and position and then returns only the text outputs of its
 * own paint.
 */
#include "shell/meter.h"

#include "base/extract_state.h"
#include "base/ui_state.h"
#include "base/ui_ids.h"
#include "platform/host/host_control.h"
#include "tests/support/test_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

HINSTANCE const kInstance = reinterpret_cast<HINSTANCE>(0x400000);
const COLORREF kHighlight = 0x00AA3311;
const COLORREF kHighlightText = 0x0000EEFF;

class Meter : public ::testing::Test {
  protected:
    void SetUp() override {
        HostReset();
        LoadMessageTableForTests();
        // An empty output path makes the status text end after "Unzipping ", as the text test
        // expects.
        ExtractState.outputPath[0] = '\0';
        // The filled part draws highlight text on highlight, and the rest draws the two colours
        // swapped, so both must be known values.
        HostSetSysColor(COLOR_HIGHLIGHT, kHighlight);
        HostSetSysColor(COLOR_HIGHLIGHTTEXT, kHighlightText);
        // Registration runs once per test after HostReset, which is why exactly one window class
        // is seen.
        RegisterMeterClass(kInstance);
        dialog = HostCreateWindow(nullptr, 0, nullptr);
    }

    // A meter as the dialog manager makes it from the template, which names the class in lower
    // case.
    HWND MakeMeter(int width, int height) {
        // The meter's window belongs to the dialog and carries IDC_METER as its control ID.
        return HostCreateClassWindow(dialog, IDC_METER, "meter", width, height);
    }

    // Sets range and position, then paints once and answers the text outputs of that paint.
    std::vector<HostTextOut> Paint(HWND meter, WPARAM range, WPARAM position) {
        SendMessageA(meter, MTR_SETRANGE, range, 0);
        SendMessageA(meter, MTR_SETPOS, position, 0);
        const size_t before = HostTextOuts().size();
        EXPECT_EQ(SendMessageA(meter, WM_PAINT, 0, 0), 0);
        // Only the outputs added after the count taken before the paint are returned, so earlier
        // paints in the same test do not leak in; the cast gives the iterator offset a signed
        // type.
        return std::vector<HostTextOut>(HostTextOuts().begin() + static_cast<long>(before),
                                        HostTextOuts().end());
    }

    HWND dialog = nullptr;
};

} // namespace

TEST_F(Meter, TheClassIsRegisteredOnceWithItsFields) {
    ASSERT_EQ(HostWindowClasses().size(), 1u);
    const HostWindowClass& c = HostWindowClasses()[0];
    EXPECT_EQ(c.name, "Meter");
    EXPECT_EQ(c.fields.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(c.fields.lpfnWndProc, &MeterWndProc);
    EXPECT_EQ(c.fields.cbClsExtra, 0);
    // The four bytes of per-window data are where each meter keeps its own state.
    EXPECT_EQ(c.fields.cbWndExtra, 4);
    EXPECT_EQ(c.fields.hInstance, kInstance);
    EXPECT_EQ(c.fields.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(c.fields.hIcon, nullptr);
    EXPECT_EQ(c.fields.hbrBackground, nullptr);
    EXPECT_EQ(c.fields.lpszMenuName, nullptr);
}

TEST_F(Meter, ANewMeterHoldsRange100AndPosition50) {
    HWND meter = MakeMeter(217, 12);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(SendMessageA(meter, MTR_GETRANGE, 0, 0), 100);
    EXPECT_EQ(SendMessageA(meter, MTR_GETPOS, 0, 0), 50);
    // Answering DLGC_STATIC keeps the dialog's keyboard handling from giving the meter the focus.
    EXPECT_EQ(SendMessageA(meter, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Meter, SettingAWordKeepsItsLow16BitsAndRepaintsAtOnce) {
    HWND meter = MakeMeter(217, 12);
    const size_t paintsBefore = HostPaintCalls().size();
    EXPECT_EQ(SendMessageA(meter, MTR_SETPOS, 0x12345, 0), 0);
    // 0x12345 keeps only its low 16 bits, giving 0x2345.
    EXPECT_EQ(SendMessageA(meter, MTR_GETPOS, 0, 0), 0x2345);
    // Only the low 16 bits of the message number count.
    SendMessageA(meter, 0x10000 | MTR_SETRANGE, 0xFFFF, 0);
    EXPECT_EQ(SendMessageA(meter, 0x30000 | MTR_GETRANGE, 0, 0), 0xFFFF);

    const std::vector<HostPaintCall>& paints = HostPaintCalls();
    // Each set message makes two host paint calls, so the two sets give four: an invalidate of the
    // whole window without erasing, then an update.
    ASSERT_EQ(paints.size() - paintsBefore, 4u);
    for (size_t i = paintsBefore; i < paints.size(); i += 2) {
        EXPECT_EQ(paints[i].window, meter);
        EXPECT_EQ(paints[i].update, 0);
        EXPECT_EQ(paints[i].hadRect, 0);
        EXPECT_EQ(paints[i].erase, FALSE);
        EXPECT_EQ(paints[i + 1].window, meter);
        EXPECT_EQ(paints[i + 1].update, 1);
    }
}

TEST_F(Meter, GeometrySplitsTheBarWhereThePositionSays) {
    struct Case {
        const char* what;
        int width, height;
        WPARAM range, position;
        LONG textHeight;
        LONG filledRight;
        int y;
    } cases[] = {
        {"half of 217", 217, 20, 100, 50, 13, 108, 1},
        {"empty", 217, 20, 100, 0, 13, 0, 1},
        {"full", 217, 20, 100, 100, 13, 217, 1},
        {"range 0 draws no filled part", 217, 20, 0, 40, 13, 0, 1},
        {"above the range is not clamped", 200, 20, 100, 150, 13, 300, 1},
        {"a quarter of the spare height, floored", 100, 30, 3, 1, 13, 33, 4},
        {"text taller than the bar", 100, 12, 100, 25, 13, 25, -1},
        {"large range", 300, 16, 65535, 65535, 8, 300, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostSetTextExtent(true, c.textHeight);
        HWND meter = MakeMeter(c.width, c.height);
        std::vector<HostTextOut> outs = Paint(meter, c.range, c.position);
        ASSERT_EQ(outs.size(), 2u);
        const HostTextOut& filled = outs[0];
        const HostTextOut& rest = outs[1];
        EXPECT_TRUE(filled.hasRect);
        EXPECT_EQ(filled.rect.left, 0);
        EXPECT_EQ(filled.rect.top, 0);
        EXPECT_EQ(filled.rect.right, c.filledRight);
        EXPECT_EQ(filled.rect.bottom, c.height);
        EXPECT_EQ(rest.rect.left, c.filledRight);
        EXPECT_EQ(rest.rect.top, 0);
        EXPECT_EQ(rest.rect.right, c.width);
        EXPECT_EQ(rest.rect.bottom, c.height);
        for (const HostTextOut& out : outs) {
            // The text is centred on the whole control, never on the filled part.
            EXPECT_EQ(out.x, c.width / 2);
            EXPECT_EQ(out.y, c.y);
            EXPECT_EQ(out.options, static_cast<UINT>(ETO_CLIPPED | ETO_OPAQUE));
            EXPECT_EQ(out.align, static_cast<UINT>(TA_CENTER));
        }
        EXPECT_EQ(filled.textColor, kHighlightText);
        EXPECT_EQ(filled.backColor, kHighlight);
        EXPECT_EQ(rest.textColor, kHighlight);
        EXPECT_EQ(rest.backColor, kHighlightText);
    }
}

TEST_F(Meter, ThePaintDrawsTheStatusTextInTheMetersOwnFont) {
    HWND meter = MakeMeter(217, 12);
    std::vector<HostTextOut> outs = Paint(meter, 100, 30);
    ASSERT_EQ(outs.size(), 2u);
    // Before the first file of the first run there is no name yet.
    EXPECT_EQ(outs[0].text, "Unzipping ");
    EXPECT_EQ(outs[1].text, "Unzipping ");

    // Both '\\' and '/' separate folders: only the part after the last one of either kind is
    // shown.
    std::strcpy(ExtractState.outputPath, "C:\\Temp\\docs/read me.txt");
    outs = Paint(meter, 100, 30);
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ(outs[1].text, "Unzipping read me.txt");

    ASSERT_EQ(HostFontsCreated().size(), 1u);
    const LOGFONTA& font = HostFontsCreated().back();
    LOGFONTA expected;
    std::memset(&expected, 0, sizeof expected);
    expected.lfHeight = -8;
    expected.lfCharSet = ANSI_CHARSET;
    std::strcpy(expected.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(std::memcmp(&font, &expected, sizeof font), 0);
    EXPECT_NE(outs[0].font, nullptr);
    EXPECT_EQ(outs[0].font, outs[1].font);
    // Every device context and paint opened while drawing has been released again.
    EXPECT_EQ(HostLiveDCs(), 0);
    EXPECT_EQ(HostOpenPaints(), 0);

    // On the double-byte code pages the meter asks for the double-byte character set, as the
    // dialog does.
    UiState.dbcsMode = 1;
    // The character set is chosen when the meter is created, so the flag is restored right after
    // creation without affecting the result.
    MakeMeter(217, 12);
    UiState.dbcsMode = 0;
    EXPECT_EQ(HostFontsCreated().back().lfCharSet, SHIFTJIS_CHARSET);
}

// A run repaints the meter every 64 KB: its font is made once, when the meter is created, and
// deleted with it; the paints only select it.
TEST_F(Meter, TheFontIsMadeOnceAndDeletedWithTheMeter) {
    HWND first = MakeMeter(217, 12);
    HWND second = MakeMeter(217, 12);
    EXPECT_EQ(HostFontsCreated().size(), 2u);
    EXPECT_EQ(HostLiveFonts(), 2);
    HFONT firstFont = nullptr;
    for (int step = 0; step <= 100; step += 25) {
        std::vector<HostTextOut> outs = Paint(first, 100, static_cast<WPARAM>(step));
        ASSERT_EQ(outs.size(), 2u);
        // The font seen in the first paint is taken as the reference, and each later paint must
        // select that same one.
        firstFont = step == 0 ? outs[0].font : firstFont;
        EXPECT_EQ(outs[0].font, firstFont);
    }
    const std::vector<HostTextOut> outs = Paint(second, 100, 10);
    ASSERT_EQ(outs.size(), 2u);
    // Each meter holds its own font, so two meters never share one.
    EXPECT_NE(outs[0].font, firstFont);
    EXPECT_EQ(HostFontsCreated().size(), 2u);
    EXPECT_EQ(HostLiveDCs(), 0);

    EXPECT_EQ(SendMessageA(first, WM_DESTROY, 0, 0), 0);
    // Destroying one meter deletes only its own font.
    EXPECT_EQ(HostLiveFonts(), 1);
    EXPECT_EQ(SendMessageA(second, WM_DESTROY, 0, 0), 0);
    EXPECT_EQ(HostLiveFonts(), 0);
}

TEST_F(Meter, TheFontHeightFollowsTheDisplayResolutionAtCreation) {
    struct Case {
        int dotsPerInch;
        LONG height;
    } cases[] = {{96, -8}, {120, -10}, {144, -12}, {100, -8}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dotsPerInch);
        HostSetLogPixelsY(c.dotsPerInch);
        Paint(MakeMeter(217, 12), 100, 1);
        EXPECT_EQ(HostFontsCreated().back().lfHeight, c.height);
    }
    EXPECT_EQ(HostLiveDCs(), 0);
}

TEST_F(Meter, WithoutItsFontTheMeterDrawsInTheContextsOwnAndDeletesNothing) {
    // When the font cannot be made, the paint draws in the context's current font and WM_DESTROY
    // has nothing to delete.
    HostFailCreateFont(true);
    HWND meter = MakeMeter(217, 12);
    std::vector<HostTextOut> outs = Paint(meter, 100, 60);
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ(outs[0].font, outs[1].font);
    // 217 * 60 / 100 = 130.2 gives 130.
    EXPECT_EQ(outs[0].rect.right, 130);
    EXPECT_EQ(HostLiveDCs(), 0);
    EXPECT_EQ(HostOpenPaints(), 0);
    EXPECT_EQ(SendMessageA(meter, WM_DESTROY, 0, 0), 0);
    EXPECT_EQ(HostLiveFonts(), 0);
}

TEST_F(Meter, WhenTheTextCannotBeMeasuredOnlyTheRemainingPartIsDrawn) {
    // Without a text height, the filled part is not drawn at all and the remaining part puts its
    // text at y = 0.
    HostSetTextExtent(false, 0);
    HWND meter = MakeMeter(217, 20);
    std::vector<HostTextOut> outs = Paint(meter, 100, 60);
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].rect.left, 130);
    EXPECT_EQ(outs[0].rect.right, 217);
    EXPECT_EQ(outs[0].y, 0);
    EXPECT_EQ(outs[0].textColor, kHighlight);
    EXPECT_EQ(HostOpenPaints(), 0);
}

TEST(MeterFont, SelectingNoFontChangesNothingAndDeletesNothing) {
    HostReset();
    LOGFONTA logFont;
    std::memset(&logFont, 0, sizeof logFont);
    HFONT font = CreateFontIndirectA(&logFont);
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // Selecting a null font returns null and leaves the context as it was.
    EXPECT_EQ(SelectMeterFont(dc, nullptr), nullptr);
    // Selecting a real font returns the font that the context held before.
    HFONT own = SelectMeterFont(dc, font);
    EXPECT_NE(own, nullptr);
    // Selecting that returned font again puts it back and returns the font that had been selected.
    EXPECT_EQ(SelectMeterFont(dc, own), font);
    DeleteDC(dc);
    // Deleting the context leaves the test's own font alive, so only the font made here counts as
    // live.
    EXPECT_EQ(HostLiveFonts(), 1);
    DeleteObject(font);
}
