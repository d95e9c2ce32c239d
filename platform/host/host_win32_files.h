// Host stand-in, part of host_win32.h: Files, folders, drives and volume labels, file times.
#pragma once
