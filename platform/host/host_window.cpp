/*
 * Simulates windows and their message queue for tests. Windows live in one shared vector, and each
 * handle is computed from its window's index. Messages enter the queue through HostQueueMessage or
 * PostMessageA, PeekMessageA reads them, and DispatchMessageA or SendMessageA hands them to
 * Deliver, which calls the window's procedure or applies the default text handling. Every
 * translate, dispatch, post, send and paint request is recorded in order so a test can inspect it
 * afterwards. HostResetWindow clears everything at once.
 */
#include "platform/host/host_internal.h"

#include <cctype>
#include <cstdint>
#include <deque>
#include <map>

namespace {

// A destroyed window stays in the vector with alive set to false, so the indexes and handles of
// later windows never shift.
struct HostWindow {
    HWND parent;
    int controlId;
    WNDPROC procedure;
    std::string text;
    bool alive;
    std::map<std::string, HANDLE> properties; // by name in upper case: the platform ignores case
};

// The queue holds messages still pending; the vectors only record calls, oldest first.
struct HostWindowState {
    std::vector<HostWindow> windows;
    std::deque<MSG> queue;
    std::vector<MSG> dispatched;
    std::vector<MSG> translated;
    std::vector<MSG> posted;
    std::vector<HostWindowCall> sent;
    std::vector<HostPaintCall> paints;
    // Counts every SetDlgItemTextA call, including calls whose control was not found.
    int setTextCount = 0;
};

// A function-local static, so all callers share one state, which exists from its first use.
HostWindowState& Windows() {
    static HostWindowState state;
    return state;
}

// Handles are small distinct numbers, never null, so that a test can tell every window apart and
// a stale handle stays recognisable.
HWND HandleOf(size_t index) {
    // For example, index 2 gives 0x10000 + 2 * 16 = 0x10020.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000 + index * 16));
}

HostWindow* Find(HWND window) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(window);
    // Null, values below the base and values off the 16-step grid, such as 0x10008, name no
    // window.
    if (value < 0x10000 || (value - 0x10000) % 16 != 0) {
        return nullptr;
    }
    const size_t index = (value - 0x10000) / 16;
    HostWindowState& s = Windows();
    // Out-of-range and destroyed windows both answer null, so every call treats a stale handle as
    // missing.
    if (index >= s.windows.size() || !s.windows[index].alive) {
        return nullptr;
    }
    return &s.windows[index];
}

std::string PropertyKey(LPCSTR name) {
    // A null name gives the empty key, so it shares its property with "".
    std::string key = name != nullptr ? name : "";
    for (char& c : key) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

// A message as the queue holds it: without the time and the cursor position, which the double
// does not keep.
MSG MessageOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG made = {};
    made.hwnd = window;
    made.message = message;
    made.wParam = wParam;
    made.lParam = lParam;
    return made;
}

// A window's own procedure takes every message. Without one, only WM_SETTEXT has an effect; an
// unknown window or any other message answers 0.
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HostWindow* record = Find(window);
    if (record == nullptr) {
        return 0;
    }
    if (record->procedure != nullptr) {
        return record->procedure(window, message, wParam, lParam);
    }
    if (message == WM_SETTEXT) {
        record->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        return TRUE;
    }
    return 0;
}

} // namespace

void HostResetWindow() {
    // Numbering restarts at index 0 afterwards, so a handle kept from before the reset can name a
    // new window.
    Windows() = HostWindowState();
}

HWND HostCreateWindow(HWND parent, int controlId, WNDPROC procedure) {
    HostWindowState& s = Windows();
    // A new window starts alive, with empty text and no properties.
    s.windows.push_back({parent, controlId, procedure, std::string(), true, {}});
    return HandleOf(s.windows.size() - 1);
}

void HostDestroyWindow(HWND window) {
    HostWindow* record = Find(window);
    if (record != nullptr) {
        // Only marked dead, so GetDlgItem, Find and Deliver skip it from now on.
        record->alive = false;
    }
}

BOOL DestroyWindow(HWND window) {
    // Answers FALSE for an unknown window or one already destroyed.
    if (Find(window) == nullptr) {
        return FALSE;
    }
    HostDestroyWindow(window);
    return TRUE;
}

// A window's own text, as the dialog's title: kept as DefWindowProc keeps it.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
    HostWindow* record = Find(window);
    if (record == nullptr) {
        return FALSE;
    }
    // Stores the text directly, without calling the window procedure and without counting towards
    // setTextCount.
    record->text = text != nullptr ? text : "";
    return TRUE;
}

// Queued only, not recorded as posted, so a test can tell messages it injects from messages the
// program posts.
void HostQueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Windows().queue.push_back(MessageOf(window, message, wParam, lParam));
}

size_t HostQueuedMessageCount() {
    return Windows().queue.size();
}

const std::vector<MSG>& HostDispatchedMessages() {
    return Windows().dispatched;
}

const std::vector<MSG>& HostTranslatedMessages() {
    return Windows().translated;
}

const std::vector<MSG>& HostPostedMessages() {
    return Windows().posted;
}

const std::vector<HostWindowCall>& HostSentMessages() {
    return Windows().sent;
}

