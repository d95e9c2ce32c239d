// Test control of the host layer, part of host_control.h: Environment, registry, version and code page, modules, processes, keyboard state.
#pragma once

#include "platform/host/host_win32.h"

// Puts this area's scripted answers, injectors and records back to their start (HostReset).
void HostResetSystem();
