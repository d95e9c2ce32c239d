#include "engine/output_path.h"

#include "base/bytes.h"
#include "base/extract_state.h"
#include "base/failure.h"
#include "base/message_table.h"
#include "base/path_text.h"
#include "engine/progress.h"
#include "base/ui_ids.h"
#include "base/ui_state.h"
#include "platform/win32.h"

namespace {

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Equal without regard to ASCII case, over exactly n characters of a and all of word.
bool SameWord(const char* a, uint32_t n, const char* word) {
    uint32_t i = 0;
    for (; i < n && word[i] != '\0'; ++i) {
        if (UpperAscii(a[i]) != word[i]) {
            return false;
        }
    }
    return i == n && word[i] == '\0';
}

// Win32 opens a device, wherever in a folder it stands, for these names, also with an
// extension, a stream or blanks after them. The superscript digits are those of code page 1252.
bool IsDeviceName(const char* component, uint32_t length) {
    uint32_t base = 0;
    while (base < length && component[base] != '.' && component[base] != ':') {
        ++base;
    }
    while (base > 0 && component[base - 1] == ' ') {
        --base;
    }
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (SameWord(component, base, device)) {
            return true;
        }
    }
    if (base != 4 || !(SameWord(component, 3, "COM") || SameWord(component, 3, "LPT"))) {
        return false;
    }
    unsigned char digit = static_cast<unsigned char>(component[3]);
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// Win32 drops trailing dots and blanks from a name, so a name made of nothing else can become
// ".." or vanish into the folder above. A lone "." names the folder itself and stays harmless.
bool IsDotsAndBlanks(const char* component, uint32_t length) {
    if (length == 1 && component[0] == '.') {
        return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
        if (component[i] != '.' && component[i] != ' ') {
            return false;
        }
    }
    return length > 0;
}

bool IsRefusedComponent(const char* component, uint32_t length) {
    bool parent = length == 2 && component[0] == '.' && component[1] == '.';
    return parent || IsDotsAndBlanks(component, length) || IsDeviceName(component, length);
}

uint32_t Length(const char* text) {
    return static_cast<uint32_t>(lstrlenA(text));
}

bool EndsInSeparator(const char* text) {
    uint32_t length = Length(text);
    return length > 0 && IsPathSeparator(text[length - 1]);
}

// A path longer than the program's path buffers is no name Windows can take.
[[noreturn]] void FailNameTooLong() {
    FailWithMessage(GetMessageText(MSG_NAME_TOO_LONG));
}

void FailBadDrive(char* workPath) {
    workPath[1] = '\0';
    wsprintfA(MessageTable.formatBuffer, GetMessageText(MSG_BAD_DRIVE), workPath);
    FailWithMessage(MessageTable.formatBuffer);
}

// Where levels start to be made: past the server and share of a UNC path, which are never
// made, and past one leading separator.
char* FirstLevel(char* workPath) {
    char* p = workPath;
    if (p[0] == '\\' && p[1] == '\\') {
        p += 2;
        while (*p != '\0' && !IsPathSeparator(*p)) {
            ++p;
        }
        if (*p != '\0') {
            ++p;
            while (*p != '\0' && !IsPathSeparator(*p)) {
                ++p;
            }
        }
    }
    if (IsPathSeparator(*p)) {
        ++p;
    }
    return p;
}

// Answers 0 when the level stands, 1 when it could not be made.
int MakeLevel(const char* workPath) {
    bool bareDrive = workPath[1] == ':' && workPath[2] == '\0';
    if (ProbePath(workPath, nullptr) == 0 || bareDrive) {
        return 0;
    }
    // Another program may make the same folder between the probe and the create (two extractions
    // into one parent folder at once): a folder that exists by then is as good as one made here.
    if (CreateFolder(workPath) != 0 && ProbePath(workPath, nullptr) != 0) {
        return 1;
    }
    return 0;
}

// How far workPath runs equal to the folder that the last entry made or found.
uint32_t KnownLength(const char* workPath) {
    const char* known = ExtractState.knownFolder;
    uint32_t i = 0;
    while (known[i] != '\0' && known[i] == workPath[i]) {
        ++i;
    }
    return i;
}

// A level ending at levelEnd exists already when it is the known folder or one of its parents.
bool IsKnownLevel(const char* workPath, const char* levelEnd, uint32_t known) {
    const uint32_t length = static_cast<uint32_t>(levelEnd - workPath);
    if (length > known) {
        return false;
    }
    const char after = ExtractState.knownFolder[length];
    return after == '\0' || after == '\\';
}

// How much of the known folder a folder entry may take as standing: at most the levels above the
// folder that the entry names. That folder has no file whose create would show that it went
// missing since an earlier entry, so it is always probed; when it stands, so do the levels above
// it, and when one of those went missing, making it fails and sends every level to its probe.
uint32_t KnownAboveLastLevel(const char* workPath, uint32_t known) {
    uint32_t end = Length(workPath);
    while (end > 0 && IsPathSeparator(workPath[end - 1])) {
        --end;
    }
    while (end > 0 && !IsPathSeparator(workPath[end - 1])) {
        --end;
    }
    const uint32_t above = end > 0 ? end - 1 : 0;
    return known < above ? known : above;
}

// Makes each level of workPath from the top that is not among the first `known` characters of
// the known folder. Answers null when every level stands, else the end of the level that could
// not be made; workPath is whole again either way.
char* MakeLevels(char* workPath, uint32_t known) {
    if (known == 0 && workPath[0] != '\0' && workPath[1] == ':' && !IsDriveValid(workPath)) {
        FailBadDrive(workPath);
    }
    char* position = FirstLevel(workPath);
    char* end = GetFileNamePart(workPath);
    while (position < end) {
        const char* level = position;
        while (!IsPathSeparator(*position)) {
            ++position;
        }
        // An empty component between two separators names no folder of its own: probing it
        // would test the folder above with a trailing separator.
        if (position != level && !IsKnownLevel(workPath, position, known)) {
            *position = '\0';
            const int failed = MakeLevel(workPath);
            *position = '\\';
            if (failed != 0) {
                return position;
            }
        }
        ++position;
    }
    return nullptr;
}

// True when no component of name would take a path out of the folder it is joined to or reach a
// device: "..", names made only of dots and blanks, and the reserved device names.
bool IsSafeEntryName(const char* name) {
    const char* start = name;
    for (const char* p = name;; ++p) {
        if (*p == '\0' || IsPathSeparator(*p)) {
            if (IsRefusedComponent(start, static_cast<uint32_t>(p - start))) {
                return false;
            }
            if (*p == '\0') {
                return true;
            }
            start = p + 1;
        }
    }
}

// Keeps the folder that holds the entry (everything before its name part) for the next entry.
void RememberFolder(const char* workPath, const char* namePart) {
    uint32_t length = static_cast<uint32_t>(namePart - workPath);
    while (length > 0 && IsPathSeparator(workPath[length - 1])) {
        --length;
    }
    if (length >= sizeof ExtractState.knownFolder) {
        length = 0;
    }
    CopyBytes(ExtractState.knownFolder, workPath, length);
    ExtractState.knownFolder[length] = '\0';
}

} // namespace

