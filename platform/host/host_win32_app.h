// Host stand-in, part of host_win32.h: Dialogs, window classes, timers, painting and fonts.
#pragma once
