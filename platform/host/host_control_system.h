// Test control of the host layer, part of host_control.h: memory, the process, environment,
// registry, version and code page, modules, time conversion.
#pragma once

#include "platform/host/host_win32.h"

#include <string>
#include <vector>

// Memory (host_memory.cpp): the nth allocation from now (1 = the next one) fails; 0 turns the
// injector off.
void HostFailAllocationAt(int nth);
// Allocations made since the last reset, and those still live: a reset keeps counting the live
// ones, so that a test that leaks still sees them.
int HostAllocationCount();
int HostLiveAllocations();

// The rest (host_system.cpp).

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

// Version (0x0A280105, NT 5.1, after a reset) and ANSI code page (1252 after a reset).
void HostSetVersion(DWORD version);
void HostSetCodePage(UINT codePage);

// Modules: names compare without regard to case. GetModuleHandleA(null) answers HostModule().
void HostAddLibrary(const char* name);
void HostAddLibraryEntry(const char* library, const char* entry, FARPROC address);
HMODULE HostModule();
// Libraries loaded and not yet freed.
int HostLoadedLibraries();
// What GetModuleFileNameA answers for any module; empty after a reset.
void HostSetModuleFileName(const std::string& path);

// Time conversion (host_time.cpp): minutes to add to a local file time to make it universal (the
// Win32 bias); 0 at reset.
void HostSetLocalTimeBias(int minutes);
