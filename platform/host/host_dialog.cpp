// Dialogs as the dialog manager makes them from a template, with the test's script as the user,
// and message boxes that answer from the test's queue.
#include "platform/host/host_internal.h"

#include <deque>
#include <map>
#include <strings.h>

namespace {

struct HostDialogState {
    HostDialogScript script = nullptr;
    bool failNext = false;
    std::vector<HostDialogRun> runs;
    std::vector<HostEndDialogCall> ends;
    std::map<HWND, DLGPROC> procedures; // the dialogs now running
    std::map<HWND, int> endCalls;
    std::map<HWND, INT_PTR> endResults;
    struct BoxAnswer {
        int answer;
        void (*whileShown)();
    };
    std::deque<BoxAnswer> messageBoxAnswers;
    std::vector<HostMessageBox> messageBoxes;
};

HostDialogState& Dialogs() {
    static HostDialogState state;
    return state;
}

// The font the system hands a dialog with DS_SETFONT before its controls exist.
HFONT const kTemplateFont = reinterpret_cast<HFONT>(static_cast<uintptr_t>(0xF0F8));

// What DefDlgProc does first with every message: the dialog procedure sees it.
LRESULT CALLBACK DialogWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::map<HWND, DLGPROC>& procedures = Dialogs().procedures;
    auto found = procedures.find(window);
    return found != procedures.end() ? found->second(window, message, wParam, lParam) : 0;
}

// Reads the template within its bounds, as the dialog manager walks it.
struct TemplateReader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool ok;

    uint16_t U16() {
        if (at + 2 > size) {
            ok = false;
            return 0;
        }
        uint16_t value = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
        at += 2;
        return value;
    }
    uint32_t U32() {
        uint32_t low = U16();
        return low | static_cast<uint32_t>(U16()) << 16;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    // A UTF-16 text up to its NUL; characters beyond ASCII become '?'.
    std::string Text() {
        std::string text;
        for (uint16_t c = U16(); ok && c != 0; c = U16()) {
            text += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return text;
    }
    // A text, or 0xFFFF and an ordinal, or 0 for none.
    void TextOrOrdinal(std::string& text, uint16_t& ordinal) {
        if (at + 2 <= size && data[at] == 0xFF && data[at + 1] == 0xFF) {
            U16();
            ordinal = U16();
        } else {
            text = Text();
        }
    }
    void AlignToDword() { at = (at + 3) & ~size_t{3}; }
};

// The dialog manager makes a control of a named class only when that class is registered; a
// control it cannot make fails the whole dialog.
bool ItemClassesExist(const HostDialogTemplate& dialogTemplate) {
    for (const HostDialogItem& item : dialogTemplate.items) {
        if (item.classOrdinal != 0 || item.className.empty()) {
            continue;
        }
        bool registered = false;
        for (const HostWindowClass& known : HostWindowClasses()) {
            registered = registered || strcasecmp(known.name.c_str(), item.className.c_str()) == 0;
        }
        if (!registered) {
            return false;
        }
    }
    return true;
}

} // namespace

void HostResetDialog() {
    Dialogs() = HostDialogState();
}

void HostSetDialogScript(HostDialogScript script) {
    Dialogs().script = script;
}

void HostFailNextDialog() {
    Dialogs().failNext = true;
}

const std::vector<HostDialogRun>& HostDialogRuns() {
    return Dialogs().runs;
}

