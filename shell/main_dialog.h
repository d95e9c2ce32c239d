// The main dialog: the program's one window of its own, built from the template in the message
// table. It names the target folder and offers Unzip, Run archiver, Close, About, Help and Browse.
#pragma once

#include "platform/win32.h"

INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
