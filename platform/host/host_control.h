// What a host test sets up before it runs the program's code, and reads back afterwards: one
// header an area, as host_win32.h has them.
#pragma once

#include "platform/host/host_win32.h"

// Puts every scripted answer, injector and record of every area back to its start.
void HostReset();

#include "platform/host/host_control_files.h"
#include "platform/host/host_control_window.h"
#include "platform/host/host_control_system.h"