int ProbePath(const char* path, uint32_t* isFolder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 1;
    }
    if (isFolder != nullptr && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *isFolder = FILE_ATTRIBUTE_DIRECTORY;
    }
    FindClose(search);
    return 0;
}

int CreateFolder(const char* path) {
    return CreateDirectoryA(path, nullptr) ? 0 : 1;
}

int IsDriveValid(const char* path) {
    char root[4] = {path[0], ':', '\\', '\0'};
    return GetDriveTypeA(root) >= DRIVE_REMOVABLE ? 1 : 0;
}

int ComposeOutputPath() {
    char* name = ExtractState.entryName;
    if (!IsSafeEntryName(name)) {
        return 0;
    }
    if (ExtractState.targetFolder[0] != '\0') {
        char composed[FOLDER_WORK_PATH_SIZE];
        uint32_t folderLength = Length(ExtractState.targetFolder);
        CopyBytes(composed, ExtractState.targetFolder, folderLength + 1);
        AppendBackslash(composed);
        const char* rest = IsPathSeparator(name[0]) ? name + 1 : name;
        uint32_t joined = Length(composed);
        uint32_t restLength = Length(rest);
        if (joined + restLength > OUTPUT_PATH_MAX) {
            FailNameTooLong();
        }
        CopyBytes(composed + joined, rest, restLength + 1);
        CopyBytes(name, composed, joined + restLength + 1);
    }
    for (char* p = name; *p != '\0'; ++p) {
        if (*p == '/') {
            *p = '\\';
        }
    }
    return 1;
}

