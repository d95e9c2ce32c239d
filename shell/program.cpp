#include "shell/program.h"

#include "base/bytes.h"
#include "engine/engine_start.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "engine/output_path.h"
#include "base/records.h"
#include "engine/self_check.h"
#include "base/ui_state.h"
#include "shell/command_line.h"
#include "shell/main_dialog.h"
#include "shell/meter.h"
#include "shell/password_dialog.h"
#include "shell/program_name.h"

#include <cstdint>

namespace {

enum : uint32_t {
    MODULE_PATH_SIZE = 512,
    PROGRAM_PATH_SIZE = sizeof(ExtractState.programPath),
    DIALOG_BLOCK_SIZE = 1024, // the template and the zero fill after it in the table
};

enum : UINT {
    ERROR_MODE_QUIET = 0x8001, // SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX
    TASK_MODAL = 0x2000,       // MB_TASKMODAL
};

const char kShellLibrary[] = "Shell32.dll";

int IsDoubleByteCodePage(UINT codePage) {
    return codePage == 874 || codePage == 932 || codePage == 936 || codePage == 949 ||
           codePage == 950;
}

// The stock dialog font cannot show these scripts; the same description serves all five pages.
void PickDialogFont() {
    if (!IsDoubleByteCodePage(GetACP())) {
        UiState.dbcsMode = 0;
        return;
    }
    UiState.dbcsMode = 1;
    LOGFONTA font;
    FillBytes(&font, 0, sizeof(font));
    font.lfHeight = 14;
    font.lfCharSet = 128;
    font.lfClipPrecision = 0x12; // CLIP_STROKE_PRECIS | CLIP_LH_ANGLES
    font.lfQuality = 2;          // PROOF_QUALITY
    font.lfPitchAndFamily = 2;   // VARIABLE_PITCH
    CopyBytes(font.lfFaceName, "Helv", 5);
    UiState.dbcsFont = CreateFontIndirectA(&font);
}

// A relative target folder is meant relative to the program, wherever it was started from.
void EnterProgramFolder(HINSTANCE instance) {
    char path[MODULE_PATH_SIZE];
    if (GetModuleFileNameA(instance, path, MODULE_PATH_SIZE) == 0) {
        return;
    }
    path[MODULE_PATH_SIZE - 1] = '\0';
    char* at = path + lstrlenA(path);
    while (at > path) {
        --at;
        if (*at == '\\') {
            *at = '\0';
            SetCurrentDirectoryA(path);
            return;
        }
    }
}

// The browser is optional: without it the dialog simply has no Browse button.
void LoadFolderBrowser() {
    UiState.shell32 = LoadLibraryA(kShellLibrary);
    if (UiState.shell32 == nullptr) {
        return;
    }
    UiState.pfnSHBrowseForFolder = GetProcAddress(UiState.shell32, "SHBrowseForFolder");
    UiState.pfnSHGetMalloc = GetProcAddress(UiState.shell32, "SHGetMalloc");
    UiState.pfnSHGetPathFromIDList = GetProcAddress(UiState.shell32, "SHGetPathFromIDList");
}

// Rewrites the last component of the path in place in its long form; the folder part stays.
void ExpandLongFileName(char* path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    char* name = GetFileNamePart(path);
    found.cFileName[sizeof(found.cFileName) - 1] = '\0';
    uint32_t nameLength = static_cast<uint32_t>(lstrlenA(found.cFileName));
    uint32_t folderLength = static_cast<uint32_t>(name - path);
    // A long form that would not fit leaves the path in the short form it has.
    if (folderLength + nameLength < PROGRAM_PATH_SIZE) {
        CopyBytes(name, found.cFileName, nameLength + 1);
    }
    FindClose(search);
}

char* AllocStringBuffer(uint32_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, size);
    if (block == nullptr) {
        return nullptr;
    }
    return static_cast<char*>(GlobalLock(block));
}

void FreeStringBuffer(char* buffer) {
    if (buffer == nullptr) {
        return;
    }
    HGLOBAL block = GlobalHandle(buffer);
    GlobalUnlock(block);
    GlobalFree(block);
}

