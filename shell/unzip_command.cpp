#include "shell/unzip_command.h"

#include "engine/archive_walk.h"
#include "base/extract_state.h"
#include "base/message_table.h"
#include "base/progress_state.h"
#include "base/records.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "shell/default_folder.h"
#include "shell/password_dialog.h"

namespace {

// Kept plain in the program's data, not in the message table.
const char kUnsupportedFolderText[] =
    "The selected folder contains unsupported\ncharacters, please choose a different folder.";

// Close takes over as the default button for the rest of the dialog's life, so that Enter cannot
// start a second run by accident; the buttons' frames follow the change.
void MakeCloseTheDefault(HWND dialog) {
    SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
    SendDlgItemMessageA(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendDlgItemMessageA(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Takes the folder and overwrite choice from the dialog; answers 0 after an error box when the
// folder cannot be used.
int TakeDialogChoices(HWND dialog) {
    ExtractState.overwriteNoPrompt =
        static_cast<int>(SendDlgItemMessageA(dialog, IDC_OVERWRITE_CHECK, BM_GETCHECK, 0, 0));
    GetDlgItemTextA(dialog, IDC_FOLDER_EDIT, ExtractState.targetFolder,
                    sizeof ExtractState.targetFolder);
    const char* problem = nullptr;
    if (ExtractState.targetFolder[0] == '\0') {
        problem = GetMessageText(MSG_NO_FOLDER);
    } else if (HasDbcsSlash(ExtractState.targetFolder) != 0) {
        problem = kUnsupportedFolderText;
    }
    if (problem != nullptr) {
        MessageBoxA(dialog, problem, APP_CAPTION, MB_ICONERROR);
        return 0;
    }
    return 1;
}

void ShowMeter(HWND dialog, HWND meter) {
    HWND status = GetDlgItem(dialog, IDC_STATUS_TEXT);
    if (status != nullptr) {
        ShowWindow(status, SW_HIDE);
    }
    ShowWindow(meter, SW_SHOW);
    ProgressState.meterShown = 1;
}

// A small archive that is not spanned gets the timer, so that a run that ends quickly never
// flashes the meter; every other run, and one whose timer cannot be set, shows it at once.
void PrepareMeter(HWND dialog) {
    HWND meter = GetDlgItem(dialog, IDC_METER);
    ProgressState.meterShown = 0;
    if (meter == nullptr) {
        return;
    }
    SendDlgItemMessageA(dialog, IDC_METER, MTR_SETPOS, 0, 0);
    SendDlgItemMessageA(dialog, IDC_METER, MTR_SETRANGE, 100, 0);
    ProgressState.timerId = 0;
    if (static_cast<int32_t>(ParameterRecord.endRecordOffset) <
            static_cast<int32_t>(SMALL_ARCHIVE_END) &&
        (ParameterRecord.flags & SF_SPANNED) == 0) {
        ProgressState.timerId =
            static_cast<uint32_t>(SetTimer(dialog, IDT_METER_DELAY, METER_DELAY_MS, nullptr));
    }
    if (ProgressState.timerId == 0) {
        ShowMeter(dialog, meter);
    }
}

void StopMeterTimer(HWND dialog) {
    if (ProgressState.timerId != 0) {
        KillTimer(dialog, IDT_METER_DELAY);
    }
    ProgressState.timerId = 0;
}

void RepaintMainDialog() {
    InvalidateRect(UiState.mainDialog, nullptr, FALSE);
    UpdateWindow(UiState.mainDialog);
}

// The bar is drawn full, then the status line takes the meter's place again.
void PutMeterAway(HWND dialog) {
    SendDlgItemMessageA(dialog, IDC_METER, MTR_SETPOS, 100, 0);
    RepaintMainDialog();
    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (meter != nullptr && ProgressState.meterShown != 0) {
        ShowWindow(meter, SW_HIDE);
        HWND status = GetDlgItem(dialog, IDC_STATUS_TEXT);
        if (status != nullptr) {
            ShowWindow(status, SW_SHOW);
        }
    }
    RepaintMainDialog();
}

void ReportResult(HWND dialog, int result) {
    UiState.lastRunFailed = result != 0 ? 1 : 0;
    UiState.unzipDone = result == 0 ? 1 : 0;
    if (result != 0) {
        // The engine has shown its own box already, if any.
        SetDlgItemTextA(dialog, IDC_STATUS_TEXT, GetMessageText(MSG_UNZIP_ABORTED));
        EndDialog(dialog, 1);
        return;
    }
    char text[UNZIP_RESULT_BUFFER_SIZE];
    wsprintfA(text, GetMessageText(MSG_UNZIP_DONE), ExtractState.fileCount);
    SetDlgItemTextA(dialog, IDC_STATUS_TEXT, text);
    if (UiState.autoMode == 0) {
        MessageBoxA(UiState.mainDialog, text, APP_CAPTION, MB_OK);
    } else {
        // Closes through Close once this command has returned to the dialog's loop.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

} // namespace

BOOL UnzipCommand(HWND dialog) {
    MakeCloseTheDefault(dialog);
    // Off until the command ends on every path: the run re-enters the dialog's procedure.
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    if (TakeDialogChoices(dialog) != 0) {
        SetDlgItemTextA(dialog, IDC_STATUS_TEXT, "");
        if (PromptForPassword(dialog) == 0) {
            EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
            return TRUE;
        }
        PrepareMeter(dialog);
        ProgressState.bytesDone = 0;
        ProgressState.bytesAtUpdate = 0;
        ExtractState.fileCount = 0;
        int result = RunExtraction();
        StopMeterTimer(dialog);
        PutMeterAway(dialog);
        SetDlgItemTextA(dialog, IDC_STATUS_TEXT, "");
        ReportResult(dialog, result);
    }
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    return FALSE;
}

BOOL MeterTimerTick(HWND dialog, WPARAM id) {
    // While one of the dialog's boxes is up the tick waits; the timer keeps running.
    if (id != IDT_METER_DELAY || GetLastActivePopup(dialog) != dialog) {
        return FALSE;
    }
    HWND meter = GetDlgItem(dialog, IDC_METER);
    StopMeterTimer(dialog);
    // A run that is already a third done would show the meter only to hide it again soon.
    if (meter == nullptr || ProgressState.running == 0 ||
        ProgressState.bytesDone >= ParameterRecord.totalUncompressed / 3) {
        return FALSE;
    }
    ShowMeter(dialog, meter);
    InvalidateRect(meter, nullptr, FALSE);
    return FALSE;
}
