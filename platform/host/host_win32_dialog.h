// Host stand-in, part of host_win32.h: the program's start-up and its dialogs (templates in memory, commands, texts, the folder browser).
#pragma once
