// What the host layer's sources share among themselves; tests include host_control.h instead.
#pragma once

#include "platform/host/host_control.h"

#include <cstdint>

// Each source puts its own records back to their start; HostReset calls them all.
void HostResetFiles();
void HostResetWindow();
void HostResetWindowState();
void HostResetWindowClasses();
void HostResetDialog();
void HostResetPaint();
void HostResetMemory();
void HostResetSystem();
void HostResetTime();

// A file time counts 100-nanosecond ticks since 1601-01-01, universal time.
constexpr uint64_t kTicksPerSecond = 10000000;

inline uint64_t TicksOf(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline FILETIME FileTimeOf(uint64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}
