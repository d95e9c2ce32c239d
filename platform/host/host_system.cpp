#include "platform/host/host_control.h"

void HostResetSystem() {}
