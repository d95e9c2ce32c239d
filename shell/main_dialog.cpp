/*
 * Runs the program's main dialog. MainDlgProc hands WM_INITDIALOG to InitMainDialog, which sets
 * the font, centres the dialog, drops Browse when the shell entries are missing, fills the
 * introduction, title and folder edit, stores the dialog in UiState.mainDialog and, in automatic
 * mode, posts IDOK to itself. WM_COMMAND goes to OnCommand, which starts unzipping through
 * UnzipCommand, asks before closing during a run, or shows help, about, the archiver or the folder
 * browser. WM_TIMER goes to MeterTimerTick. The state the dialog reads and writes lives in
 * UiState, ExtractState, ProgressState and ParameterRecord.
 */
#include "shell/main_dialog.h"

#include "base/bytes.h"
#include "base/extract_state.h"
#include "base/message_table.h"
#include "engine/output_path.h"
#include "engine/progress.h"
#include "base/progress_state.h"
#include "base/records.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "shell/default_folder.h"
#include "shell/launch.h"
#include "shell/unzip_command.h"

#if defined(_WIN32)
#include <shlobj.h>
#endif

#include <cstdint>

namespace {

enum : uint32_t {
    INTRO_BUFFER_SIZE = 300,
    HELP_BUFFER_SIZE = 500,
    ABOUT_BUFFER_SIZE = 512,
    BROWSE_NAME_SIZE = 512,
    FOLDER_LIMIT = 260,
    // The whole targetFolder buffer, the room GetCurrentFolder may fill when "." is replaced.
    FOLDER_SIZE = sizeof(ExtractState.targetFolder),
    INTRO_NAME_LIMIT = 24, // a longer name would not fit the two lines of the introduction
};

enum : UINT {
    BROWSE_FOLDERS_ONLY = 9, // BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS
    CENTRE_FLAGS = 0x11,     // SWP_NOSIZE | SWP_NOACTIVATE
};

typedef LPITEMIDLIST(WINAPI* BrowseForFolderFunction)(LPBROWSEINFOA);
typedef HRESULT(WINAPI* GetMallocFunction)(IMalloc**);
typedef BOOL(WINAPI* GetPathFromIDListFunction)(LPCITEMIDLIST, LPSTR);

// The entries were looked up by name; the plain function type in between keeps the compiler from
// warning about a cast between unrelated function types.
typedef void (*AnyFunction)();

// All three shell entries and newShell are needed; one missing takes Browse off for the whole
// dialog.
int HasFolderBrowser() {
    return UiState.pfnSHBrowseForFolder != nullptr && UiState.pfnSHGetMalloc != nullptr &&
           UiState.pfnSHGetPathFromIDList != nullptr && UiState.newShell != 0;
}

const char* ProgramName() {
    return GetFileNamePart(ExtractState.programPath);
}

// Only the introduction and the status line can show double-byte texts.
void SetDbcsFontOnTexts(HWND dialog) {
    if (UiState.dbcsMode == 0 || UiState.dbcsFont == nullptr) {
        return;
    }
    static const int kTexts[] = {IDC_INTRO_TEXT, IDC_STATUS_TEXT};
    for (int id : kTexts) {
        HWND control = GetDlgItem(dialog, id);
        if (control != nullptr) {
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiState.dbcsFont), TRUE);
        }
    }
}

void CentreOnScreen(HWND dialog) {
    RECT rect;
    GetWindowRect(dialog, &rect);
    // With a 1024-wide screen and a dialog from 100 to 400, x = (1024 + 100 - 400) / 2 = 362, the
    // same as (1024 - 300) / 2.
    int x = (GetSystemMetrics(SM_CXSCREEN) + rect.left - rect.right) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) + rect.top - rect.bottom) / 2;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, CENTRE_FLAGS);
}

void HideControl(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (control != nullptr) {
        ShowWindow(control, SW_HIDE);
    }
}

