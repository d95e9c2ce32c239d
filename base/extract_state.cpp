#include "base/extract_state.h"

#include "base/bytes.h"

// Zero-filled, so that its path buffers cost the image no bytes; InitEngine sets the two fields
// that start at 1 (the current disk and the overwrite default).
ExtractStateData ExtractState;

CipherKeysData CipherKeys;

// A copy no longer held is wiped before its memory goes back, so the secret does not linger in
// freed blocks.
void ReleasePassword() {
    char* password = ExtractState.password;
    if (password == nullptr) {
        return;
    }
    FillBytes(password, 0, static_cast<uint32_t>(lstrlenA(password)));
    HGLOBAL handle = GlobalHandle(password);
    GlobalUnlock(handle);
    GlobalFree(handle);
    ExtractState.password = nullptr;
}

void WipeSecrets() {
    ReleasePassword();
    FillBytes(&CipherKeys, 0, sizeof CipherKeys);
}