// SendDlgItemMessageA records a call by dialog and id, while SendMessageA records it with a null
// dialog and the control's handle. The handle is looked up now, so a control destroyed since then
// no longer matches its SendMessageA calls.
std::vector<WPARAM> HostSentParameters(HWND dialog, int controlId, UINT message) {
    std::vector<WPARAM> found;
    const HWND control = GetDlgItem(dialog, controlId);
    for (const HostWindowCall& call : Windows().sent) {
        const bool byId = call.dialog == dialog && call.controlId == controlId;
        const bool byHandle =
            call.dialog == nullptr && control != nullptr && call.window == control;
        if ((byId || byHandle) && call.message == message) {
            found.push_back(call.wParam);
        }
    }
    return found;
}

std::string HostControlText(HWND dialog, int controlId) {
    HostWindow* record = Find(GetDlgItem(dialog, controlId));
    return record != nullptr ? record->text : std::string();
}

int HostSetTextCount() {
    return Windows().setTextCount;
}

const std::vector<HostPaintCall>& HostPaintCalls() {
    return Windows().paints;
}

BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    std::deque<MSG>& queue = Windows().queue;
    // Returns the first message from the front that passes both filters; a range of 0 to 0 accepts
    // any message.
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (window != nullptr && it->hwnd != window) {
            continue;
        }
        if ((filterMin != 0 || filterMax != 0) &&
            (it->message < filterMin || it->message > filterMax)) {
            continue;
        }
        *message = *it;
        // Without PM_REMOVE the message stays queued, so the next peek returns it again.
        if (removeFlags & PM_REMOVE) {
            queue.erase(it);
        }
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* message) {
    // Only recorded; FALSE answers as if no character message was produced.
    Windows().translated.push_back(*message);
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) {
    // Recorded even when the window is gone, in which case Deliver answers 0.
    Windows().dispatched.push_back(*message);
    return Deliver(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const HostWindow* record = Find(window);
    // Recorded before delivery, with control id 0 when the window is unknown.
    Windows().sent.push_back(
        {window, nullptr, record != nullptr ? record->controlId : 0, message, wParam, lParam});
    return Deliver(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Recorded and also queued, so a later PeekMessageA can return it.
    Windows().posted.push_back(MessageOf(window, message, wParam, lParam));
    HostQueueMessage(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int controlId, UINT message, WPARAM wParam,
                            LPARAM lParam) {
    const HWND control = GetDlgItem(dialog, controlId);
    // Recorded even when no such control exists; the null control then makes Deliver answer 0.
    Windows().sent.push_back({control, dialog, controlId, message, wParam, lParam});
    return Deliver(control, message, wParam, lParam);
}

HWND GetDlgItem(HWND dialog, int controlId) {
    HostWindowState& s = Windows();
    if (dialog == nullptr) {
        return nullptr;
    }
    // The first live child with the id wins, so among duplicates the lowest index is found.
    for (size_t i = 0; i < s.windows.size(); ++i) {
        const HostWindow& w = s.windows[i];
        if (w.alive && w.parent == dialog && w.controlId == controlId) {
            return HandleOf(i);
        }
    }
    return nullptr;
}

HWND GetParent(HWND window) {
    const HostWindow* record = Find(window);
    return record != nullptr ? record->parent : nullptr;
}

BOOL IsWindow(HWND window) {
    return Find(window) != nullptr ? TRUE : FALSE;
}

BOOL SetDlgItemTextA(HWND dialog, int controlId, LPCSTR text) {
    // Counted before the lookup, so failed calls are included.
    ++Windows().setTextCount;
    HostWindow* record = Find(GetDlgItem(dialog, controlId));
    if (record == nullptr) {
        return FALSE;
    }
    record->text = text != nullptr ? text : "";
    return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int controlId, LPSTR text, int size) {
    // A size of zero or less writes nothing, not even the NUL.
    if (size <= 0) {
        return 0;
    }
    // As the platform does: at most size - 1 characters and always the NUL.
    const std::string value = HostControlText(dialog, controlId);
    // For example, "hello" with size 4 copies "hel", writes the NUL at text[3] and returns 3.
    size_t length =
        value.size() < static_cast<size_t>(size - 1) ? value.size() : static_cast<size_t>(size - 1);
    value.copy(text, length);
    text[length] = '\0';
    return static_cast<UINT>(length);
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    // The record's second value tells whether a rectangle was given, and its last value, 0 here
    // and 1 in UpdateWindow, tells the two calls apart. A null window, meaning all windows,
    // succeeds.
    Windows().paints.push_back({window, rect != nullptr ? 1 : 0, erase, 0});
    return Find(window) != nullptr || window == nullptr ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    Windows().paints.push_back({window, 0, FALSE, 1});
    return Find(window) != nullptr ? TRUE : FALSE;
}

BOOL SetPropA(HWND window, LPCSTR name, HANDLE data) {
    HostWindow* record = Find(window);
    if (record == nullptr) {
        return FALSE;
    }
    // The upper-case key makes "Name" and "NAME" the same property; setting it again overwrites
    // the old value.
    record->properties[PropertyKey(name)] = data;
    return TRUE;
}

HANDLE GetPropA(HWND window, LPCSTR name) {
    HostWindow* record = Find(window);
    if (record == nullptr) {
        return nullptr;
    }
    auto found = record->properties.find(PropertyKey(name));
    // A missing property and a stored null both answer null.
    return found != record->properties.end() ? found->second : nullptr;
}

HANDLE RemovePropA(HWND window, LPCSTR name) {
    HostWindow* record = Find(window);
    if (record == nullptr) {
        return nullptr;
    }
    auto found = record->properties.find(PropertyKey(name));
    if (found == record->properties.end()) {
        return nullptr;
    }
    // Copied before erase, because erase invalidates the iterator.
    HANDLE data = found->second;
    record->properties.erase(found);
    return data;
}