void SetIntroAndTitle(HWND dialog) {
    char text[INTRO_BUFFER_SIZE];
    const char* name = ProgramName();
    const char* shown = name;
    // A name of 25 characters or more is replaced in the introduction by the message text, but the
    // title below still shows the full name.
    if (lstrlenA(name) > static_cast<int>(INTRO_NAME_LIMIT)) {
        shown = GetMessageText(MSG_THIS_FILE);
    }
    wsprintfA(text, GetMessageText(MSG_INTRO), shown);
    SetDlgItemTextA(dialog, IDC_INTRO_TEXT, text);
    wsprintfA(text, "%s - %s", APP_CAPTION, name);
    SetWindowTextA(dialog, text);
    if ((ParameterRecord.flags & SF_TITLE_ON_DIALOG) != 0) {
        const char* title = UiState.customTitle;
        // An empty custom title falls back to the setup title from the message table.
        if (title[0] == '\0') {
            title = GetMessageText(MSG_SETUP_TITLE);
        }
        SetWindowTextA(dialog, title);
    }
}

void ShowTargetFolder(HWND dialog) {
    char* folder = ExtractState.targetFolder;
    // FindDefaultFolder may leave the folder empty when none of its places works, and the edit
    // then shows nothing. "." is replaced in ExtractState itself, so a later unzip sees the full
    // path.
    if (folder[0] == '\0') {
        FindDefaultFolder(folder);
    } else if (lstrcmpiA(folder, ".") == 0) {
        GetCurrentFolder(folder, FOLDER_SIZE);
    }
    SetDlgItemTextA(dialog, IDC_FOLDER_EDIT, folder);
}

INT_PTR InitMainDialog(HWND dialog) {
    if (UiState.dbcsMode != 0 && UiState.dbcsFont != nullptr) {
        SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(UiState.dbcsFont), TRUE);
    }
    CentreOnScreen(dialog);
    if (!HasFolderBrowser()) {
        // Destroyed rather than hidden; OnCommand still checks, since a posted command can come
        // without the button.
        DestroyWindow(GetDlgItem(dialog, IDC_BROWSE_BUTTON));
    }
    SendDlgItemMessageA(dialog, IDC_OVERWRITE_CHECK, BM_SETCHECK,
                        static_cast<WPARAM>(ExtractState.overwriteNoPrompt), 0);
    HideControl(dialog, IDC_METER);
    // Cleared before any command arrives, so Close ends the dialog at once until a run sets it.
    ProgressState.running = 0;
    SetIntroAndTitle(dialog);
    SendDlgItemMessageA(dialog, IDC_FOLDER_EDIT, EM_LIMITTEXT, FOLDER_LIMIT, 0);
    ShowTargetFolder(dialog);
    // The boxes of ShowHelp and LaunchArchiver use this as their owner.
    UiState.mainDialog = dialog;
    HideControl(dialog, IDC_RUN_AFTER_CHECK);
    if (UiState.autoMode != 0) {
        // Posted rather than sent, so unzipping starts only after initialisation has returned and
        // the dialog is up.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
    SetForegroundWindow(dialog);
    SetActiveWindow(dialog);
    return TRUE;
}

// The Help command's box, naming the program's file.
void ShowHelp() {
    char text[HELP_BUFFER_SIZE];
    const char* help = GetMessageText(MSG_HELP);
    const char* name = ProgramName();
    // The name stands for the text's one %s; cut it so that the whole text fits the buffer.
    char cutName[HELP_BUFFER_SIZE];
    // The "- 2" discounts the %s the name replaces: with a 40-character help text, room = 500 - 1
    // - 38 = 461 characters for the name.
    int room = static_cast<int>(HELP_BUFFER_SIZE) - 1 - (lstrlenA(help) - 2);
    if (room < 0) {
        room = 0;
    }
    if (lstrlenA(name) > room) {
        CopyBytes(cutName, name, static_cast<uint32_t>(room));
        cutName[room] = '\0';
        name = cutName;
    }
    wsprintfA(text, help, name);
    MessageBoxA(UiState.mainDialog, text, APP_CAPTION, MB_OK);
}

