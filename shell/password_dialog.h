// The password dialog. Its template is no resource: it lies packed in the program's data and is
// unpacked through the program's own decoder each time a password is asked for. The password typed
// stays in ExtractState.password, where the password check and the decryption find it.
#pragma once

#include "platform/win32.h"

#include <cstdint>

enum : uint32_t {
    // The unpack buffer and the template's block: the unpacked template must fit in it.
    PASSWORD_TEMPLATE_BLOCK_SIZE = 600,
    // The field is read into this many bytes, with a limit one less: at most 254 characters.
    PASSWORD_TEXT_BUFFER_SIZE = 256,
    PASSWORD_TEXT_LIMIT = 255,
};

// The failure shown when a dialog's template has no memory to be unpacked or copied into.
extern const char NO_MEMORY_FOR_RESOURCES[];

// 1 when no password is needed or after OK; 0 after Cancel or when the template's block cannot be
// had; 0xFF when the dialog cannot be created. A missing unpack buffer is a fatal failure.
uint8_t PromptForPassword(HWND parent);

INT_PTR CALLBACK PasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