bool HostParseDialogTemplate(const void* data, size_t maxSize, HostDialogTemplate& parsed) {
    TemplateReader in{static_cast<const uint8_t*>(data), maxSize, 0, true};
    parsed = HostDialogTemplate();
    parsed.style = in.U32();
    in.U32(); // extended style
    const uint16_t count = in.U16();
    parsed.x = in.I16();
    parsed.y = in.I16();
    parsed.width = in.I16();
    parsed.height = in.I16();
    std::string unused;
    uint16_t ordinal = 0;
    in.TextOrOrdinal(unused, ordinal); // menu
    in.TextOrOrdinal(unused, ordinal); // window class
    parsed.title = in.Text();
    if (parsed.style & 0x40) { // DS_SETFONT
        parsed.pointSize = in.U16();
        parsed.typeface = in.Text();
    }
    for (uint16_t i = 0; i < count && in.ok; ++i) {
        in.AlignToDword();
        HostDialogItem item{};
        item.style = in.U32();
        in.U32(); // extended style
        item.x = in.I16();
        item.y = in.I16();
        item.width = in.I16();
        item.height = in.I16();
        item.id = in.U16();
        in.TextOrOrdinal(item.className, item.classOrdinal);
        uint16_t textOrdinal = 0;
        in.TextOrOrdinal(item.text, textOrdinal);
        in.at += in.U16(); // creation data
        parsed.items.push_back(item);
    }
    parsed.size = in.at;
    return in.ok && in.at <= maxSize;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM initParam) {
    HostDialogState& s = Dialogs();
    HostDialogRun run{};
    run.owner = owner;
    run.instance = instance;
    run.initParam = initParam;
    run.result = -1;
    // A template is read only as far as it says it reaches; the sanitizer sees any overrun.
    bool parsed = HostParseDialogTemplate(dialogTemplate, 0x10000, run.dialogTemplate);
    if (s.failNext || !parsed || procedure == nullptr || !ItemClassesExist(run.dialogTemplate)) {
        s.failNext = false;
        s.runs.push_back(run);
        return -1;
    }
    HWND dialog = HostCreateWindow(owner, 0, DialogWindowProcedure);
    run.dialog = dialog;
    s.procedures[dialog] = procedure;
    if (run.dialogTemplate.style & 0x40) {
        procedure(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(kTemplateFont), FALSE);
    }
    std::vector<HWND> controls;
    for (const HostDialogItem& item : run.dialogTemplate.items) {
        HWND control = HostCreateWindow(dialog, item.id, nullptr);
        controls.push_back(control);
        if (!item.text.empty()) {
            SetDlgItemTextA(dialog, item.id, item.text.c_str());
        }
    }
    run.initAnswer = procedure(dialog, WM_INITDIALOG, 0, initParam);
    HostDialogScript script = s.script;
    if (script != nullptr) {
        script(dialog, procedure);
    }
    HostDialogState& after = Dialogs();
    run.endCalls = after.endCalls[dialog];
    run.result = run.endCalls != 0 ? after.endResults[dialog] : -1;
    for (HWND control : controls) {
        HostDestroyWindow(control);
    }
    HostDestroyWindow(dialog);
    after.procedures.erase(dialog);
    after.runs.push_back(run);
    return run.result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    HostDialogState& s = Dialogs();
    s.ends.push_back({dialog, result});
    ++s.endCalls[dialog];
    s.endResults[dialog] = result;
    return TRUE;
}

const std::vector<HostEndDialogCall>& HostEndDialogCalls() {
    return Dialogs().ends;
}

void HostQueueMessageBoxAnswer(int answer) {
    HostQueueMessageBoxAnswer(answer, nullptr);
}

void HostQueueMessageBoxAnswer(int answer, void (*whileShown)()) {
    Dialogs().messageBoxAnswers.push_back({answer, whileShown});
}

const std::vector<HostMessageBox>& HostMessageBoxes() {
    return Dialogs().messageBoxes;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    HostDialogState& s = Dialogs();
    s.messageBoxes.push_back({owner, text ? text : "", caption ? caption : "", type});
    if (!s.messageBoxAnswers.empty()) {
        const HostDialogState::BoxAnswer scripted = s.messageBoxAnswers.front();
        s.messageBoxAnswers.pop_front();
        // Taken off the queue first: a box that the action brings up answers from what follows.
        if (scripted.whileShown != nullptr) {
            scripted.whileShown();
        }
        return scripted.answer;
    }
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}
