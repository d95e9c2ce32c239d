/*
 * Puts every host area back to its start, memory first, by calling each area's own reset.
 */
#include "platform/host/host_internal.h"

void HostReset() {
    HostResetMemory();
    HostResetFiles();
    HostResetWindow();
    HostResetWindowState();
    HostResetWindowClasses();
    HostResetDialog();
    HostResetPaint();
    HostResetSystem();
    HostResetTime();
}
