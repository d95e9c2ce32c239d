// Host stand-in, part of host_win32.h: Windows, controls and the message queue as the engine meets them.
#pragma once
