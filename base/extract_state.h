// The archive and entry state of the engine, one record for the whole run.
#pragma once

#include "base/records.h"
#include "platform/win32.h"

#include <cstdint>

struct ExtractStateData {
    char programPath[261]; // the program's own file, long form; named by every read error
    char targetFolder[261];
    char entryName[264];
    char outputPath[264];
    // The deepest folder that the last entry of this run made or found: its levels exist and
    // are not probed again. Empty at the start of each run.
    char knownFolder[264];
    uint16_t currentDisk;
    HFILE archiveFile; // file handles, 0 for none
    HFILE outputFile;
    int spanned;
    int spanExe;
    int overwriteNoPrompt;
    int encrypted;
    int dataDescriptor;
    char* password; // a heap copy, or null
    int fileCount;
    LocalHeader localHeader;
};
extern ExtractStateData ExtractState;

// The three keys of the traditional stream cipher: one set for the program, started again for
// every encrypted entry. They sit beside the password because they are as good as it: both are
// wiped together when the program ends.
struct CipherKeysData {
    uint32_t key0;
    uint32_t key1;
    uint32_t key2;
};
extern CipherKeysData CipherKeys;

// Wipes the password's bytes, gives its block back and leaves no password.
void ReleasePassword();

// Wipes the password and the cipher keys; called on every way the program ends.
void WipeSecrets();