int CreateOutputFolders() {
    char workPath[FOLDER_WORK_PATH_SIZE];
    const char* name = ExtractState.entryName;
    const bool folderEntry = EndsInSeparator(name);
    if (folderEntry) {
        if (!IsSafeEntryName(name)) {
            return 0;
        }
        const char* folder = ExtractState.targetFolder;
        uint32_t folderLength = Length(folder);
        uint32_t nameLength = Length(name);
        uint32_t joint = folderLength > 0 && !EndsInSeparator(folder) ? 1 : 0;
        if (folderLength + joint + nameLength > OUTPUT_PATH_MAX) {
            FailNameTooLong();
        }
        CopyBytes(workPath, folder, folderLength);
        workPath[folderLength] = '\\';
        CopyBytes(workPath + folderLength + joint, name, nameLength + 1);
    } else {
        CopyBytes(workPath, name, Length(name) + 1);
    }
    for (char* p = workPath; *p != '\0'; ++p) {
        if (*p == '/') {
            *p = '\\';
        }
    }
    uint32_t known = KnownLength(workPath);
    if (folderEntry) {
        known = KnownAboveLastLevel(workPath, known);
    }
    char* failed = MakeLevels(workPath, known);
    if (failed != nullptr && known != 0) {
        // A folder known from an earlier entry may have been removed since (by the user while a
        // question was up, or by another program): every level is probed and made again before
        // anything is reported.
        ExtractState.knownFolder[0] = '\0';
        failed = MakeLevels(workPath, 0);
    }
    if (failed != nullptr) {
        *failed = '\0';
        wsprintfA(MessageTable.formatBuffer, GetMessageText(MSG_CANT_MAKE_FOLDER), workPath);
        FailWithMessage(MessageTable.formatBuffer);
    }
    RememberFolder(workPath, GetFileNamePart(workPath));
    return 1;
}

int RemakeKnownFolders() {
    if (ExtractState.knownFolder[0] == '\0') {
        return 0;
    }
    ExtractState.knownFolder[0] = '\0';
    CreateOutputFolders();
    return 1;
}

int ConfirmOverwrite() {
    if (ExtractState.overwriteNoPrompt) {
        return 1;
    }
    if (ProbePath(ExtractState.entryName, nullptr) != 0) {
        return 1;
    }
    // The meter shows how far the run got while the question waits for an answer.
    if (ProgressState.meterShown) {
        UpdateMeter();
    }
    CopyBytes(ExtractState.outputPath, ExtractState.entryName, Length(ExtractState.entryName) + 1);
    char question[OVERWRITE_QUESTION_SIZE];
    wsprintfA(question, GetMessageText(MSG_ASK_OVERWRITE), ExtractState.entryName);
    int answer = AskDuringRun(question, MB_YESNOCANCEL);
    if (answer == IDCANCEL) {
        JumpToRecoveryPoint(JUMP_CANCEL);
    }
    return answer == IDYES ? 1 : 0;
}