// The engine formats into these buffers without testing them, so the program must not start
// without all three.
int AllocStrings() {
    UiState.customTitle = AllocStringBuffer(CUSTOM_TITLE_SIZE);
    UiState.creationText = AllocStringBuffer(CREATION_TEXT_SIZE);
    MessageTable.formatBuffer = AllocStringBuffer(FORMAT_BUFFER_SIZE);
    return UiState.customTitle != nullptr && UiState.creationText != nullptr &&
           MessageTable.formatBuffer != nullptr;
}

void ReleaseStrings() {
    FreeStringBuffer(UiState.customTitle);
    FreeStringBuffer(UiState.creationText);
    FreeStringBuffer(MessageTable.formatBuffer);
    FreeStringBuffer(MessageTable.text);
    UiState.customTitle = nullptr;
    UiState.creationText = nullptr;
    MessageTable.formatBuffer = nullptr;
    MessageTable.text = nullptr;
}

void ShowStartupBox(const char* text, UINT type) {
    MessageBoxA(nullptr, text, APP_CAPTION, type);
}

// The version word has the major version in its low byte and the top bit set outside NT.
// Answers 1 to go on; 0 after the box that ends the program.
int PassVersionGate(DWORD version) {
    UiState.newShell = 0;
    int major = static_cast<int>(version & 0xFFu);
    if ((version & 0x80000000u) != 0 && major < 4) {
        ShowStartupBox(GetMessageText(MSG_OLD_WINDOWS), MB_OK);
        return 0;
    }
    if (major >= 4) {
        UiState.newShell = 1;
    }
    return 1;
}

enum : int {
    GATES_PASSED = -1,
};

// The gates in their order; each that fails has shown its box. Answers GATES_PASSED, or the
// process result when the program ends here: only "-info" ends it without a failure. The command
// line is read at the "-info" gate; nothing before the main dialog looks at what the switch sets,
// so automatic mode takes its start value from the flags just before.
int PassGates(char* commandLine, DWORD version) {
    if (CheckEntryPoint() == 0) {
        ShowStartupBox(GetMessageText(MSG_DAMAGED), MB_ICONERROR);
        return PROCESS_FAILED;
    }
    if ((ParameterRecord.flags & SF_AUTO_UNZIP) != 0) {
        UiState.autoMode = 1;
    }
    if (ParseCommandLine(commandLine) == COMMAND_LINE_INFO) {
        ShowStartupBox(UiState.creationText, MB_OK);
        return PROCESS_OK;
    }
    if (PassVersionGate(version) == 0) {
        return PROCESS_FAILED;
    }
    if (ParameterRecord.completeMark == 0) {
        ShowStartupBox(GetMessageText(MSG_INCOMPLETE_STUB), MB_ICONERROR);
        return PROCESS_FAILED;
    }
    return GATES_PASSED;
}

// Answers 0 when the user declined the message, which ends the program.
int ShowPreMessage() {
    if (UiState.preMessage == nullptr) {
        return 1;
    }
    uint32_t flags = ParameterRecord.flags;
    UINT type = MB_OK;
    if ((flags & SF_PREMESSAGE_ASK) != 0) {
        type = (flags & SF_PREMESSAGE_OKCANCEL) != 0 ? MB_OKCANCEL : MB_YESNO;
    }
    const char* caption = APP_CAPTION;
    if ((flags & SF_CUSTOM_TITLE) != 0 && UiState.customTitle[0] != '\0') {
        caption = UiState.customTitle;
    }
    int answer = MessageBoxA(nullptr, UiState.preMessage, caption, type | TASK_MODAL);
    if (answer == IDNO || answer == IDCANCEL) {
        return 0;
    }
    LocalFree(UiState.preMessage);
    UiState.preMessage = nullptr;
    return 1;
}

// Every way out of the dialog that the program takes ends it with 1. Any other end (-1: it could
// not be made, say for want of the meter's class; 0: the system ended its loop) ran nothing that
// the user or a script asked for, and neither did an automatic dialog closed before a run came to
// the archive's end (before its posted Unzip came, or after that Unzip stopped at the password or
// the folder): a script must not read that as an extraction that went well.
int ResultOfDialog(INT_PTR ended) {
    if (ended != 1 || UiState.lastRunFailed != 0) {
        return PROCESS_FAILED;
    }
    if (UiState.autoMode != 0 && UiState.unzipDone == 0) {
        return PROCESS_FAILED;
    }
    return PROCESS_OK;
}

