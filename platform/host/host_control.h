// What a host test sets up before it runs the program's code, and reads back afterwards.
#pragma once

#include "platform/host/host_win32.h"

#include <string>
#include <vector>

// Puts every scripted answer, injector and record back to its start.
void HostReset();

// Memory: the nth allocation from now (1 = the next one) fails; 0 turns the injector off.
void HostFailAllocationAt(int nth);
// Allocations made since the last reset, and those still live.
int HostAllocationCount();
int HostLiveAllocations();

// Message boxes: answers are taken in order; with none queued a box answers its first button.
void HostQueueMessageBoxAnswer(int answer);
struct HostMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
const std::vector<HostMessageBox>& HostMessageBoxes();

// The cursor last made current with SetCursor.
HCURSOR HostCurrentCursor();

#include "platform/host/host_control_files.h"
#include "platform/host/host_control_window.h"
#include "platform/host/host_control_system.h"
#include "platform/host/host_control_app.h"
#include "platform/host/host_control_dialog.h"
