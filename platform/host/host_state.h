// The host layer's own record of scripted answers and observed calls.
#pragma once

#include "platform/host/host_control.h"

#include <deque>

struct HostState {
    int allocations = 0;
    int failAllocationAt = 0;
    int live = 0;
    std::deque<int> messageBoxAnswers;
    std::vector<HostMessageBox> messageBoxes;
    HCURSOR cursor = nullptr;
};

HostState& TheHost();