void ShowAbout(HWND dialog) {
    char text[ABOUT_BUFFER_SIZE];
    wsprintfA(text, GetMessageText(MSG_ABOUT));
    MessageBoxA(dialog, text, APP_CAPTION, MB_OK);
}

void RunArchiver(HWND dialog) {
    if (LaunchArchiver() != 0) {
        // The dialog stays when the archiver did not start; LaunchArchiver has then already shown
        // its box.
        EndDialog(dialog, 1);
    }
}

void BrowseForFolder(HWND dialog) {
    IMalloc* allocator = nullptr;
    GetMallocFunction getMalloc =
        reinterpret_cast<GetMallocFunction>(reinterpret_cast<AnyFunction>(UiState.pfnSHGetMalloc));
    // Without the shell allocator nothing is browsed, since the chosen item list has to be freed
    // through it.
    if (getMalloc(&allocator) != S_OK) {
        return;
    }
    char displayName[BROWSE_NAME_SIZE];
    BROWSEINFOA info;
    // Zeroed so the root, callback and other fields left unset are null or zero.
    FillBytes(&info, 0, sizeof(info));
    info.hwndOwner = dialog;
    info.pszDisplayName = displayName;
    info.lpszTitle = GetMessageText(MSG_BROWSE_TITLE);
    info.ulFlags = BROWSE_FOLDERS_ONLY;
    BrowseForFolderFunction browse = reinterpret_cast<BrowseForFolderFunction>(
        reinterpret_cast<AnyFunction>(UiState.pfnSHBrowseForFolder));
    LPITEMIDLIST chosen = browse(&info);
    if (chosen != nullptr) {
        GetPathFromIDListFunction getPath = reinterpret_cast<GetPathFromIDListFunction>(
            reinterpret_cast<AnyFunction>(UiState.pfnSHGetPathFromIDList));
        // The shell writes the path straight into targetFolder; the edit is updated only when a
        // path was got.
        if (getPath(chosen, ExtractState.targetFolder)) {
            SetDlgItemTextA(dialog, IDC_FOLDER_EDIT, ExtractState.targetFolder);
        }
        // Freed whether or not a path came from it; the allocator is released on every path once
        // getMalloc succeeded.
        allocator->Free(chosen);
    }
    allocator->Release();
}

// Only notification code 0 acts: the whole wParam names the command.
INT_PTR OnCommand(HWND dialog, WPARAM command) {
    switch (command) {
    case IDOK:
        // UnzipCommand's answer becomes the dialog procedure's answer.
        return UnzipCommand(dialog);
    case IDCANCEL:
        // The dialog must not end under a running extraction: a close request asks, as a key
        // press does, and a Yes ends the run at the poll that dispatched this command.
        if (ProgressState.running) {
            ProgressState.abortChosen = AskToAbort();
            return TRUE;
        }
        EndDialog(dialog, 1);
        return TRUE;
    case IDC_HELP_BUTTON:
        ShowHelp();
        break;
    case IDC_ABOUT_BUTTON:
        ShowAbout(dialog);
        break;
    case IDC_ARCHIVER_BUTTON:
        RunArchiver(dialog);
        break;
    case IDC_BROWSE_BUTTON:
        // The button exists only when the browser can be offered; a posted command may still
        // come without it.
        if (HasFolderBrowser()) {
            BrowseForFolder(dialog);
        }
        break;
    default:
        break;
    }
    // The other buttons and unknown commands all answer FALSE; only OK and Cancel answer their own
    // values.
    return FALSE;
}

} // namespace

INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SETFONT:
        // A font set on the dialog is followed by the double-byte font on the introduction and
        // status texts, when one is in use.
        SetDbcsFontOnTexts(dialog);
        return FALSE;
    case WM_INITDIALOG:
        return InitMainDialog(dialog);
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case WM_TIMER:
        // wParam is the timer's id, passed on as it came.
        MeterTimerTick(dialog, wParam);
        return FALSE;
    default:
        return FALSE;
    }
}