// The template must stay where the dialog can read it for the dialog's whole life, so it gets a
// block of its own rather than pointing into the table. Answers the process result.
int RunMainDialog() {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DIALOG_BLOCK_SIZE);
    void* dialogTemplate = block != nullptr ? GlobalLock(block) : nullptr;
    if (dialogTemplate == nullptr) {
        if (block != nullptr) {
            GlobalFree(block);
        }
        // Without its dialog the program can do nothing it was started for.
        FailWithMessage(NO_MEMORY_FOR_RESOURCES);
    }
    // The table's block ends MESSAGE_TEXT_BLOCK_SIZE bytes after its start; never copy beyond it,
    // whatever the layout of the table.
    uint32_t offset = MessageTable.offsets[MSG_MAIN_DIALOG];
    uint32_t available = offset < MESSAGE_TEXT_BLOCK_SIZE ? MESSAGE_TEXT_BLOCK_SIZE - offset : 0;
    CopyBytes(dialogTemplate, GetMessageText(MSG_MAIN_DIALOG),
              available < DIALOG_BLOCK_SIZE ? available : DIALOG_BLOCK_SIZE);
    // A failure from inside the dialog must not jump across the system's dialog loop: while it
    // runs, a failure that reaches this point ends the process after its box.
    SetFailureEndsProcess(1);
    const INT_PTR ended = DialogBoxIndirectParamA(
        UiState.instance, static_cast<LPCDLGTEMPLATEA>(dialogTemplate), nullptr, MainDlgProc, 0);
    SetFailureEndsProcess(0);
    GlobalUnlock(block);
    GlobalFree(block);
    return ResultOfDialog(ended);
}

struct StartupRun {
    char* commandLine;
    DWORD version;
    int result; // the process result when the body returns
};

// Everything from the engine's start to the release, under the start-up recovery point: a failure
// anywhere in it ends the program without the release, and the system reclaims what was held.
int RunStartup(void* context) {
    StartupRun* run = static_cast<StartupRun*>(context);
    InitEngine();
    run->result = PassGates(run->commandLine, run->version);
    if (run->result != GATES_PASSED) {
        return 0;
    }
    uint32_t flags = ParameterRecord.flags;
    ExtractState.overwriteNoPrompt = (flags & SF_OVERWRITE_NO_PROMPT) != 0 ? 1 : 0;
    ExtractState.encrypted = (flags & SF_ASK_PASSWORD) != 0 ? 1 : 0;
    RegisterMeterClass(UiState.instance);
    // Declining the message is the user's choice, not a failure.
    run->result = PROCESS_OK;
    if (ShowPreMessage() == 0) {
        return 0;
    }
    run->result = RunMainDialog();
    ShutdownEngine();
    ReleaseStrings();
    if (UiState.shell32 != nullptr) {
        FreeLibrary(UiState.shell32);
        UiState.shell32 = nullptr;
    }
    return 0;
}

} // namespace

extern "C" void ProgramEntry() {
    char* rest = SkipProgramName(GetCommandLineA());
    int result = ExtractorMain(GetModuleHandleA(nullptr), nullptr, rest, 0);
    ExitProcess(static_cast<UINT>(result));
}

int ExtractorMain(HINSTANCE instance, HINSTANCE, char* commandLine, int) {
    PickDialogFont();
    UiState.waitCursor = LoadCursorA(nullptr, IDC_WAIT);
    UiState.arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    EnterProgramFolder(instance);
    UiState.instance = instance;
    SetErrorMode(ERROR_MODE_QUIET);
    DWORD version = GetVersion();
    LoadFolderBrowser();
    if (AllocStrings() == 0) {
        return PROCESS_FAILED;
    }
    GetModuleFileNameA(instance, ExtractState.programPath, PROGRAM_PATH_SIZE);
    ExtractState.programPath[PROGRAM_PATH_SIZE - 1] = '\0';
    ExpandLongFileName(ExtractState.programPath);
    StartupRun run = {commandLine, version, PROCESS_FAILED};
    const int jumped = RunUnderRecoveryPoint(RunStartup, &run);
    // A failure during start-up came back here past the engine's shutdown.
    WipeSecrets();
    return jumped != 0 ? PROCESS_FAILED : run.result;
}
