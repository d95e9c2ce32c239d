// Test control of the host layer, part of host_control.h: Files, folders, drives and volume labels, file times.
#pragma once

#include "platform/host/host_win32.h"

// Puts this area's scripted answers, injectors and records back to their start (HostReset).
void HostResetFiles();
