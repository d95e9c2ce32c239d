// Host stand-in, part of host_win32.h: Environment, registry, version and code page, modules, processes, keyboard state.
#pragma once
