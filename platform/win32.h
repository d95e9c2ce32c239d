// The one include for platform calls. The stub builds see the toolchain's Windows headers; the
// host builds see the host layer, which declares the same subset with the same names and values.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "platform/host/host_win32.h"
#endif
