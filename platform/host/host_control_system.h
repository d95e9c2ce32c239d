// Test control of the host layer, part of host_control.h: Environment, registry, version and code
// page, modules, processes, keyboard state.
#pragma once

#include "platform/host/host_win32.h"

#include <string>
#include <vector>

// Puts this area's scripted answers, injectors and records back to their start (HostReset).
void HostResetSystem();

// Environment: a null value removes the variable. None is set after a reset.
void HostSetEnvironmentVariable(const char* name, const char* value);
// "C:\WINDOWS" after a reset; an empty text makes GetWindowsDirectoryA fail (answer 0).
void HostSetWindowsDirectory(const char* path);

// Registry: the default value of a key; no key exists after a reset.
void HostSetRegistryValue(HKEY root, const char* subKey, const char* value);

// Processes
struct HostWinExecCall {
    std::string commandLine;
    UINT show;
};
const std::vector<HostWinExecCall>& HostWinExecCalls();
void HostSetWinExecResult(UINT result);

// Keyboard: every key is up after a reset.
void HostSetKeyDown(int virtualKey, bool down);

// Version (0x0A280105, NT 5.1, after a reset) and ANSI code page (1252 after a reset).
void HostSetVersion(DWORD version);
void HostSetCodePage(UINT codePage);

// Modules: names compare without regard to case. GetModuleHandleA(null) answers HostModule().
void HostAddLibrary(const char* name);
void HostAddLibraryEntry(const char* library, const char* entry, FARPROC address);
HMODULE HostModule();
// Libraries loaded and not yet freed.
int HostLoadedLibraries();
