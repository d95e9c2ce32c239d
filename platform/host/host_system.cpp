/*
 * Scripted system services kept in one SystemState: tests set the environment, registry, version,
 * code page, libraries and module name through the Host calls, and the platform-named calls answer
 * from them. Environment names, registry paths and library names compare without regard to ASCII
 * case. A library's handle is the address of its map entry, so GetProcAddress and FreeLibrary find
 * it by scanning the map.
 */
#include "platform/host/host_internal.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

namespace {

// The platform compares these names without regard to case.
struct NoCase {
    // The strcasecmp order makes "Path" and "PATH" one key, so a later set replaces the earlier
    // value.
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

struct HostLibrary {
    std::map<std::string, FARPROC, NoCase> entries;
    // Raised by LoadLibraryA and lowered by FreeLibrary, which refuses to go below zero.
    int loads = 0;
};

struct SystemState {
    std::map<std::string, std::string, NoCase> environment;
    std::string windowsDirectory = "C:\\WINDOWS";
    std::map<std::string, std::string, NoCase> registry; // root and key, joined
    std::vector<HostWinExecCall> winExecCalls;
    UINT winExecResult = 33;
    DWORD version = 0x0A280105;
    UINT codePage = 1252;
    std::map<std::string, HostLibrary, NoCase> libraries;
    std::string moduleFileName;
    UINT errorMode = 0;
};

SystemState& System() {
    static SystemState state;
    return state;
}

std::string RegistryName(HKEY root, const char* subKey) {
    // The root's handle value in decimal, a backslash and the subkey: root 5 with "Soft" gives
    // "5\Soft", and a null subkey gives "5\".
    return std::to_string(reinterpret_cast<uintptr_t>(root)) + "\\" + (subKey ? subKey : "");
}

// The handle of a loaded library is its entry in the map: stable while the map lives.
HMODULE LibraryHandle(HostLibrary& library) {
    return reinterpret_cast<HMODULE>(&library);
}

HostLibrary* FindLibrary(HMODULE module) {
    // A linear scan; a handle matching no entry gives null.
    for (auto& named : System().libraries) {
        if (LibraryHandle(named.second) == module) {
            return &named.second;
        }
    }
    return nullptr;
}

// Copies a value as the platform's "get into a buffer" calls do: the length on success, else the
// size needed with the NUL and nothing stored.
DWORD AnswerText(const std::string& value, LPSTR buffer, DWORD size) {
    const DWORD length = static_cast<DWORD>(value.size());
    // "abc" with size 3 answers 4 and writes nothing; with size 4 it copies four bytes and answers
    // 3.
    if (length + 1 > size) {
        return length + 1;
    }
    std::memcpy(buffer, value.c_str(), length + 1);
    return length;
}

} // namespace

void HostResetSystem() {
    System() = SystemState();
}

void HostSetEnvironmentVariable(const char* name, const char* value) {
    if (value == nullptr) {
        // A null value removes the name, so a later get answers 0.
        System().environment.erase(name);
    } else {
        System().environment[name] = value;
    }
}

void HostSetWindowsDirectory(const char* path) {
    System().windowsDirectory = path;
}

void HostSetRegistryValue(HKEY root, const char* subKey, const char* value) {
    System().registry[RegistryName(root, subKey)] = value;
}

const std::vector<HostWinExecCall>& HostWinExecCalls() {
    return System().winExecCalls;
}

void HostSetWinExecResult(UINT result) {
    System().winExecResult = result;
}

void HostSetVersion(DWORD version) {
    System().version = version;
}

void HostSetCodePage(UINT codePage) {
    System().codePage = codePage;
}

void HostAddLibrary(const char* name) {
    // Indexing makes the library known with no entries, and keeps the entries of one already
    // known.
    System().libraries[name];
}

void HostAddLibraryEntry(const char* library, const char* entry, FARPROC address) {
    System().libraries[library].entries[entry] = address;
}

HMODULE HostModule() {
    return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));
}

