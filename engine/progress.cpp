#include "engine/progress.h"

#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "base/path_text.h"
#include "base/records.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "platform/win32.h"

void FormatStatusText(char* buffer) {
    wsprintfA(buffer, GetMessageText(MSG_UNZIPPING), GetFileNamePart(ExtractState.outputPath));
}

void ShowStatusText() {
    char text[STATUS_TEXT_BUFFER_SIZE];
    FormatStatusText(text);
    // While the meter is up the status line is hidden and the meter paints this text itself.
    // Without a dialog there is no line at all, and a null control would make InvalidateRect
    // repaint every window on the screen, once per file.
    if (ProgressState.meterShown || UiState.mainDialog == nullptr) {
        return;
    }
    SetDlgItemTextA(UiState.mainDialog, IDC_STATUS_TEXT, text);
    // No UpdateWindow: the next poll dispatches the paint between two blocks.
    InvalidateRect(GetDlgItem(UiState.mainDialog, IDC_STATUS_TEXT), nullptr, FALSE);
}

namespace {

// ProgressState.bytesDone as a percentage of the archive's declared total, formed wide enough not
// to overflow, truncated to 16 bits. An archive that declares no total has no meaningful
// percentage and gets 0 rather than a division by zero.
uint16_t MeterPercent() {
    const uint32_t total = ParameterRecord.totalUncompressed;
    if (total == 0) {
        return 0;
    }
    const uint64_t percent = static_cast<uint64_t>(ProgressState.bytesDone) * 100u / total;
    return static_cast<uint16_t>(percent);
}

enum PollClass { POLL_CURSOR, POLL_INPUT, POLL_OTHER };

PollClass ClassifyMessage(UINT message) {
    switch (message) {
    case WM_SETCURSOR:
    case WM_NCMOUSEMOVE:
    case WM_MOUSEMOVE:
        return POLL_CURSOR;
    case WM_VKEYTOITEM:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return POLL_INPUT;
    default:
        return POLL_OTHER;
    }
}

// Input counts only when it is aimed at the dialog or one of its controls; a WM_CHAR only with
// bit 31 of its lParam set.
bool IsAbortInput(const MSG& message) {
    if (message.message == WM_CHAR && (static_cast<uint32_t>(message.lParam) & 0x80000000u) == 0) {
        return false;
    }
    const HWND dialog = UiState.mainDialog;
    return message.hwnd == dialog || GetParent(message.hwnd) == dialog;
}

} // namespace

void UpdateMeter() {
    const HWND dialog = UiState.mainDialog;
    if (dialog == nullptr) {
        return;
    }
    if (ProgressState.meterShown) {
        SendDlgItemMessageA(dialog, IDC_METER, MTR_SETPOS, MeterPercent(), 0);
        return;
    }
    InvalidateRect(GetDlgItem(dialog, IDC_METER), nullptr, FALSE);
    UpdateWindow(dialog);
}

int AskDuringRun(const char* text, UINT type) {
    const int answer = MessageBoxA(UiState.mainDialog, text, APP_CAPTION, type);
    EndRunIfAbortChosen();
    return answer;
}

int AskOkCancel(const char* text) {
    return AskDuringRun(text, MB_OKCANCEL) == IDOK ? 1 : 0;
}

void ChangeCursor(HCURSOR cursor) {
    SetCursor(cursor);
}

uint8_t AskToAbort() {
    const int answer = MessageBoxA(UiState.mainDialog, GetMessageText(MSG_ASK_ABORT), APP_CAPTION,
                                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // A close request that this question's own loop dispatched asked as well; a Yes to either
    // ends the run, and the choice is taken here rather than left for a later poll or run.
    const uint8_t chosenMeanwhile = TakeAbortChoice();
    return answer == IDYES || chosenMeanwhile != 0 ? 1 : 0;
}

// A close request dispatched by another box's own loop (the overwrite question, a disk prompt)
// has asked already and left its answer for the next poll, which may find the queue empty.
uint8_t TakeAbortChoice() {
    if (ProgressState.abortChosen == 0) {
        return 0;
    }
    ProgressState.abortChosen = 0;
    return 1;
}

void EndRunIfAbortChosen() {
    if (TakeAbortChoice()) {
        AbortRun();
    }
}

uint8_t PollForAbort() {
    if (TakeAbortChoice()) {
        return 1;
    }
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        switch (ClassifyMessage(message.message)) {
        case POLL_CURSOR:
            // The hourglass stays whatever window the mouse is over.
            ChangeCursor(UiState.waitCursor);
            break;
        case POLL_OTHER:
            TranslateMessage(&message);
            DispatchMessageA(&message);
            // A close request (Alt+F4 reaches the dialog as a Cancel command) has asked already.
            if (TakeAbortChoice()) {
                return 1;
            }
            break;
        case POLL_INPUT:
            // During a run a key or a left click on the dialog asks, and does nothing else; the
            // rest of the queue waits for the next poll.
            if (IsAbortInput(message)) {
                return AskToAbort();
            }
            break;
        }
    }
    return 0;
}
