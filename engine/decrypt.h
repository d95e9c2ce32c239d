// Traditional PKWARE decryption and the password check on an entry's 12-byte encryption header.
#pragma once

#include "base/crc32.h"
#include "base/extract_state.h"

#include <cstdint>

enum : uint32_t {
    CRYPT_HEADER_SIZE = 12,
};

// Feeds one plain byte into the keys. Inline with KeystreamByte: both run for every byte of an
// encrypted entry.
inline void UpdateKeys(uint8_t c) {
    const uint32_t* table = CrcState.table;
    CipherKeys.key0 = table[(CipherKeys.key0 ^ c) & 0xFF] ^ (CipherKeys.key0 >> 8);
    CipherKeys.key1 = (CipherKeys.key1 + (CipherKeys.key0 & 0xFF)) * 134775813u + 1;
    CipherKeys.key2 =
        table[(CipherKeys.key2 ^ (CipherKeys.key1 >> 24)) & 0xFF] ^ (CipherKeys.key2 >> 8);
}

// The next keystream byte; the keys stay as they are.
inline uint8_t KeystreamByte() {
    const uint32_t t = (CipherKeys.key2 | 2) & 0xFFFF;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

// Starts the keys from their published values and feeds them the password's bytes, as they are.
void InitKeys(const char* password);

// Decrypts n bytes in place, in order, each one's key update before the next one's keystream.
void DecryptBytes(uint8_t* data, uint32_t n);

// Reads the entry's encryption header from the archive, across a disk's end like the rest of the
// entry's data, and tests ExtractState.password on it. Answers 1 when it passes, 0 when there is
// no password or it fails. On a pass the keys are ready for the entry's first data byte and
// LocalHeader.compressedSize counts only the data.
int VerifyEntryPassword();

// Decrypts the 12 header bytes with keys started from ExtractState.password and compares the last
// one with the entry's check byte. Answers 0 on a match, -1 otherwise.
int TestCryptHeader(const uint8_t* header);
