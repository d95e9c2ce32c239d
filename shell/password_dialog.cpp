#include "shell/password_dialog.h"

#include "engine/block_io.h"
#include "base/bytes.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "message_table_data.h"

// Kept plain in the program's data, not in the message table.
const char NO_MEMORY_FOR_RESOURCES[] = "no memory for resources";

namespace {

bool UsesDbcsFont() {
    return UiState.dbcsMode != 0 && UiState.dbcsFont != nullptr;
}

// The dialog opens over the middle of the screen, wherever its parent stands.
void CentreOnScreen(HWND dialog) {
    RECT rect;
    GetWindowRect(dialog, &rect);
    int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// OK: keeps the typed text as the password and ends the dialog with 1. An empty field, or no
// memory for the copy, leaves the dialog open.
void TakePassword(HWND dialog) {
    char text[PASSWORD_TEXT_BUFFER_SIZE];
    UINT length = GetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, text, PASSWORD_TEXT_LIMIT);
    if (length == 0) {
        return;
    }
    ReleasePassword();
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, length + 1);
    char* copy = handle != nullptr ? static_cast<char*>(GlobalLock(handle)) : nullptr;
    if (copy == nullptr) {
        if (handle != nullptr) {
            GlobalFree(handle);
        }
        FillBytes(text, 0, sizeof text);
        return;
    }
    CopyBytes(copy, text, length);
    FillBytes(text, 0, sizeof text);
    ExtractState.password = copy;
    EndDialog(dialog, 1);
}

} // namespace

uint8_t PromptForPassword(HWND parent) {
    if (ExtractState.encrypted == 0) {
        return 1;
    }
    uint8_t* unpacked =
        static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, PASSWORD_TEMPLATE_BLOCK_SIZE));
    if (unpacked == nullptr) {
        FailWithMessage(NO_MEMORY_FOR_RESOURCES);
    }
    // A damaged stream is cut at the block's end; the dialog manager then judges the template.
    UnpackToMemory(PasswordDialogTemplate.packed,
                   static_cast<uint32_t>(sizeof PasswordDialogTemplate.packed), unpacked,
                   PASSWORD_TEMPLATE_BLOCK_SIZE);

    uint8_t answer = 0;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, PASSWORD_TEMPLATE_BLOCK_SIZE);
    void* block = handle != nullptr ? GlobalLock(handle) : nullptr;
    if (block != nullptr) {
        CopyBytes(block, unpacked, PASSWORD_TEMPLATE_BLOCK_SIZE);
        INT_PTR result = DialogBoxIndirectParamA(
            UiState.instance, static_cast<LPCDLGTEMPLATEA>(block), parent, PasswordDlgProc, 0);
        answer = static_cast<uint8_t>(result);
        GlobalUnlock(handle);
    }
    if (handle != nullptr) {
        GlobalFree(handle);
    }
    // Nothing may point into the buffer once it is gone; the next entry's output sets its own.
    IoBuffers.inputNext = nullptr;
    IoBuffers.outputNext = nullptr;
    IoBuffers.outputLimit = nullptr;
    LocalFree(unpacked);
    return answer;
}

INT_PTR CALLBACK PasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        // The font reaches the edit through this procedure's own WM_SETFONT handling.
        if (UsesDbcsFont()) {
            SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(UiState.dbcsFont), TRUE);
        }
        CentreOnScreen(dialog);
        return TRUE;
    case WM_SETFONT:
        // The system sends one before the controls exist; only the edit takes the font.
        if (UsesDbcsFont()) {
            HWND edit = GetDlgItem(dialog, IDC_PASSWORD_EDIT);
            if (edit != nullptr) {
                SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(UiState.dbcsFont), TRUE);
            }
        }
        return FALSE;
    case WM_COMMAND:
        // The whole wParam: only a click, Enter, Escape or the close box acts, no notification.
        if (wParam == IDOK) {
            TakePassword(dialog);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
