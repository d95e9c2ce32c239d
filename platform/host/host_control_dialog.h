// Test control of the host layer, part of host_control.h: the program's start-up and its dialogs.
#pragma once

#include "platform/host/host_win32.h"

// Puts this area's scripted answers, injectors and records back to their start (HostReset).
void HostResetDialog();