int HostLoadedLibraries() {
    int loaded = 0;
    for (const auto& named : System().libraries) {
        loaded += named.second.loads;
    }
    return loaded;
}

void HostSetModuleFileName(const std::string& path) {
    System().moduleFileName = path;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    auto found = System().environment.find(name);
    // A set but empty value answers 0 like an unknown name, before the buffer is touched.
    if (found == System().environment.end() || found->second.empty()) {
        return 0;
    }
    return AnswerText(found->second, buffer, size);
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    if (System().windowsDirectory.empty()) {
        return 0;
    }
    return AnswerText(System().windowsDirectory, buffer, size);
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, PLONG size) {
    auto found = System().registry.find(RegistryName(key, subKey));
    if (found == System().registry.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    const LONG needed = static_cast<LONG>(found->second.size() + 1);
    // With a null value only the size is asked: *size becomes the length with its NUL, "abc"
    // giving 4, and the answer is ERROR_SUCCESS.
    if (value != nullptr && needed > *size) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (value != nullptr) {
        std::memcpy(value, found->second.c_str(), found->second.size() + 1);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

void ExitProcess(UINT exitCode) {
    // std::_Exit ends the process at once, running no atexit handlers or static destructors.
    std::_Exit(static_cast<int>(exitCode));
}

UINT WinExec(LPCSTR commandLine, UINT show) {
    // The call is recorded and nothing starts; the scripted result is answered.
    System().winExecCalls.push_back({commandLine, show});
    return System().winExecResult;
}

// The program's own start-up takes the text after the program name from its caller in the tests;
// the process entry sees a line that is only a name.
LPSTR GetCommandLineA() {
    static char line[] = "kolbex.exe";
    return line;
}

UINT SetErrorMode(UINT mode) {
    const UINT previous = System().errorMode;
    System().errorMode = mode;
    return previous;
}

DWORD GetVersion() {
    return System().version;
}

UINT GetACP() {
    return System().codePage;
}

BOOL IsDBCSLeadByte(BYTE byte) {
    // Lead bytes by code page: under 932, 0x82 is a lead byte and 0xA0 is not; a code page not
    // listed has none.
    switch (System().codePage) {
    case 932:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return FALSE;
    }
}

LPSTR CharNextA(LPCSTR text) {
    // A lead byte at the very end is a character of its own: the NUL is never stepped over.
    if (*text == '\0') {
        return const_cast<LPSTR>(text);
    }
    // A lead byte steps two only when a second byte follows: under 936, "\x81A" steps 2, while a
    // lone "\x81" before the NUL steps 1.
    if (IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] != '\0') {
        return const_cast<LPSTR>(text + 2);
    }
    return const_cast<LPSTR>(text + 1);
}

HMODULE LoadLibraryA(LPCSTR name) {
    auto found = System().libraries.find(name);
    if (found == System().libraries.end()) {
        return nullptr;
    }
    ++found->second.loads;
    return LibraryHandle(found->second);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    // Works only on a handle LoadLibraryA answered; entry names compare without regard to case.
    HostLibrary* library = FindLibrary(module);
    if (library == nullptr) {
        return nullptr;
    }
    auto found = library->entries.find(name);
    return found == library->entries.end() ? nullptr : found->second;
}

BOOL FreeLibrary(HMODULE module) {
    HostLibrary* library = FindLibrary(module);
    if (library == nullptr || library->loads == 0) {
        return FALSE;
    }
    --library->loads;
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR name) {
    // Only a null name is answered, with HostModule's handle; any named module gives null.
    return name == nullptr ? HostModule() : nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    (void)module;
    const std::string& name = System().moduleFileName;
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    // The module handle is ignored. An 8-character name with size 8 is cut to 7 and answers 8;
    // with size 9 it fits and also answers 8.
    if (name.size() >= size) {
        // Cut to fit, with its NUL, and the whole size answered.
        std::memcpy(buffer, name.c_str(), size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<DWORD>(name.size());
}
